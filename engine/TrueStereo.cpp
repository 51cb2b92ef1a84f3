// True-stereo impulses: four channels, left to left, left to right, right to
// left, right to right. Out left = in left * LL + in right * RL and out right
// = in left * LR + in right * RR. LL and RR take the places of a stereo
// impulse's channels; the cross paths are loaded, shaped, resampled and cut
// the same way beside them, and the norm is taken over all four.
#include "engine/ConvoEngine.h"

#include "engine/ImpulsePreparation.h"
#include "soundfile/ImpulseFile.h"
#include "soundfile/ImpulseResampler.h"

#include <algorithm>

HRESULT ConvoEngine::PrepareCrossPaths(const ConvoParams& p, const char* path) {
    const EngineLayout& l = layout_;
    for (AlignedFloats& cross : cross_) {
        if (!cross.Allocate(l.SpectrumFloats)) {
            return E_OUTOFMEMORY;
        }
    }
    float* leftToRight = cross_[Left].Data();
    float* rightToLeft = cross_[Right].Data();
    const uint32_t n = l.ImpulseKept;
    LoadImpulse(path, leftToRight, nullptr, n, 1);
    LoadImpulse(path, rightToLeft, nullptr, n, 2);
    if (l.ImpulseTruncated) {
        ShapeEnvelope(leftToRight, rightToLeft, n, l.ImpulseTotal, p.EnvelopePoints, p.EnvelopePointCount);
    }
    const uint32_t processingFrames = l.ImpulseFrames / l.Decimation;
    if (l.SampleRate / l.Decimation != l.ImpulseRate) {
        ResampleImpulse(nullptr, leftToRight, rightToLeft, static_cast<int>(n), static_cast<int>(processingFrames));
    }
    return S_OK;
}

double ConvoEngine::CrossPathsNorm() const {
    if (!cross_[Left]) {
        return 0.0;
    }
    return ImpulseNorm(cross_[Left].Data(), cross_[Right].Data(), layout_.ImpulseFrames / layout_.Decimation);
}

void ConvoEngine::CutCrossPaths() {
    for (AlignedFloats& cross : cross_) {
        if (cross) {
            CutAndFade(cross.Data(), layout_.FftSize);
        }
    }
}

void ConvoEngine::PrepareTrueStereoSpectra() {
    const uint32_t N = layout_.FftSize;
    for (float* s : {spectrum_[Left].Data(), spectrum_[Right].Data(), cross_[Left].Data(), cross_[Right].Data()}) {
        RealFftForwardBitReversed(fft_.get(), s, N, 1.0f);
    }
    spectrumUsed_[Left] = spectrum_[Left].Data();
    spectrumUsed_[Right] = spectrum_[Right].Data();
}

namespace {

struct TransformJob {
    FftContext* Fft;
    float* Buffer;
    uint32_t N;
    float Scale;
};

void Forward(void* data) {
    const TransformJob& j = *static_cast<const TransformJob*>(data);
    RealFftForwardBitReversed(j.Fft, j.Buffer, j.N, j.Scale);
}

void Inverse(void* data) {
    const TransformJob& j = *static_cast<const TransformJob*>(data);
    RealFftInverseBitReversed(j.Fft, j.Buffer, j.N, j.Scale);
}

}  // namespace

void ConvoEngine::ConvolveTrueStereo() {
    const EngineLayout& l = layout_;
    const uint32_t N = l.FftSize;
    const uint32_t B = N / 2;
    float* wl = work_[Left].Data();
    float* wr = work_[Right].Data();
    TransformJob left{fft_.get(), wl, N, 1.0f};
    TransformJob right{fft_.get(), wr, N, 1.0f};
    const bool parallel = ChannelsInParallel();
    if (parallel) {
        worker_.RunBoth(Forward, &left, Forward, &right);
    } else {
        Forward(&left);
        Forward(&right);
    }
    // Both outputs' spectra from both inputs', in place.
    CrossMultiplyPackedSpectra(wl, wr, spectrum_[Left].Data(), cross_[Left].Data(), cross_[Right].Data(),
                               spectrum_[Right].Data(), N);
    left.Scale = right.Scale = l.WetGain;
    if (parallel) {
        worker_.RunBoth(Inverse, &left, Inverse, &right);
    } else {
        Inverse(&left);
        Inverse(&right);
    }
    for (int c = Left; c <= Right; ++c) {
        float* w = work_[c].Data();
        float* o = overlap_[c].Data();
        for (uint32_t i = 0; i + 1 < B; ++i) {
            w[i] += o[i];
            o[i] = w[B + i];
        }
    }
}
