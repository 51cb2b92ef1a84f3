// The engine's own CPU time for a plug-in host's load: 60 s of stereo at
// 48 kHz given in host periods (64 frames unless told), the figure the LV2
// plug-in's CPU in a host is compared with (scripts/bench-lv2.sh), in the
// latency mode named (block unless told; the plug-in runs low).
//   engine_blocks_bench [IMPULSE.wav [QUALITY [PERIOD [SECONDS [block|low|zero [fast|paced|idle]]]]]]
// Without an impulse, a 0.3 s stereo room of decaying noise is made.
// fast (the default) calls as fast as it can; paced calls once per period of
// real time, as a host's audio thread does, on a real-time thread when the
// system allows it: between calls the caches cool and the background thread
// sleeps, and each wake-up has its cost. idle paces the same without calling
// the engine: what the waits cost by themselves, to subtract, as a host's own
// share is subtracted from a plug-in's. The calling thread's CPU and the rest
// of the process's (the background thread) are given apart.
#include "engine/ConvoEngine.h"
#include "soundfile/WaveFormat.h"
#include "soundfile/WaveReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Sleeps until start + offset nanoseconds of the monotonic clock.
void SleepUntil(const timespec& start, uint64_t offset) {
    const uint64_t ns = uint64_t(start.tv_nsec) + offset;
    timespec at{};
    at.tv_sec = start.tv_sec + time_t(ns / 1000000000u);
    at.tv_nsec = long(ns % 1000000000u);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
        // interrupted by a signal: sleep again
    }
}

// JACK's real-time clients run at FIFO priority 5 under jackd -R's default.
bool BecomeRealTime() {
    sched_param p{};
    p.sched_priority = 5;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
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
    const std::string pacing = argc > 6 ? argv[6] : "fast";
    const char* const modeNames[] = {"block", "low", "zero"};
    int32_t mode = -1;
    for (int32_t m = LatencyBlock; m <= LatencyZero; ++m) {
        if (modeName == modeNames[m])
            mode = m;
    }
    const bool idle = pacing == "idle";
    const bool paced = idle || pacing == "paced";
    if (impulse.empty() || period == 0 || seconds <= 0 || mode < 0 || (!paced && pacing != "fast")) {
        std::fprintf(stderr,
                     "usage: engine_blocks_bench [IMPULSE.wav [QUALITY [PERIOD [SECONDS [block|low|zero "
                     "[fast|paced|idle]]]]]]\n");
        return 2;
    }
    StandaloneOwner owner;
    ConvoEngine engine(&owner);
    engine.SetParams(&kBuiltInPresets[0].Params);
    engine.SetImpulseFile(impulse.c_str());
    engine.SetQuality(quality);
    engine.SetLatencyMode(mode);
    WAVEFORMATEX f = MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, kRate, 32);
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

    const bool realTime = paced && BecomeRealTime();
    if (realTime)
        engine.FollowCallerPriority();
    const uint64_t total = uint64_t(seconds * kRate);
    timespec wallStart{};
    clock_gettime(CLOCK_MONOTONIC, &wallStart);
    const double start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    uint64_t pos = 0;
    while (pos < total) {
        if (paced)
            SleepUntil(wallStart, pos * 1000000000u / kRate);
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(period, total - pos));
        const size_t at = size_t(pos % (kRate - period)) * 2;
        uint32_t inFrames = n, outFrames = static_cast<uint32_t>(out.size() / 2);
        if (!idle)
            engine.ProcessBlock(ProcessContinuous, in.data() + at, &inFrames, out.data(), &outFrames);
        pos += n;
    }
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    const double calling = Seconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    const EngineLayout& l = engine.Layout();
    const char* how = !paced ? "as fast as it goes" : idle ? "paced, the engine not called" : "paced";
    std::printf(
        "engine, %s latency, quality %d, transform %u, periods of %u frames, %s%s: %.3f s CPU per %.0f s of "
        "stereo (%.2f %%); calling thread %.3f s, background %.3f s\n",
        modeNames[mode], quality, l.FftSize, period, how, paced && !realTime ? " (not real-time)" : "", cpu, seconds,
        100.0 * cpu / seconds, calling, std::max(0.0, cpu - calling));
    return 0;
}
