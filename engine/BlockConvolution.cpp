#include "engine/ConvoEngine.h"

#include <algorithm>
#include <utility>

namespace {

// Below this transform size the hand-over to the worker costs more than the
// second channel's transforms.
constexpr uint32_t ParallelFftSize = 4096;

// One channel of a block: the fast convolution, then the overlap-add.
struct ChannelBlock {
    FftContext* Fft;
    float* Work;
    float* Overlap;
    const float* Spectrum;
    uint32_t FftSize;
    float WetGain;
};

void ConvolveChannel(void* data) {
    const ChannelBlock& c = *static_cast<const ChannelBlock*>(data);
    const uint32_t N = c.FftSize;
    const uint32_t B = N / 2;
    float* w = c.Work;
    float* o = c.Overlap;
    // The context has no progress callback: two threads may share it. The
    // upper half of w, last block's tail, is not read.
    FftConvolveBitReversed(c.Fft, w, N, 1.0f, c.WetGain, c.Spectrum);
    // B - 1 values carry over: a block of B positions convolved with at
    // most B impulse positions has 2B - 1 values.
    for (uint32_t i = 0; i + 1 < B; ++i) {
        w[i] += o[i];
        o[i] = w[B + i];
    }
}

}  // namespace

bool ConvoEngine::ChannelsInParallel() const {
    return worker_.Running() && layout_.Prepared && layout_.StereoProcessing && layout_.FftSize >= ParallelFftSize;
}

HRESULT ConvoEngine::CheckBlockCall(const void* in, const uint32_t* inFrames, const void* out,
                                    const uint32_t* outFrames) const {
    if (outFrames == nullptr) {
        return E_POINTER;
    }
    const uint32_t offered = inFrames != nullptr ? *inFrames : 0;
    if ((in == nullptr && offered > 0) || (out == nullptr && *outFrames > 0)) {
        return E_POINTER;
    }
    return streamChannels_ == 0 ? E_UNEXPECTED : S_OK;
}

HRESULT ConvoEngine::ProcessBlock(int32_t mode, const float* in, uint32_t* inFrames, float* out,
                                  uint32_t* outFrames) {
    const HRESULT valid = CheckBlockCall(in, inFrames, out, outFrames);
    if (valid != S_OK) {
        return valid;
    }
    const uint32_t offered = inFrames != nullptr ? *inFrames : 0;
    const uint32_t room = *outFrames;
    *outFrames = 0;
    if (inFrames != nullptr) {
        *inFrames = 0;
    }

    if (mode == ProcessDrain) {
        stream_.Draining = true;
    }
    ConvoParams snapshot;
    bool rebuild = false;
    if (TakeSnapshot(&snapshot, &rebuild) != 0 || rebuild || !layout_.Prepared) {
        const HRESULT hr = ConcludePreparation(Prepare(snapshot, rebuild));
        if (FAILED(hr)) {
            return hr;
        }
    }

    const uint32_t channels = layout_.Channels;
    inIndex_ = 0;
    outIndex_ = 0;
    HRESULT result = S_OK;
    if (offered == 0 && !stream_.BlockPending && stream_.InCount == 0 &&
        (!stream_.Draining || stream_.FinalBlockDone)) {
        result = S_FALSE;
    } else {
        RunBlockLoop(in, size_t(offered) * channels, out, size_t(room) * channels);
    }

    uint32_t consumed = static_cast<uint32_t>(std::min<size_t>(inIndex_ / channels, offered));
    // A lone frame cannot form a pair at the halved rate: it is dropped, or
    // the caller would offer it for ever.
    if (offered == 1 && layout_.Decimation == 2) {
        consumed = 1;
    }
    if (inFrames != nullptr) {
        *inFrames = consumed;
    }
    *outFrames = static_cast<uint32_t>(outIndex_ / channels);
    return result;
}

bool ConvoEngine::ReadableInputLeft(size_t inSamples) const {
    const size_t frame = layout_.Channels;
    const size_t unit = layout_.Decimation == 2 && layout_.DryGain != 0.0f ? 2 * frame : frame;
    return inIndex_ + unit <= inSamples;
}

