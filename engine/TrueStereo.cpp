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
    // In the order the block convolution multiplies in, as a stereo
    // impulse's spectra.
    for (float* s : {spectrum_[Left].Data(), spectrum_[Right].Data(), cross_[Left].Data(), cross_[Right].Data()}) {
        RealFftForward(fft_.get(), s, N, 1.0f);
        PrepareConvolutionSpectrum(fft_.get(), s, N);
    }
    spectrumUsed_[Left] = spectrum_[Left].Data();
    spectrumUsed_[Right] = spectrum_[Right].Data();
}

namespace {

// One channel's share of a true-stereo block: its input's forward transform,
// half of both outputs' product, then its output's inverse transform and
// overlap-add.
struct ChannelShare {
    FftContext* Fft;
    float* Work;  // this channel's
    float* Left;
    float* Right;
    float* Overlap;
    const float* Spectra[4];  // ll, lr, rl, rr
    uint32_t N;
    float WetGain;
    int Half;
};

void Forward(void* data) {
    const ChannelShare& c = *static_cast<const ChannelShare*>(data);
    ConvolutionForwardBitReversed(c.Fft, c.Work, c.N, 1.0f);
}

void Product(void* data) {
    const ChannelShare& c = *static_cast<const ChannelShare*>(data);
    CrossProductBitReversed(c.Fft, c.Left, c.Right, c.Spectra, c.N, c.Half);
}

void InverseAndOverlap(void* data) {
    const ChannelShare& c = *static_cast<const ChannelShare*>(data);
    ConvolutionInverseBitReversed(c.Fft, c.Work, c.N, c.WetGain);
    const uint32_t B = c.N / 2;
    float* w = c.Work;
    float* o = c.Overlap;
    for (uint32_t i = 0; i + 1 < B; ++i) {
        w[i] += o[i];
        o[i] = w[B + i];
    }
}

}  // namespace

// The input spectra are made once per channel and the products summed in
// the frequency domain: two forward and two inverse transforms per block,
// as for a stereo impulse.
void ConvoEngine::ConvolveTrueStereo() {
    const EngineLayout& l = layout_;
    float* wl = work_[Left].Data();
    float* wr = work_[Right].Data();
    const float* spectra[4] = {spectrum_[Left].Data(), cross_[Left].Data(), cross_[Right].Data(),
                               spectrum_[Right].Data()};
    ChannelShare left{fft_.get(), wl, wl, wr, overlap_[Left].Data(), {}, l.FftSize, l.WetGain, 0};
    ChannelShare right{fft_.get(), wr, wl, wr, overlap_[Right].Data(), {}, l.FftSize, l.WetGain, 1};
    std::copy(spectra, spectra + 4, left.Spectra);
    std::copy(spectra, spectra + 4, right.Spectra);
    const bool parallel = ChannelsInParallel();
    for (ChannelWorker::Task step : {Forward, Product, InverseAndOverlap}) {
        if (parallel) {
            worker_.RunBoth(step, &left, step, &right);
        } else {
            step(&left);
            step(&right);
        }
    }
}
