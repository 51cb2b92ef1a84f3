#include "engine/ConvoEngine.h"

#include <algorithm>
#include <utility>

namespace {

// Below this transform size the hand-over to the worker costs more than the
// second channel's transforms.
constexpr uint32_t kParallelFftSize = 4096;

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

// The stream loops: whole runs of positions, counted before they start, with
// the decimation and the frame stride as template arguments, so that the
// compiler vectorises them across samples. Each sample sees the same float
// operations in the same order as when the positions went one at a time.
// 16-bit samples are converted as they are read and stored, with no pass
// over a float copy of the caller's buffers.

int16_t ToPcm16(float v) {
    // Truncation toward zero, then the clamp; clamping first keeps the
    // conversion defined for any float (NaN gives -32768). Selects, not
    // branches: the loops that store it stay vectorised.
    const float low = v > -32768.0f ? v : -32768.0f;
    const float clamped = low > 32767.0f ? 32767.0f : low;
    return static_cast<int16_t>(static_cast<int32_t>(clamped));
}

inline void Store(float* out, float v) { *out = v; }
inline void Store(int16_t* out, float v) { *out = ToPcm16(v); }

// Stereo frames Stride samples apart (2, or 4 when every other frame is
// passed over) into two channels.
template <size_t Stride, typename Sample>
void SplitFrames(const Sample* __restrict in, size_t frames, float* __restrict left, float* __restrict right) {
    for (size_t k = 0; k < frames; ++k) {
        left[k] = static_cast<float>(in[Stride * k]);
        right[k] = static_cast<float>(in[Stride * k + 1]);
    }
}

// Stereo frames Stride samples apart, mixed to one channel.
template <size_t Stride, typename Sample>
void MixFramesToMono(const Sample* __restrict in, size_t frames, float* __restrict mono) {
    for (size_t k = 0; k < frames; ++k) {
        mono[k] = (static_cast<float>(in[Stride * k]) + static_cast<float>(in[Stride * k + 1])) * 0.5f;
    }
}

// Every Stride-th sample of a mono stream.
template <size_t Stride, typename Sample>
void PickSamples(const Sample* __restrict in, size_t count, float* __restrict out) {
    for (size_t k = 0; k < count; ++k) {
        out[k] = static_cast<float>(in[Stride * k]);
    }
}

// Each position of two channels as Repeat identical stereo frames.
template <size_t Repeat, typename Sample>
void InterleaveStereo(const float* __restrict left, const float* __restrict right, size_t positions,
                      Sample* __restrict out) {
    for (size_t k = 0; k < positions; ++k) {
        for (size_t j = 0; j < Repeat; ++j) {
            Store(out + 2 * (Repeat * k + j), left[k]);
            Store(out + 2 * (Repeat * k + j) + 1, right[k]);
        }
    }
}

// The signals of a run of output positions: wet per channel (the same one
// twice when a single wet channel serves a stereo stream), dry per channel
// at the stream rate, or none when the dry signal is off.
struct MixSources {
    const float* Wet[2];
    const float* Dry[2];
    float Width;  // the share of the other wet channel
    float DryGain;
};

// Wet with width plus dry: Repeat stereo frames per position, each frame
// with its own dry sample. Without a dry signal its term is the gain times
// a silent sample, as it always was: adding it turns a -0 into +0.
template <size_t Repeat, bool Dry, typename Sample>
void MixStereo(const MixSources& m, size_t positions, Sample* __restrict out) {
    const float* wl = m.Wet[0];
    const float* wr = m.Wet[1];
    const float* dl = m.Dry[0];
    const float* dr = m.Dry[1];
    const float c = m.Width;
    const float g = m.DryGain;
    for (size_t k = 0; k < positions; ++k) {
        for (size_t j = 0; j < Repeat; ++j) {
            const size_t f = Repeat * k + j;
            if constexpr (Dry) {
                Store(out + 2 * f, (wl[k] + c * wr[k]) + g * dl[f]);
                Store(out + 2 * f + 1, (wr[k] + c * wl[k]) + g * dr[f]);
            } else {
                Store(out + 2 * f, (wl[k] + c * wr[k]) + g * 0.0f);
                Store(out + 2 * f + 1, (wr[k] + c * wl[k]) + g * 0.0f);
            }
        }
    }
}

// The same for a mono stream.
template <size_t Repeat, bool Dry, typename Sample>
void MixMono(const MixSources& m, size_t positions, Sample* __restrict out) {
    const float* w = m.Wet[0];
    const float* dry = m.Dry[0];
    const float g = m.DryGain;
    for (size_t k = 0; k < positions; ++k) {
        for (size_t j = 0; j < Repeat; ++j) {
            const size_t f = Repeat * k + j;
            if constexpr (Dry) {
                Store(out + f, w[k] + g * dry[f]);
            } else {
                Store(out + f, w[k] + g * 0.0f);
            }
        }
    }
}

template <size_t Repeat, typename Sample>
void MixPositions(const MixSources& m, size_t channels, size_t positions, Sample* out) {
    const bool dry = m.Dry[0] != nullptr;
    if (channels == 1) {
        dry ? MixMono<Repeat, true>(m, positions, out) : MixMono<Repeat, false>(m, positions, out);
    } else {
        dry ? MixStereo<Repeat, true>(m, positions, out) : MixStereo<Repeat, false>(m, positions, out);
    }
}

}  // namespace