void ConvoEngine::RunBlockLoop(const float* in, size_t inSamples, float* out, size_t outSamples) {
    StreamState& s = stream_;
    const uint32_t B = layout_.BlockSize;
    const bool copyOnly = CopyOnlyWriter();
    for (;;) {
        if (s.BlockPending) {
            if (copyOnly) {
                WriteOutputCopy(out, outSamples);
            } else {
                WriteOutput(out, outSamples);
            }
            if (s.OutPos < s.BlockOut) {
                break;  // the output buffer is full
            }
            s.OutPos = 0;
            s.InCount = 0;
            s.BlockPending = false;
        }
        const bool drainLeft = s.Draining && !s.FinalBlockDone;
        if (s.InCount == 0 && !ReadableInputLeft(inSamples) && !drainLeft) {
            break;
        }
        ReadInput(in, inSamples);
        if (s.Draining) {
            FinishFinalBlock();
        }
        if (s.InCount < B) {
            break;  // more input is needed
        }
        ConvolveBlock();
        s.BlockPending = true;
    }
}

void ConvoEngine::ReadInput(const float* in, size_t inSamples) {
    const EngineLayout& l = layout_;
    const uint32_t B = l.BlockSize;
    const size_t ch = l.Channels;
    uint32_t i = stream_.InCount;
    size_t at = inIndex_;
    float* wl = work_[Left].Data();
    float* wr = work_[Right].Data();
    float* dl = l.DryGain != 0.0f ? dryBlock_[Left].Data() : nullptr;
    float* dr = l.DryGain != 0.0f ? dryBlock_[Right].Data() : nullptr;

    if (l.Decimation == 2 && dl != nullptr) {
        // Pairs: the wet path takes the first frame, the dry path both.
        for (; i < B && at + 2 * ch <= inSamples; ++i, at += 2 * ch) {
            const float* f = in + at;
            const float* g = f + ch;
            dl[2 * i] = f[0];
            dl[2 * i + 1] = g[0];
            if (ch == 1) {
                wl[i] = f[0];
                continue;
            }
            dr[2 * i] = f[1];
            dr[2 * i + 1] = g[1];
            if (l.MonoMix) {
                wl[i] = (f[0] + f[1]) * 0.5f;
            } else {
                wl[i] = f[0];
                wr[i] = f[1];
            }
        }
    } else {
        const size_t step = ch + l.Skip;
        if (ch == 1) {
            for (; i < B && at + 1 <= inSamples; ++i, at += step) {
                wl[i] = in[at];
                if (dl != nullptr) {
                    dl[i] = in[at];
                }
            }
        } else if (l.MonoMix) {
            for (; i < B && at + 2 <= inSamples; ++i, at += step) {
                wl[i] = (in[at] + in[at + 1]) * 0.5f;
                if (dl != nullptr) {
                    dl[i] = in[at];
                    dr[i] = in[at + 1];
                }
            }
        } else if (dl != nullptr) {
            for (; i < B && at + 2 <= inSamples; ++i, at += step) {
                wl[i] = dl[i] = in[at];
                wr[i] = dr[i] = in[at + 1];
            }
        } else {
            for (; i < B && at + 2 <= inSamples; ++i, at += step) {
                wl[i] = in[at];
                wr[i] = in[at + 1];
            }
        }
    }
    stream_.InCount = i;
    inIndex_ = at;
}

void ConvoEngine::FinishFinalBlock() {
    const EngineLayout& l = layout_;
    StreamState& s = stream_;
    const uint32_t d = l.Decimation;
    for (AlignedFloats& w : work_) {
        if (w) {
            std::fill(w.Data() + s.InCount, w.Data() + l.FftSize, 0.0f);
        }
    }
    if (l.DryGain != 0.0f) {
        for (AlignedFloats& b : dryBlock_) {
            if (b) {
                std::fill(b.Data() + size_t(s.InCount) * d, b.Data() + size_t(l.BlockSize) * d, 0.0f);
            }
        }
    }
    s.BlockOut = std::min(l.FftSize, s.InCount + l.ImpulseFrames / (d * l.Truncation));
    s.InCount = l.BlockSize;
    s.FinalBlockDone = true;
}

