// The engine's latency modes in one paired run beside the low-latency peers:
// zita-convolver (non-uniform partitions from 64 frames, its own threads) and
// ffmpeg's afir (minp 64, one thread), in turns, on the same workload: a
// 60-second stereo 44.1 kHz signal, stereo (and true-stereo) impulses of 2 and
// 6 seconds, 512-frame buffers as a host gives them. CPU time counts every
// thread of the process (and afir's process). Then the even load: each
// 512-frame call timed at 48 kHz, paced in real time as a host calls, the
// longest against the median. Arguments
// are ignored (scripts/bench.sh passes Google Benchmark's).
#include "engine/ConvoEngine.h"
#include "soundfile/WaveReader.h"

#include <zita-convolver.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kBuffer = 512;
constexpr int kRounds = 3;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::vector<float> Decaying(uint32_t frames, uint32_t seed, float amplitude) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> h(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        h[i] = std::round(dist(gen) * std::exp(-6.0f * float(i) / float(frames)));
    }
    return h;
}

std::vector<float> Noise(size_t samples, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> x(samples);
    for (float& v : x)
        v = dist(gen);
    return x;
}

// A 16-bit WAVE file of any channel count.
void WriteWave16(const std::string& path, const std::vector<std::vector<float>>& channels, uint32_t rate) {
    const uint32_t n = static_cast<uint32_t>(channels.size());
    const uint32_t frames = static_cast<uint32_t>(channels[0].size());
    std::vector<int16_t> data(size_t(frames) * n);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < n; ++c)
            data[size_t(i) * n + c] = static_cast<int16_t>(channels[c][i]);
    }
    auto put32 = [](FILE* f, uint32_t v) { fwrite(&v, 4, 1, f); };
    auto put16 = [](FILE* f, uint16_t v) { fwrite(&v, 2, 1, f); };
    FILE* f = std::fopen(path.c_str(), "wb");
    const uint32_t bytes = static_cast<uint32_t>(data.size() * 2);
    fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, static_cast<uint16_t>(n));
    put32(f, rate);
    put32(f, rate * 2 * n);
    put16(f, static_cast<uint16_t>(2 * n));
    put16(f, 16);
    fwrite("data", 1, 4, f);
    put32(f, bytes);
    fwrite(data.data(), 2, data.size(), f);
    std::fclose(f);
}

