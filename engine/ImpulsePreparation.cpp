/*
 * Turns an impulse file and a set of parameters into the state the convolution runs on.
 * FullPreparation drives the whole chain: it resets the layout, measures the impulse, sizes
 * transforms and buffers from that, then loads, shapes, resamples, normalizes, cuts and transforms
 * the samples. The steps communicate through layout_, so their order matters: later ones read
 * fields that earlier ones filled in. QuickUpdate redoes just the gains, delay, width and tone on
 * top of the layout a full preparation has left. The free functions hold the arithmetic and touch
 * no engine state.
 */
#include "engine/ImpulsePreparation.h"

#include "engine/ConvoEngine.h"
#include "soundfile/ImpulseFile.h"
#include "soundfile/ImpulseResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

QualityProfile ProfileForQuality(int32_t quality) {
    switch (quality) {
    case 1:
        return {2, 4, true};
    case 2:
        return {2, 4, false};
    case 3:
        return {2, 2, false};
    case 4:
        return {1, 2, false};
    default:
        return {1, 1, false};
    }
}

float LevelToGain(int32_t level) {
    return level <= kLevelOff ? 0.0f : static_cast<float>(std::pow(10.0, level / 200.0));
}

uint64_t FramesAtRate(uint64_t frames, uint32_t fromRate, uint32_t toRate) {
    if (fromRate == 0) {
        return frames;
    }
    // Adding half the divisor rounds to the nearest frame: 1000 frames from 44100 to 48000 come to
    // 1088.4, hence 1088.
    return (2 * frames * toRate + fromRate) / (2 * uint64_t(fromRate));
}

uint64_t TransformSize(uint64_t impulseFrames, uint32_t decimation, uint32_t truncation) {
    // Two sequences of L samples convolve to 2L - 1, which sets the size before the division. For
    // 1000 frames with d = 2 and t = 2, 1999 rises to 2048 and ends as 512. No frames at all give
    // the minimum of 16.
    const uint64_t span = impulseFrames > 0 ? 2 * impulseFrames - 1 : 0;
    uint64_t n = 1;
    while (n < span) {
        n <<= 1;
    }
    n /= uint64_t(decimation) * truncation;
    return std::max<uint64_t>(n, 16);
}

int64_t DelayPositions(uint32_t rate, int32_t delay, uint32_t decimation) {
    // Exact in integers: rate x delay / d x 0.0001, truncated toward zero.
    return int64_t(rate) * delay / (int64_t(decimation) * 10000);
}

uint64_t DecayLimitFrames(int32_t decayLimit, uint32_t rate) {
    const int64_t scaled = int64_t(decayLimit) * rate;
    const uint64_t frames = scaled > 0 ? uint64_t(scaled + 50) / 100 : 0;
    return std::max<uint64_t>(frames, 2);
}

namespace {

int64_t PointFrame(int32_t time, uint32_t total) { return std::llround(double(time) * total / 1000.0); }

void ScaleRamp(float* buffer, int64_t begin, int64_t end, double start, double step) {
    // Frames before the buffer are skipped, yet the ramp still counts from the unclamped begin, so
    // its slope and position are unaffected.
    for (int64_t i = std::max<int64_t>(begin, 0); i < end; ++i) {
        buffer[i] = static_cast<float>(buffer[i] * (start + step * double(i - begin)));
    }
}

}  // namespace

void ShapeEnvelope(float* left, float* right, uint32_t kept, uint32_t total, const EnvelopePoint* points,
                   int32_t count) {
    const int32_t used = std::min<int32_t>(count, kMaxEnvelopePoints);
    for (int32_t k = 0; k + 1 < used; ++k) {
        const int64_t s = PointFrame(points[k].Time, total);
        if (s >= int64_t(kept)) {
            break;
        }
        int64_t e = PointFrame(points[k + 1].Time, total);
        // Cutting a segment here also steepens it, as the step below divides by the shortened
        // length. With total 1000, kept 500 and two points, 100 % at 0 and 0 % at 1000, the ramp
        // falls by 1/500 per frame and stands at 1/500 on the last kept frame.
        if (e > int64_t(kept) || k + 2 == used) {
            e = kept;
        }
        // Two points on the same frame make an empty segment, which must not reach the division by
        // e - s.
        if (e > s) {
            const double start = points[k].Level / 100.0;
            const double step = (points[k + 1].Level - points[k].Level) / 100.0 / double(e - s);
            ScaleRamp(left, s, e, start, step);
            if (right != nullptr) {
                ScaleRamp(right, s, e, start, step);
            }
        }
        if (e >= int64_t(kept)) {
            break;
        }
    }
}

