// The engine's own CPU time for a plug-in host's load: 60 s of stereo at
// 48 kHz given in host periods (64 frames unless told), the figure the LV2
// plug-in's CPU in a host is compared with (scripts/bench-lv2.sh), in the
// latency mode named (block unless told; the plug-in runs low).
//   engine_blocks_bench [IMPULSE.wav [QUALITY [PERIOD [SECONDS [block|low|zero]]]]]
// Without an impulse, a 0.3 s stereo room of decaying noise is made.
#include "engine/ConvoEngine.h"
#include "soundfile/WaveReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string MakeRoom() {
    const uint32_t frames = kRate * 3 / 10;
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> dist(-16000.0f, 16000.0f);
    std::vector<float> left(frames), right(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const float decay = std::exp(-6.0f * float(i) / float(frames));
        left[i] = std::round(dist(gen) * decay);
        right[i] = std::round(dist(gen) * decay);
    }
    const std::string path = "/tmp/kv-engine-blocks-room-" + std::to_string(getpid()) + ".wav";
    if (WaveWrite16(path.c_str(), left.data(), right.data(), frames, kRate, 2) != 0)
        return "";
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const bool own = argc < 2;
    const std::string impulse = own ? MakeRoom() : argv[1];
    const int quality = argc > 2 ? std::atoi(argv[2]) : 5;
    const uint32_t period = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 64;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 60.0;
    const std::string modeName = argc > 5 ? argv[5] : "block";
    const char* const modeNames[] = {"block", "low", "zero"};
    int32_t mode = -1;
    for (int32_t m = LatencyBlock; m <= LatencyZero; ++m) {
        if (modeName == modeNames[m])
            mode = m;
    }
    if (impulse.empty() || period == 0 || seconds <= 0 || mode < 0) {
        std::fprintf(stderr,
                     "usage: engine_blocks_bench [IMPULSE.wav [QUALITY [PERIOD [SECONDS [block|low|zero]]]]]\n");
        return 2;
    }
    StandaloneOwner owner;
    ConvoEngine engine(&owner);
    engine.SetParams(&kBuiltInPresets[0].Params);
    engine.SetImpulseFile(impulse.c_str());
    engine.SetQuality(quality);
    engine.SetLatencyMode(mode);
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = 2;
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = 32;
    f.nBlockAlign = 8;
    f.nAvgBytesPerSec = 8 * kRate;
    const HRESULT started = engine.StartEngine(&f, &f);
    if (own)
        std::remove(impulse.c_str());
    if (FAILED(started) || !engine.Layout().ImpulseLoaded) {
        std::fprintf(stderr, "engine_blocks_bench: the engine did not start with %s\n", impulse.c_str());
        return 1;
    }
    std::mt19937 gen(2);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> in(size_t(kRate) * 2), out(2 * size_t(period) + 2 * size_t(engine.Layout().FftSize) * 2);
    for (float& v : in)
        v = dist(gen);

    const uint64_t total = uint64_t(seconds * kRate);
    const double start = ProcessSeconds();
    uint64_t pos = 0;
    while (pos < total) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(period, total - pos));
        const size_t at = size_t(pos % (kRate - period)) * 2;
        uint32_t inFrames = n, outFrames = static_cast<uint32_t>(out.size() / 2);
        engine.ProcessBlock(ProcessContinuous, in.data() + at, &inFrames, out.data(), &outFrames);
        pos += n;
    }
    const double cpu = ProcessSeconds() - start;
    const EngineLayout& l = engine.Layout();
    std::printf(
        "engine, %s latency, quality %d, transform %u, periods of %u frames: %.3f s CPU per %.0f s of stereo "
        "(%.2f %%)\n",
        modeNames[mode], quality, l.FftSize, period, cpu, seconds, 100.0 * cpu / seconds);
    return 0;
}