bool ConvoEngine::ChannelsInParallel() const {
    return worker_.Running() && layout_.Prepared && layout_.StereoProcessing && layout_.FftSize >= kParallelFftSize;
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

HRESULT ConvoEngine::ProcessBlock(int32_t mode, const float* in, uint32_t* inFrames, float* out, uint32_t* outFrames) {
    return ProcessSamples(mode, in, inFrames, out, outFrames);
}

HRESULT ConvoEngine::ProcessBlockPcm16(int32_t mode, const int16_t* in, uint32_t* inFrames, int16_t* out,
                                       uint32_t* outFrames) {
    return ProcessSamples(mode, in, inFrames, out, outFrames);
}

template <typename Sample>
HRESULT ConvoEngine::ProcessSamples(int32_t mode, const Sample* in, uint32_t* inFrames, Sample* out,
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
    // Most calls change nothing: they take no lock and copy no record.
    if (!layout_.Prepared || ChangePending()) {
        ConvoParams snapshot;
        bool rebuild = false;
        if (TakeSnapshot(&snapshot, &rebuild) != 0 || rebuild || !layout_.Prepared) {
            const HRESULT hr = ConcludePreparation(Prepare(snapshot, rebuild));
            if (FAILED(hr)) {
                return hr;
            }
        }
    }

    const uint32_t channels = layout_.Channels;
    inIndex_ = 0;
    outIndex_ = 0;
    HRESULT result = S_OK;
    const bool ticks = layout_.Latency != LatencyBlock;
    if (ticks ? TickLoopIdle(offered) : offered == 0 && !stream_.BlockPending && stream_.InCount == 0 && !DrainLeft()) {
        result = S_FALSE;
    } else if (ticks) {
        RunTickLoop(in, size_t(offered) * channels, out, size_t(room) * channels);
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

size_t ConvoEngine::InputPerPosition() const {
    const size_t frame = layout_.Channels;
    return layout_.Decimation == 2 && layout_.DryGain != 0.0f ? 2 * frame : frame;
}

bool ConvoEngine::ReadableInputLeft(size_t inSamples) const { return inIndex_ + InputPerPosition() <= inSamples; }

template <typename Sample>
void ConvoEngine::RunBlockLoop(const Sample* in, size_t inSamples, Sample* out, size_t outSamples) {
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
        if (s.InCount == 0 && !ReadableInputLeft(inSamples) && !DrainLeft()) {
            break;
        }
        if (s.FinalBlockDone && s.DelayFlush > 0) {
            FlushDelayBlock();
            continue;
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

size_t ConvoEngine::ReadablePositions(size_t inSamples) const {
    if (!ReadableInputLeft(inSamples)) {
        return 0;
    }
    const size_t step = layout_.Channels + layout_.Skip;
    const size_t collected = layout_.Latency == LatencyBlock ? layout_.BlockSize : layout_.PartitionPositions;
    const size_t room = collected - stream_.InCount;
    return std::min(room, (inSamples - inIndex_ - InputPerPosition()) / step + 1);
}

template <typename Sample>
void ConvoEngine::ReadInput(const Sample* in, size_t inSamples) {
    const EngineLayout& l = layout_;
    const size_t n = ReadablePositions(inSamples);
    const size_t i = stream_.InCount;
    const size_t d = l.Decimation;
    const Sample* f = in + inIndex_;
    if (l.DryGain != 0.0f) {
        // The dry path keeps every frame: at the halved rate each position
        // takes a pair.
        const size_t at = i * d;
        if (l.Channels == 1) {
            std::copy(f, f + n * d, dryBlock_[Left].Data() + at);
        } else {
            SplitFrames<2>(f, n * d, dryBlock_[Left].Data() + at, dryBlock_[Right].Data() + at);
        }
    }
    float* wl = work_[Left].Data() + i;
    if (l.Channels == 1) {
        if (d == 2) {
            PickSamples<2>(f, n, wl);
        } else {
            std::copy(f, f + n, wl);
        }
    } else if (l.MonoMix) {
        if (d == 2) {
            MixFramesToMono<4>(f, n, wl);
        } else {
            MixFramesToMono<2>(f, n, wl);
        }
    } else if (d == 2) {
        SplitFrames<4>(f, n, wl, work_[Right].Data() + i);
    } else {
        SplitFrames<2>(f, n, wl, work_[Right].Data() + i);
    }
    stream_.InCount = static_cast<uint32_t>(i + n);
    inIndex_ += n * (l.Channels + l.Skip);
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
    const uint32_t tailEnd = s.InCount + l.ImpulseFrames / (d * l.Truncation);
    s.BlockOut = std::min(l.FftSize, tailEnd);
    s.DelayFlush = s.InCount + DrainPositions() - s.BlockOut;
    s.InCount = l.BlockSize;
    s.FinalBlockDone = true;
}

// The positions the output runs on after the input's last: the delayed
// signal leaves the delay line D positions after it went in, the wet tail or
// the dry signal (the line holds only silence when dry is off).
uint64_t ConvoEngine::DrainPositions() const {
    const EngineLayout& l = layout_;
    const uint64_t wet = l.ImpulseFrames / (l.Decimation * l.Truncation) + (l.WetDelayed ? l.DelayFrames : 0);
    const uint64_t dry = !l.WetDelayed && l.DryGain != 0.0f ? l.DelayFrames : 0;
    return std::max(wet, dry);
}

bool ConvoEngine::DrainLeft() const { return stream_.Draining && (!stream_.FinalBlockDone || stream_.DelayFlush > 0); }

void ConvoEngine::FlushDelayBlock() {
    const EngineLayout& l = layout_;
    StreamState& s = stream_;
    for (AlignedFloats& w : work_) {
        if (w) {
            std::fill(w.Data(), w.Data() + l.BlockSize, 0.0f);
        }
    }
    for (AlignedFloats& b : dryBlock_) {
        if (b) {
            std::fill(b.Data(), b.Data() + size_t(l.BlockSize) * l.Decimation, 0.0f);
        }
    }
    s.BlockOut = static_cast<uint32_t>(std::min<uint64_t>(l.BlockSize, s.DelayFlush));
    s.DelayFlush -= s.BlockOut;
    // The tone filters ring on into the silence, as they would on input.
    if (shelves_.Low[0].Kind != ShelfOff || shelves_.High[0].Kind != ShelfOff) {
        RunShelves(shelves_, work_[Left].Data(), l.StereoProcessing ? work_[Right].Data() : nullptr,
                   static_cast<int>(s.BlockOut));
    }
    s.BlockPending = true;
}

void ConvoEngine::ConvolveBlock() {
    const EngineLayout& l = layout_;
    ChannelBlock channels[2];
    for (int c = Left; c <= Right; ++c) {
        channels[c] = {fft_.get(), work_[c].Data(), overlap_[c].Data(), spectrumUsed_[c], l.FftSize, l.WetGain};
    }
    if (l.TrueStereo) {
        ConvolveTrueStereo();
    } else if (ChannelsInParallel()) {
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

size_t ConvoEngine::WritablePositions(size_t outSamples) const {
    const StreamState& s = stream_;
    const size_t need = size_t(layout_.Decimation) * layout_.Channels;
    const size_t room = outIndex_ < outSamples ? (outSamples - outIndex_) / need : 0;
    return s.OutPos < s.BlockOut ? std::min<size_t>(s.BlockOut - s.OutPos, room) : 0;
}

template <typename Sample>
void ConvoEngine::WriteOutput(Sample* out, size_t outSamples) {
    const EngineLayout& l = layout_;
    StreamState& s = stream_;
    const size_t frame = size_t(l.Decimation) * l.Channels;
    for (size_t n = WritablePositions(outSamples); n > 0;) {
        // A run ends where the delay line wraps round.
        const size_t run = l.DelayFrames > 0 ? std::min<size_t>(n, l.DelayFrames - s.DelayPos) : n;
        MixRun(out + outIndex_, run);
        s.OutPos += static_cast<uint32_t>(run);
        outIndex_ += run * frame;
        n -= run;
        if (l.DelayFrames > 0) {
            s.DelayPos += static_cast<uint32_t>(run);
            if (s.DelayPos == l.DelayFrames) {
                s.DelayPos = 0;
            }
        }
    }
}

template <typename Sample>
void ConvoEngine::MixRun(Sample* out, size_t n) {
    const EngineLayout& l = layout_;
    const size_t p = stream_.OutPos;
    const size_t d = l.Decimation;
    const size_t ch = l.Channels;
    const float* wl = work_[Left].Data() + p;
    const float* wr = l.StereoProcessing ? work_[Right].Data() + p : wl;
    MixSources m{{wl, wr}, {nullptr, nullptr}, l.StereoProcessing ? l.WidthFactor : 0.0f, l.DryGain};
    if (l.DryGain != 0.0f) {
        for (size_t k = 0; k < ch; ++k) {
            m.Dry[k] = dryBlock_[k].Data() + p * d;
        }
    }
    float* line[2] = {delayLine_[Left].Data(), delayLine_[Right].Data()};
    const size_t pos = stream_.DelayPos;
    const bool delayed = l.DelayFrames > 0;
    // The delay line gives the run its older signal, and takes this run's
    // values in its place once they are mixed.
    if (delayed) {
        for (size_t k = 0; k < ch; ++k) {
            if (l.WetDelayed) {
                m.Wet[k] = line[k] + pos;
            } else {
                m.Dry[k] = line[k] + pos * d;
            }
        }
    }
    if (d == 2) {
        MixPositions<2>(m, ch, n, out);
    } else {
        MixPositions<1>(m, ch, n, out);
    }
    if (delayed) {
        for (size_t k = 0; k < ch; ++k) {
            if (l.WetDelayed) {
                const float* wet = k == Left ? wl : wr;
                std::copy(wet, wet + n, line[k] + pos);
            } else if (l.DryGain != 0.0f) {
                const float* dry = dryBlock_[k].Data() + p * d;
                std::copy(dry, dry + n * d, line[k] + pos * d);
            } else {
                std::fill(line[k] + pos * d, line[k] + (pos + n) * d, 0.0f);
            }
        }
    }
}

template <typename Sample>
void ConvoEngine::WriteOutputCopy(Sample* out, size_t outSamples) {
    StreamState& s = stream_;
    const size_t d = layout_.Decimation;
    const size_t n = WritablePositions(outSamples);
    const float* wl = work_[Left].Data() + s.OutPos;
    const float* wr = work_[Right].Data() + s.OutPos;
    if (d == 2) {
        InterleaveStereo<2>(wl, wr, n, out + outIndex_);
    } else {
        InterleaveStereo<1>(wl, wr, n, out + outIndex_);
    }
    s.OutPos += static_cast<uint32_t>(n);
    outIndex_ += n * 2 * d;
}

// The low- and zero-latency loops share the readers and the writer.
template void ConvoEngine::ReadInput<float>(const float*, size_t);
template void ConvoEngine::ReadInput<int16_t>(const int16_t*, size_t);
template void ConvoEngine::WriteOutput<float>(float*, size_t);
template void ConvoEngine::WriteOutput<int16_t>(int16_t*, size_t);