uint32_t CutAndFade(float* impulse, uint32_t fftSize) {
    const uint32_t b = fftSize / 2;
    std::fill(impulse + b, impulse + fftSize, 0.0f);
    // For N = 512, b is 256 and m is 51, so positions 205 to 255 fade. For N = 16, m is 1 and its
    // single factor is 1, which leaves the kept half as it was.
    const uint32_t m = static_cast<uint32_t>(0.2 * b);
    for (uint32_t k = 0; k < m; ++k) {
        impulse[b - m + k] = static_cast<float>(impulse[b - m + k] * (double(m - k) / m));
    }
    return m;
}

double ImpulseNorm(const float* left, const float* right, uint32_t frames) {
    auto energy = [frames](const float* x) {
        double sum = 0.0;
        for (uint32_t i = 0; i < frames; ++i) {
            sum += double(x[i]) * x[i];
        }
        return std::sqrt(sum);
    };
    const double l = energy(left);
    return right != nullptr ? std::max(l, energy(right)) : l;
}

namespace {

// The substitute for an impulse that cannot be had: 256 silent frames.
constexpr uint32_t kSubstituteBytes = 512;

// A description the engine can size buffers from.
bool Usable(const ImpulseInfo& info) {
    return info.DataBytes >= 8 && info.Channels >= 1 && info.BytesPerSample >= 1 && info.SampleRate > 0;
}

}  // namespace

HRESULT ConvoEngine::FullPreparation(const ConvoParams& p) {
    SetStatus(StatusStopping);
    ReleaseBuffers();
    SetStatus(StatusIdle);
    // Some fields are set in one direction only, such as ImpulseTruncated, which later steps set
    // to true but do not clear, so the old layout has to go first.
    layout_ = EngineLayout{};
    stream_ = StreamState{};
    SetStatus(StatusInitializing);
    ChooseProcessing(p);

    // A copy in place: a preparation never allocates outside its buffers.
    char path[kConvoPathBytes] = {};
    {
        // Packaging and preset loading change the packaged file under the lock.
        ConvoParamsHold hold(*this);
        const char* source = p.ImpulsePackaged != 0 ? PackagedImpulsePath().c_str() : p.ImpulseFile;
        // Copies at most one byte less than the array holds, so the zero fill ends the string even
        // when the source is too long.
        std::memcpy(path, source, strnlen(source, kConvoPathBytes - 1));
    }
    const uint32_t channels = MeasureImpulse(p, path);
    if (FAILED(SizeTransforms(channels))) {
        return E_OUTOFMEMORY;
    }
    // The dry gain and the delay have to be known before the stream buffers are allocated, since a
    // zero value of either leaves its buffers out.
    layout_.DryGain = LevelToGain(p.DryLevel);
    ApplyDelay(p);
    if (FAILED(AllocateStreamBuffers())) {
        return E_OUTOFMEMORY;
    }
    ReadImpulse(p, path, channels);
    if (layout_.TrueStereo && FAILED(PrepareCrossPaths(p, path))) {
        return E_OUTOFMEMORY;
    }
    NormalizeAndCut(p);
    return PrepareSpectra(p);
}