struct Impulse {
    uint32_t Seconds;
    uint32_t Frames;
    std::vector<std::vector<float>> Paths;  // LL, LR, RL, RR
    std::string Stereo, TrueStereo;         // files
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct CallStats {
    double Cpu = 0;
    double MedianUs = 0;  // wall time of a call
    double P999Us = 0;
    double MaxUs = 0;
    double MedianCpuUs = 0;  // the calling thread's time in a call
    double MaxCpuUs = 0;
};

// calls: wall and calling-thread seconds of each call.
CallStats Summarise(double cpu, std::vector<double>& calls, std::vector<double>& threadCalls) {
    CallStats s;
    s.Cpu = cpu;
    if (!calls.empty()) {
        std::sort(calls.begin(), calls.end());
        std::sort(threadCalls.begin(), threadCalls.end());
        s.MedianUs = calls[calls.size() / 2] * 1e6;
        s.P999Us = calls[calls.size() * 999 / 1000] * 1e6;
        s.MaxUs = calls.back() * 1e6;
        s.MedianCpuUs = threadCalls[threadCalls.size() / 2] * 1e6;
        s.MaxCpuUs = threadCalls.back() * 1e6;
    }
    return s;
}

// paced: each call waits for its buffer's time, as a host's audio thread does.
CallStats RunEngine(const std::string& impulse, int mode, uint32_t rate, const std::vector<float>& x,
                    bool paced = false) {
    StandaloneOwner outer;
    ConvoEngine engine(&outer);
    engine.SetParams(&kBuiltInPresets[0].Params);
    engine.SetImpulseFile(impulse.c_str());
    engine.SetQuality(5);
    engine.SetDryLevel(-800);
    engine.SetWetLevel(0);
    engine.SetLatencyMode(mode);
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 32;
    f.nBlockAlign = 8;
    f.nAvgBytesPerSec = 8 * rate;
    engine.StartEngine(&f, &f);
    const uint32_t room = engine.Layout().BlockSize * 2 + 2 * kBuffer;
    std::vector<float> out(size_t(room) * 2);
    std::vector<double> calls, threadCalls;
    calls.reserve(x.size() / 2 / kBuffer + 1);
    threadCalls.reserve(x.size() / 2 / kBuffer + 1);
    const double cpu = ProcessSeconds();
    const auto begin = std::chrono::steady_clock::now();
    for (size_t pos = 0; pos < x.size() / 2;) {
        if (paced) {
            std::this_thread::sleep_until(begin + std::chrono::microseconds(pos * 1000000 / rate));
        }
        uint32_t in = static_cast<uint32_t>(std::min<size_t>(kBuffer, x.size() / 2 - pos));
        uint32_t written = room;
        const double thread = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        engine.ProcessBlock(ProcessContinuous, x.data() + 2 * pos, &in, out.data(), &written);
        calls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        threadCalls.push_back(ThreadSeconds() - thread);
        pos += in;
    }
    const double used = ProcessSeconds() - cpu;
    engine.StopEngine();
    return Summarise(used, calls, threadCalls);
}

CallStats RunZita(const Impulse& h, bool trueStereo, const std::vector<float>& x, uint32_t rate = 0) {
    // Its level threads do not all come back from stop_process here: an
    // object that has not stopped within a second is left with its threads
    // waiting idle, using no time.
    Convproc& conv = *new Convproc;
    conv.configure(2, 2, h.Frames, 64, 64, Convproc::MAXPART, 0.0f);
    std::vector<std::vector<float>> paths = h.Paths;
    conv.impdata_create(0, 0, 1, paths[0].data(), 0, static_cast<int32_t>(h.Frames));
    conv.impdata_create(1, 1, 1, paths[3].data(), 0, static_cast<int32_t>(h.Frames));
    if (trueStereo) {
        conv.impdata_create(0, 1, 1, paths[1].data(), 0, static_cast<int32_t>(h.Frames));
        conv.impdata_create(1, 0, 1, paths[2].data(), 0, static_cast<int32_t>(h.Frames));
    }
    // Its threads at the normal policy: no real-time rights needed. Each
    // cycle waits for the levels due (sync): a file runs faster than real
    // time, and a level not yet done would otherwise be skipped.
    if (conv.start_process(0, SCHED_OTHER) != 0) {
        std::fprintf(stderr, "zita-convolver did not start its threads\n");
    }
    std::vector<double> calls, threadCalls;
    const double cpu = ProcessSeconds();
    float sink = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (size_t pos = 0; pos + kBuffer <= x.size() / 2; pos += kBuffer) {
        if (rate != 0) {
            std::this_thread::sleep_until(begin + std::chrono::microseconds(pos * 1000000 / rate));
        }
        const double thread = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t q = 0; q < kBuffer; q += 64) {
            float* l = conv.inpdata(0);
            float* r = conv.inpdata(1);
            for (uint32_t k = 0; k < 64; ++k) {
                l[k] = x[2 * (pos + q + k)];
                r[k] = x[2 * (pos + q + k) + 1];
            }
            conv.process(true);
            sink += conv.outdata(0)[0] + conv.outdata(1)[63];
        }
        calls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        threadCalls.push_back(ThreadSeconds() - thread);
    }
    const double used = ProcessSeconds() - cpu;
    conv.stop_process();
    bool stopped = false;
    for (int wait = 0; wait < 1000 && !(stopped = conv.check_stop()); ++wait) {
        usleep(1000);
    }
    if (stopped) {
        conv.cleanup();
        delete &conv;
    }
    if (sink == 12345.0f)
        std::puts("");
    return Summarise(used, calls, threadCalls);
}

