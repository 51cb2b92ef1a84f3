// The low- and zero-latency modes of the engine: the same prepared impulse,
// readers, tone, delay and mix as block mode, with the block convolution
// replaced by the partitioned convolver, in ticks of P positions (64 frames).
#include "engine/ConvoEngine.h"

#include <algorithm>

HRESULT ConvoEngine::SetLatencyMode(int32_t mode) {
    if (!ValidLatencyMode(mode)) {
        return E_INVALIDARG;
    }
    requestedLatency_.store(mode);
    return S_OK;
}

uint32_t ConvoEngine::LatencyFrames() const {
    const uint32_t frames = streamLatencyFrames_.load();
    if (frames != kNoStream) {
        return frames;
    }
    return RequestedLatencyMode() == LatencyLow ? kLowLatencyFrames : 0;
}

uint32_t ConvoEngine::PreparedLatencyFrames() const {
    const uint32_t d = layout_.Decimation;
    switch (layout_.Latency) {
    case LatencyLow:
        return kLowLatencyFrames;
    case LatencyZero:
        // At the halved rate a position takes a pair of frames.
        return d - 1;
    case LatencyBlock:
        break;
    }
    return layout_.BlockSize * d;
}

HRESULT ConvoEngine::PreparePartitions(float* left, float* right) {
    EngineLayout& l = layout_;
    const uint32_t P = l.PartitionPositions;
    // The block convolution uses at most B impulse positions.
    const uint32_t length = std::min(l.ImpulseFrames / l.Decimation, l.BlockSize);
    ConvolverRouting r;
    const float* impulses[4] = {left, right, cross_[Left].Data(), cross_[Right].Data()};
    if (l.TrueStereo) {
        r.Inputs = 2;
        r.Outputs = 2;
        r.Impulses = 4;
        r.Terms[0] = r.Terms[1] = 2;
        r.Sum[0][0] = {0, 0};
        r.Sum[0][1] = {1, 3};
        r.Sum[1][0] = {0, 2};
        r.Sum[1][1] = {1, 1};
    } else if (l.StereoProcessing) {
        r.Inputs = 2;
        r.Outputs = 2;
        r.Impulses = l.StereoImpulse ? 2 : 1;
        r.Terms[0] = r.Terms[1] = 1;
        r.Sum[0][0] = {0, 0};
        r.Sum[1][0] = {1, r.Impulses - 1};
    }
    if (!partitioned_.Prepare(impulses, length, r, P, l.Latency == LatencyZero)) {
        return E_OUTOFMEMORY;
    }
    // The streaming buffers hold one tick; the impulse is now in the
    // partitions.
    const size_t d = l.Decimation;
    bool ok = true;
    for (int c = Left; c <= Right; ++c) {
        spectrum_[c].Release();
        overlap_[c].Release();
        cross_[c].Release();
        if (work_[c]) {
            ok = ok && work_[c].Allocate(P);
        }
        if (dryBlock_[c]) {
            ok = ok && dryBlock_[c].Allocate(P * d);
        }
    }
    stream_.BlockOut = 0;
    return ok ? S_OK : E_OUTOFMEMORY;
}

bool ConvoEngine::TickLoopIdle(uint32_t offered) const {
    const StreamState& s = stream_;
    return offered == 0 && s.InCount == 0 && (!s.Draining || (s.FinalBlockDone && s.TailLeft == 0));
}

void ConvoEngine::PadFinalTick(uint32_t positions) {
    const EngineLayout& l = layout_;
    StreamState& s = stream_;
    const size_t d = l.Decimation;
    for (AlignedFloats& w : work_) {
        if (w) {
            std::fill(w.Data() + s.InCount, w.Data() + s.InCount + positions, 0.0f);
        }
    }
    for (AlignedFloats& b : dryBlock_) {
        if (b) {
            std::fill(b.Data() + s.InCount * d, b.Data() + (s.InCount + positions) * d, 0.0f);
        }
    }
    s.InCount += positions;
}

void ConvoEngine::ConvolveTick(uint32_t from, uint32_t n) {
    const EngineLayout& l = layout_;
    float* io[2] = {work_[Left].Data() + from, l.StereoProcessing ? work_[Right].Data() + from : nullptr};
    if (l.Latency == LatencyZero) {
        partitioned_.ProcessPositions(io, io, n);
    } else {
        partitioned_.ProcessPartition(io, io);
    }
    // The block convolution's gain, which holds the impulse norm over the
    // block transform's size.
    const float gain = l.WetGain / static_cast<float>(l.FftSize);
    for (float* channel : io) {
        if (channel != nullptr) {
            for (uint32_t k = 0; k < n; ++k) {
                channel[k] *= gain;
            }
        }
    }
    if (shelves_.Low[0].Kind != ShelfOff || shelves_.High[0].Kind != ShelfOff) {
        RunShelves(shelves_, io[0], io[1], static_cast<int>(n));
    }
}

// A tick collects P positions. Low latency convolves them when the tick is
// full, zero latency as soon as they arrive; either way its output goes out
// as far as the output buffer has room. At the drain the input's end is
// followed by silence until the delayed signal and its tail are out, as in
// block mode.
template <typename Sample>
void ConvoEngine::RunTickLoop(const Sample* in, size_t inSamples, Sample* out, size_t outSamples) {
    const EngineLayout& l = layout_;
    StreamState& s = stream_;
    const uint32_t P = l.PartitionPositions;
    const bool zero = l.Latency == LatencyZero;
    for (;;) {
        WriteOutput(out, outSamples);
        if (s.OutPos < s.BlockOut) {
            break;  // the output buffer is full
        }
        const bool ended = s.FinalBlockDone && s.TailLeft == 0;
        if (s.OutPos == P || ended) {
            s.InCount = 0;
            s.BlockOut = 0;
            s.OutPos = 0;
        }
        if (ended) {
            break;
        }
        const uint32_t before = s.InCount;
        ReadInput(in, inSamples);
        const uint32_t real = s.InCount;
        if (s.Draining && !s.FinalBlockDone && !ReadableInputLeft(inSamples)) {
            s.FinalBlockDone = true;
            s.TailLeft = static_cast<uint32_t>(DrainPositions());
        }
        uint32_t tail = 0;
        if (s.FinalBlockDone) {
            tail = std::min(P - s.InCount, s.TailLeft);
            s.TailLeft -= tail;
            // Low latency convolves whole ticks only.
            PadFinalTick(zero ? tail : P - s.InCount);
        }
        if (zero) {
            if (s.InCount > s.BlockOut) {
                ConvolveTick(s.BlockOut, s.InCount - s.BlockOut);
                s.BlockOut = s.InCount;
            }
        } else if (s.InCount == P && s.BlockOut == 0) {
            ConvolveTick(0, P);
            s.BlockOut = real + tail;
        }
        if (s.InCount == before) {
            break;  // more input is needed
        }
    }
}

template void ConvoEngine::RunTickLoop<float>(const float*, size_t, float*, size_t);
template void ConvoEngine::RunTickLoop<int16_t>(const int16_t*, size_t, int16_t*, size_t);