void ConvoEngine::ChooseProcessing(const ConvoParams& p) {
    EngineLayout& l = layout_;
    const QualityProfile profile = ProfileForQuality(p.Quality);
    l.Channels = streamChannels_;
    l.SampleRate = streamRate_;
    l.Decimation = profile.Decimation;
    l.Truncation = profile.Truncation;
    l.MonoMix = profile.MonoMix && l.Channels == 2;
    l.StereoProcessing = l.Channels == 2 && !l.MonoMix;
    l.Skip = (l.Decimation - 1) * l.Channels;
    l.Latency = streamLatency_;
    // The partition spans 64 stream frames, which at d = 2 are 32 positions.
    l.PartitionPositions = l.Latency == LatencyBlock ? 0 : kLowLatencyFrames / l.Decimation;
}

uint32_t ConvoEngine::MeasureImpulse(const ConvoParams& p, const char* path) {
    EngineLayout& l = layout_;
    ImpulseInfo info{};
    l.ImpulseLoaded = GetImpulseInfo(path, &info) == 1 && Usable(info);
    const uint32_t channels = l.ImpulseLoaded ? info.Channels : 1;
    const uint32_t sampleBytes = l.ImpulseLoaded ? info.BytesPerSample : 2;
    const uint32_t dataBytes = l.ImpulseLoaded ? info.DataBytes : kSubstituteBytes;
    // The substitute takes the processing rate as its own, so ReadImpulse finds equal rates and
    // does not resample.
    l.ImpulseRate = l.ImpulseLoaded ? info.SampleRate : l.SampleRate / l.Decimation;

    l.ImpulseTotal = std::min(dataBytes / sampleBytes / channels, kMaxImpulseFrames);
    l.ImpulseKept = l.ImpulseTotal;
    if (p.ApplyEnvelope != 0) {
        const uint64_t limit = DecayLimitFrames(p.DecayLimit, l.ImpulseRate);
        if (l.ImpulseTotal > limit) {
            l.ImpulseKept = static_cast<uint32_t>(limit);
            l.ImpulseTruncated = true;
        }
    }
    return channels;
}

HRESULT ConvoEngine::SizeTransforms(uint32_t channels) {
    EngineLayout& l = layout_;
    const uint32_t d = l.Decimation;
    const uint64_t frames = FramesAtRate(l.ImpulseKept, l.ImpulseRate, l.SampleRate);
    // The true-stereo block spectra take the partitioned transforms, from 32.
    const bool trueStereo = l.StereoProcessing && channels == 4;
    const uint64_t fftSize = std::max<uint64_t>(TransformSize(frames, d, l.Truncation), trueStereo ? 32 : 16);
    // Checked while still 64 bits wide, because the casts below would wrap a huge count to a small
    // one.
    if (frames > AlignedFloats::kMaxCount || fftSize > AlignedFloats::kMaxCount) {
        return E_OUTOFMEMORY;
    }
    l.ImpulseFrames = static_cast<uint32_t>(frames);
    l.FftSize = static_cast<uint32_t>(fftSize);
    l.BlockSize = l.FftSize / 2;
    stream_.BlockOut = l.BlockSize;
    // A stereo stream takes an impulse of three or more than four channels
    // by its first two.
    l.StereoImpulse = l.StereoProcessing && channels >= 2;
    l.TrueStereo = trueStereo;
    // One buffer serves loading, resampling and the transform, so it takes the largest need. An
    // impulse of 96000 frames at 96 kHz on a 48 kHz stream with d = 2 and t = 4 needs 96000 floats
    // to load, 24000 once resampled and N = 16384 to transform.
    l.SpectrumFloats = std::max({l.FftSize, l.ImpulseKept, l.ImpulseFrames / d});
    return S_OK;
}