// afir in its own process, one thread: its CPU time from wait4.
double RunAfir(const std::string& input, const std::string& impulse) {
    const pid_t child = fork();
    if (child == 0) {
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1", "-filter_threads",
               "1", "-i", input.c_str(), "-i", impulse.c_str(), "-lavfi", "[0:a][1:a]afir=minp=64:maxp=8192", "-f",
               "null", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

const char* const kModeNames[] = {"block", "low", "zero"};

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto dir = std::filesystem::temp_directory_path() / ("kv_latency_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const uint32_t rate = 44100;
    const std::vector<float> x = Noise(size_t(60) * rate * 2, 3);
    const std::string input = (dir / "in.wav").string();
    {
        std::vector<std::vector<float>> channels(2, std::vector<float>(x.size() / 2));
        for (size_t i = 0; i < x.size() / 2; ++i) {
            channels[0][i] = std::round(x[2 * i] * 16000.0f);
            channels[1][i] = std::round(x[2 * i + 1] * 16000.0f);
        }
        WriteWave16(input, channels, rate);
    }
    std::vector<Impulse> impulses;
    for (uint32_t seconds : {2u, 6u}) {
        Impulse h;
        h.Seconds = seconds;
        h.Frames = seconds * rate;
        for (uint32_t k = 0; k < 4; ++k)
            h.Paths.push_back(Decaying(h.Frames, 1 + k, k == 0 || k == 3 ? 20000.0f : 8000.0f));
        h.Stereo = (dir / ("hall" + std::to_string(seconds) + ".wav")).string();
        h.TrueStereo = (dir / ("hall" + std::to_string(seconds) + "-ts.wav")).string();
        WriteWave16(h.Stereo, {h.Paths[0], h.Paths[3]}, rate);
        WriteWave16(h.TrueStereo, h.Paths, rate);
        impulses.push_back(std::move(h));
    }

    std::printf("CPU seconds for 60 s of stereo at 44.1 kHz in %u-frame buffers, least of %d paired rounds\n", kBuffer,
                kRounds);
    for (const Impulse& h : impulses) {
        // [mode][true stereo], zita [true stereo], afir
        double engine[3][2], zita[2], afir = 1e9;
        for (auto& row : engine)
            row[0] = row[1] = 1e9;
        zita[0] = zita[1] = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            for (int ts = 0; ts < 2; ++ts) {
                for (int mode = 0; mode < 3; ++mode) {
                    engine[mode][ts] =
                        std::min(engine[mode][ts], RunEngine(ts ? h.TrueStereo : h.Stereo, mode, rate, x).Cpu);
                }
                zita[ts] = std::min(zita[ts], RunZita(h, ts != 0, x).Cpu);
            }
            const double a = RunAfir(input, h.Stereo);
            if (a >= 0)
                afir = std::min(afir, a);
        }
        std::printf("\n%u s impulse          stereo  true stereo  ts/stereo\n", h.Seconds);
        for (int mode = 0; mode < 3; ++mode) {
            std::printf("  engine %-6s     %7.3f      %7.3f      %5.2f\n", kModeNames[mode], engine[mode][0],
                        engine[mode][1], engine[mode][1] / engine[mode][0]);
        }
        std::printf("  zita-convolver 64 %7.3f      %7.3f\n", zita[0], zita[1]);
        std::printf("  afir minp 64      %7.3f\n", afir);
        std::printf("  low / zita %.2f, zero / low %.2f, low / afir %.2f, block / zita %.3f\n", engine[1][0] / zita[0],
                    engine[2][0] / engine[1][0], engine[1][0] / afir, engine[0][0] / zita[0]);
    }

    std::printf(
        "\nCalls of %u frames at 48 kHz, 10 s of stereo paced in real time, us: wall median, 99.9th\n"
        "percentile and longest, the calling thread's own time median and longest; ratios longest / median\n",
        kBuffer);
    const std::vector<float> y = Noise(size_t(10) * 48000 * 2, 5);
    for (const Impulse& h : impulses) {
        for (int mode = 0; mode < 3; ++mode) {
            const CallStats s = RunEngine(h.Stereo, mode, 48000, y, true);
            std::printf("  %u s, engine %-6s wall %7.1f %8.1f %8.1f (%6.2f)  thread %7.1f %8.1f (%6.2f)\n", h.Seconds,
                        kModeNames[mode], s.MedianUs, s.P999Us, s.MaxUs, s.MaxUs / s.MedianUs, s.MedianCpuUs,
                        s.MaxCpuUs, s.MaxCpuUs / s.MedianCpuUs);
        }
        const CallStats z = RunZita(h, false, y, 48000);
        std::printf("  %u s, zita 64 sync  wall %7.1f %8.1f %8.1f (%6.2f)  thread %7.1f %8.1f (%6.2f)\n", h.Seconds,
                    z.MedianUs, z.P999Us, z.MaxUs, z.MaxUs / z.MedianUs, z.MedianCpuUs, z.MaxCpuUs,
                    z.MaxCpuUs / z.MedianCpuUs);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