void ConvoEngine::ConvolveBlock() {
    const EngineLayout& l = layout_;
    ChannelBlock channels[2];
    for (int c = Left; c <= Right; ++c) {
        channels[c] = {fft_.get(), work_[c].Data(), overlap_[c].Data(), spectrumUsed_[c], l.FftSize, l.WetGain};
    }
    if (ChannelsInParallel()) {
        worker_.RunBoth(ConvolveChannel, &channels[Left], ConvolveChannel, &channels[Right]);
    } else {
        ConvolveChannel(&channels[Left]);
        if (l.StereoProcessing) {
            ConvolveChannel(&channels[Right]);
        }
    }
    if (shelves_.Low[0].Kind != ShelfOff || shelves_.High[0].Kind != ShelfOff) {
        RunShelves(shelves_, work_[Left].Data(), l.StereoProcessing ? work_[Right].Data() : nullptr,
                   static_cast<int>(stream_.BlockOut));
    }
}

bool ConvoEngine::CopyOnlyWriter() const {
    const EngineLayout& l = layout_;
    return l.StereoProcessing && l.DryGain == 0.0f && l.DelayFrames == 0 && l.ResponseWidth == 50;
}

void ConvoEngine::WriteOutput(float* out, size_t outSamples) {
    const EngineLayout& l = layout_;
    StreamState& s = stream_;
    const uint32_t d = l.Decimation;
    const size_t ch = l.Channels;
    const size_t need = d * ch;
    const float c = l.StereoProcessing ? l.WidthFactor : 0.0f;
    const float* wl = work_[Left].Data();
    const float* wr = l.StereoProcessing ? work_[Right].Data() : wl;
    const bool dryOn = l.DryGain != 0.0f;
    float* delay[2] = {delayLine_[Left].Data(), delayLine_[Right].Data()};

    uint32_t p = s.OutPos;
    size_t at = outIndex_;
    for (; p < s.BlockOut && at + need <= outSamples; ++p) {
        float wetL = wl[p];
        float wetR = wr[p];
        float dry[2][2] = {};  // [frame j][channel], before the gain
        if (dryOn) {
            for (uint32_t j = 0; j < d; ++j) {
                for (size_t k = 0; k < ch; ++k) {
                    dry[j][k] = dryBlock_[k].Data()[size_t(p) * d + j];
                }
            }
        }
        if (l.DelayFrames > 0) {
            if (l.WetDelayed) {
                std::swap(wetL, delay[Left][s.DelayPos]);
                if (ch == 2) {
                    std::swap(wetR, delay[Right][s.DelayPos]);
                }
            } else {
                for (uint32_t j = 0; j < d; ++j) {
                    for (size_t k = 0; k < ch; ++k) {
                        std::swap(dry[j][k], delay[k][size_t(s.DelayPos) * d + j]);
                    }
                }
            }
            if (++s.DelayPos == l.DelayFrames) {
                s.DelayPos = 0;
            }
        }
        for (uint32_t j = 0; j < d; ++j, at += ch) {
            if (ch == 2) {
                out[at] = (wetL + c * wetR) + l.DryGain * dry[j][0];
                out[at + 1] = (wetR + c * wetL) + l.DryGain * dry[j][1];
            } else {
                out[at] = wetL + l.DryGain * dry[j][0];
            }
        }
    }
    s.OutPos = p;
    outIndex_ = at;
}

void ConvoEngine::WriteOutputCopy(float* out, size_t outSamples) {
    StreamState& s = stream_;
    const uint32_t d = layout_.Decimation;
    const float* wl = work_[Left].Data();
    const float* wr = work_[Right].Data();
    uint32_t p = s.OutPos;
    size_t at = outIndex_;
    for (; p < s.BlockOut && at + 2 * d <= outSamples; ++p) {
        for (uint32_t j = 0; j < d; ++j, at += 2) {
            out[at] = wl[p];
            out[at + 1] = wr[p];
        }
    }
    s.OutPos = p;
    outIndex_ = at;
}