HRESULT ConvoEngine::AllocateStreamBuffers() {
    const EngineLayout& l = layout_;
    const uint32_t N = l.FftSize;
    const uint32_t d = l.Decimation;
    const bool stereoStream = l.Channels == 2;
    // The right spectrum is allocated only for a stereo impulse; later steps take a null right
    // pointer to mean a single impulse channel. Dry blocks hold N positions at the full stream
    // rate, hence the factor d.
    bool ok = spectrum_[Left].Allocate(l.SpectrumFloats) && overlap_[Left].Allocate(l.BlockSize) &&
              work_[Left].Allocate(N) && (l.DryGain == 0.0f || dryBlock_[Left].Allocate(size_t(N) * d)) &&
              (l.StereoImpulse ? spectrum_[Right].Allocate(l.SpectrumFloats) : true);
    if (ok && l.StereoProcessing) {
        ok = work_[Right].Allocate(N) && overlap_[Right].Allocate(l.BlockSize);
    }
    // Tests the stream, not StereoProcessing: a mono mix has one wet channel but still two dry
    // ones.
    if (ok && stereoStream && l.DryGain != 0.0f) {
        ok = dryBlock_[Right].Allocate(size_t(N) * d);
    }
    if (!ok || FAILED(AllocateDelayLines())) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void ConvoEngine::ReadImpulse(const ConvoParams& p, const char* path, uint32_t channels) {
    const EngineLayout& l = layout_;
    const uint32_t n = l.ImpulseKept;
    const uint32_t processingFrames = l.ImpulseFrames / l.Decimation;
    float* left = spectrum_[Left].Data();
    float* right = spectrum_[Right].Data();
    if (l.ImpulseLoaded) {
        SetStatus(StatusLoadingImpulse);
        // A source that fails to load leaves silence: the wet signal is mute.
        LoadImpulse(path, left, right, n, 0);
        if (right != nullptr && channels > 2) {
            LoadImpulse(path, right, nullptr, n, l.TrueStereo ? 3 : 1);
        }
        SetStatus(StatusInitializing);
    }
    // Has to precede resampling, because n and ImpulseTotal count frames at the impulse's own
    // rate. The points take effect only when the decay limit has shortened the impulse.
    if (l.ImpulseTruncated) {
        ShapeEnvelope(left, right, n, l.ImpulseTotal, p.EnvelopePoints, p.EnvelopePointCount);
    }
    if (l.SampleRate / l.Decimation != l.ImpulseRate) {
        SetStatus(StatusPreparingImpulse);
        ResampleImpulse(nullptr, left, right, static_cast<int>(n), static_cast<int>(processingFrames));
        SetStatus(StatusInitializing);
    }
}

void ConvoEngine::NormalizeAndCut(const ConvoParams& p) {
    EngineLayout& l = layout_;
    const uint32_t N = l.FftSize;
    float* left = spectrum_[Left].Data();
    float* right = spectrum_[Right].Data();
    // Measured over the whole resampled impulse before the cut, so the shortening at lower
    // qualities does not change the gain. The cross paths must be loaded by now to count towards
    // the maximum.
    const double norm = std::max(ImpulseNorm(left, right, l.ImpulseFrames / l.Decimation), CrossPathsNorm());
    // The field holds a gain factor, not the norm itself: N = 1024 and a norm of 4 give 256. A
    // silent impulse gives N, which avoids dividing by zero.
    l.ImpulseNorm = static_cast<float>(norm > 0.0 ? N / norm : double(N));
    l.WetGain = LevelToGain(p.WetLevel) * l.ImpulseNorm;

    // At d = 1 and t = 1 the impulse fits in the first N / 2 positions, since 2L - 1 is at most N,
    // and needs no cut.
    if (l.Decimation > 1 || l.Truncation > 1) {
        l.FadeLength = CutAndFade(left, N);
        if (right != nullptr) {
            CutAndFade(right, N);
        }
        CutCrossPaths();
    }
}

HRESULT ConvoEngine::PrepareSpectra(const ConvoParams& p) {
    const EngineLayout& l = layout_;
    const uint32_t N = l.FftSize;
    float* left = spectrum_[Left].Data();
    float* right = spectrum_[Right].Data();
    // The partitioned modes start from the time-domain impulse, so they leave before the
    // transforms below overwrite it.
    if (l.Latency != LatencyBlock) {
        ApplyWidthAndTone(p);
        return PreparePartitions(left, right);
    }
    fft_.reset(FftCreateContext(0, N, nullptr));
    if (!fft_) {
        return E_OUTOFMEMORY;
    }
    if (l.TrueStereo) {
        PrepareTrueStereoSpectra();
        ApplyWidthAndTone(p);
        return S_OK;
    }
    // In the order the block convolution multiplies in.
    RealFftForward(fft_.get(), left, N, 1.0f);
    PrepareConvolutionSpectrum(fft_.get(), left, N);
    if (right != nullptr) {
        RealFftForward(fft_.get(), right, N, 1.0f);
        PrepareConvolutionSpectrum(fft_.get(), right, N);
    }
    // With a single impulse channel both entries point to the same buffer. They refer to the
    // storage of spectrum_ and hold only as long as it does.
    spectrumUsed_[Left] = left;
    spectrumUsed_[Right] = right != nullptr ? right : left;

    ApplyWidthAndTone(p);
    return S_OK;
}

void ConvoEngine::ApplyDelay(const ConvoParams& p) {
    // The sign goes to WetDelayed and the magnitude to DelayFrames. A delay of -500 at 48000 Hz
    // with d = 2 gives -1200, so 1200 positions with WetDelayed false.
    const int64_t v = DelayPositions(layout_.SampleRate, p.ResponseDelay, layout_.Decimation);
    layout_.WetDelayed = v >= 0;
    // Out-of-range presets may ask for any delay; one beyond memory fails
    // its allocation.
    const uint64_t positions = static_cast<uint64_t>(v >= 0 ? v : -v);
    layout_.DelayFrames = static_cast<uint32_t>(std::min<uint64_t>(positions, AlignedFloats::kMaxCount + 1));
    stream_.DelayPos = 0;
}

HRESULT ConvoEngine::AllocateDelayLines() {
    delayLine_[Left].Release();
    delayLine_[Right].Release();
    if (layout_.DelayFrames == 0) {
        return S_OK;
    }
    const size_t floats = size_t(layout_.DelayFrames) * layout_.Decimation;
    const bool ok = delayLine_[Left].Allocate(floats) && (layout_.Channels != 2 || delayLine_[Right].Allocate(floats));
    return ok ? S_OK : E_OUTOFMEMORY;
}

void ConvoEngine::ApplyWidthAndTone(const ConvoParams& p) {
    layout_.ResponseWidth = p.ResponseWidth;
    // Width 0 gives 1, 50 gives 0 and 100 gives -1.
    layout_.WidthFactor = 1.0f - p.ResponseWidth / 50.0f;
    ShelfSettings tone;
    tone.LowShelfOn = p.LowShelfOn;
    tone.LowShelfFreq = p.LowShelfFreq;
    tone.LowShelfGain = p.LowShelfGain;
    tone.HighShelfOn = p.HighShelfOn;
    tone.HighShelfFreq = p.HighShelfFreq;
    tone.HighShelfGain = p.HighShelfGain;
    DesignShelves(shelves_, tone, static_cast<int>(layout_.SampleRate / layout_.Decimation));
}

HRESULT ConvoEngine::QuickUpdate(const ConvoParams& p) {
    EngineLayout& l = layout_;
    const bool dryWasOff = l.DryGain == 0.0f;
    l.DryGain = LevelToGain(p.DryLevel);
    if (l.DryGain != 0.0f) {
        const size_t floats = size_t(l.FftSize) * l.Decimation;
        // A full preparation with the dry signal off allocates no dry blocks, so turning it on
        // here may have to.
        if (!dryBlock_[Left]) {
            if (!dryBlock_[Left].Allocate(floats) || (l.Channels == 2 && !dryBlock_[Right].Allocate(floats))) {
                return E_OUTOFMEMORY;
            }
        } else if (dryWasOff) {
            // Positions collected while the dry signal was off hold an older
            // block's input: start the dry history silent instead.
            for (AlignedFloats& b : dryBlock_) {
                if (b) {
                    std::fill(b.Data(), b.Data() + b.Count(), 0.0f);
                }
            }
        }
    }
    l.WetGain = LevelToGain(p.WetLevel) * l.ImpulseNorm;
    // This restarts DelayPos, and the next call releases the lines, even when only a level
    // changed, so delayed signal collected so far is dropped.
    ApplyDelay(p);
    if (FAILED(AllocateDelayLines())) {
        return E_OUTOFMEMORY;
    }
    ApplyWidthAndTone(p);
    return S_OK;
}
