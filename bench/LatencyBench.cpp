// The engine's latency modes in one paired run beside the low-latency peers:
// zita-convolver (non-uniform partitions from 64 frames, its own threads) and
// ffmpeg's afir (minp 64, one thread), in turns, on the same workload: a
// 60-second stereo 44.1 kHz signal, stereo (and true-stereo) impulses of 2 and
// 6 seconds, 512-frame buffers as a host gives them. CPU time counts every
// thread of the process (and afir's process).
//
// True stereo against stereo: the two engines fed the same input call by
// call, turn about, so that every block of one has the machine as the other
// had it; the ratio of their CPU sums, and of the bytes they hold.
//
// The even load: each 512-frame call timed at 48 kHz, paced in real time as
// a host calls, the longest against the median, in several runs. A run's
// longest call on a shared virtual machine is mostly the machine's: a
// do-nothing call and a call of fixed work as long as the engine's median
// show its own tail under the same pacing. The least time of each call over
// the runs keeps what the engine does in that call (which levels it
// transforms, posts or waits for) and drops what befell one run. Arguments
// are ignored (scripts/bench.sh passes Google Benchmark's).
#include "engine/ConvoEngine.h"
#include "soundfile/WaveFormat.h"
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
constexpr int kPairedPasses = 5;
constexpr int kEvenRuns = 5;
constexpr int kEvenSeconds = 5;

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

struct Engine {
    StandaloneOwner Outer;
    ConvoEngine Core{&Outer};
    std::vector<float> Out;
    uint32_t Written = 0;  // by the last call

    Engine(const std::string& impulse, int mode, uint32_t rate) {
        Core.SetParams(&kBuiltInPresets[0].Params);
        Core.SetImpulseFile(impulse.c_str());
        Core.SetQuality(5);
        Core.SetDryLevel(-800);
        Core.SetWetLevel(0);
        Core.SetLatencyMode(mode);
        WAVEFORMATEX f = MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, rate, 32);
        Core.StartEngine(&f, &f);
        Out.resize(size_t(Core.Layout().BlockSize * 2 + 2 * kBuffer) * 2);
    }
    ~Engine() { Core.StopEngine(); }
    // Frames from `from` taken.
    uint32_t Call(const std::vector<float>& x, size_t from) {
        uint32_t in = static_cast<uint32_t>(std::min<size_t>(kBuffer, x.size() / 2 - from));
        uint32_t written = static_cast<uint32_t>(Out.size() / 2);
        Core.ProcessBlock(ProcessContinuous, x.data() + 2 * from, &in, Out.data(), &written);
        Written = written;
        return in;
    }
};

// CPU seconds of the whole signal through a new engine.
double RunEngine(const std::string& impulse, int mode, uint32_t rate, const std::vector<float>& x) {
    Engine e(impulse, mode, rate);
    const double cpu = ProcessSeconds();
    for (size_t pos = 0; pos < x.size() / 2;) {
        pos += e.Call(x, pos);
    }
    return ProcessSeconds() - cpu;
}

// Wall and calling-thread seconds of each call, in order.
struct CallTimes {
    std::vector<double> Wall, Thread;
};

// `calls` calls of call(k), the k-th at the time its buffer's frames have
// arrived at `rate`, as a host's audio thread makes them.
template <typename Call>
CallTimes Paced(size_t calls, uint32_t rate, Call call) {
    CallTimes t;
    t.Wall.reserve(calls);
    t.Thread.reserve(calls);
    const auto begin = std::chrono::steady_clock::now();
    for (size_t k = 0; k < calls; ++k) {
        std::this_thread::sleep_until(begin + std::chrono::microseconds(k * kBuffer * 1000000 / rate));
        const double thread = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        call(k);
        t.Wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        t.Thread.push_back(ThreadSeconds() - thread);
    }
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double LongestOverMedian(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()) / Median(v); }

// One clock's figures over the runs: the median call, each run's longest /
// median (the median and the worst of the runs), and longest / median of
// each call's least time over the runs.
struct EvenLoad {
    double MedianUs = 0, RunRatio = 0, WorstRatio = 0, LeastRatio = 0;
};

EvenLoad Summarise(const std::vector<std::vector<double>>& runs) {
    EvenLoad e;
    std::vector<double> ratios, medians;
    std::vector<double> least = runs[0];
    for (const std::vector<double>& r : runs) {
        ratios.push_back(LongestOverMedian(r));
        medians.push_back(Median(r));
        for (size_t k = 0; k < least.size(); ++k) {
            least[k] = std::min(least[k], r[k]);
        }
    }
    e.MedianUs = Median(medians) * 1e6;
    e.RunRatio = Median(ratios);
    e.WorstRatio = *std::max_element(ratios.begin(), ratios.end());
    e.LeastRatio = LongestOverMedian(least);
    return e;
}

void PrintEvenLoad(const std::string& name, const std::vector<CallTimes>& runs) {
    std::vector<std::vector<double>> wall, thread;
    for (const CallTimes& t : runs) {
        wall.push_back(t.Wall);
        thread.push_back(t.Thread);
    }
    const EvenLoad w = Summarise(wall), c = Summarise(thread);
    std::printf("  %-20s wall %7.2f  %6.2f %7.2f %6.2f   thread %7.2f  %6.2f %7.2f %6.2f\n", name.c_str(), w.MedianUs,
                w.RunRatio, w.WorstRatio, w.LeastRatio, c.MedianUs, c.RunRatio, c.WorstRatio, c.LeastRatio);
}

volatile double busySink;

// About `us` microseconds of arithmetic on the calling thread, the same
// work in every call.
struct FixedWork {
    uint64_t Steps = 1;
    explicit FixedWork(double us) {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t probe = 20000000;
        Run(probe);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Steps = std::max<uint64_t>(1, static_cast<uint64_t>(double(probe) * us * 1e-6 / seconds));
    }
    void Run(uint64_t steps) const {
        double a = 1.0;
        for (uint64_t k = 0; k < steps; ++k) {
            a = a * 1.0000001 + 1e-9;
        }
        busySink = a;
    }
    void operator()() const { Run(Steps); }
};

// zita-convolver with partitions from 64 frames, the host buffer in cycles
// of 64.
class Zita {
public:
    Zita(const Impulse& h, bool trueStereo) : conv_(*new Convproc) {
        conv_.configure(2, 2, h.Frames, 64, 64, Convproc::MAXPART, 0.0f);
        std::vector<std::vector<float>> paths = h.Paths;
        conv_.impdata_create(0, 0, 1, paths[0].data(), 0, static_cast<int32_t>(h.Frames));
        conv_.impdata_create(1, 1, 1, paths[3].data(), 0, static_cast<int32_t>(h.Frames));
        if (trueStereo) {
            conv_.impdata_create(0, 1, 1, paths[1].data(), 0, static_cast<int32_t>(h.Frames));
            conv_.impdata_create(1, 0, 1, paths[2].data(), 0, static_cast<int32_t>(h.Frames));
        }
        // Its threads at the normal policy: no real-time rights needed.
        // Each cycle waits for the levels due (sync): a file runs faster
        // than real time, and a level not yet done would otherwise be
        // skipped.
        if (conv_.start_process(0, SCHED_OTHER) != 0) {
            std::fprintf(stderr, "zita-convolver did not start its threads\n");
        }
    }
    ~Zita() {
        // Its level threads do not all come back from stop_process here: an
        // object that has not stopped within a second is left with its
        // threads waiting idle, using no time.
        conv_.stop_process();
        bool stopped = false;
        for (int wait = 0; wait < 1000 && !(stopped = conv_.check_stop()); ++wait) {
            usleep(1000);
        }
        if (stopped) {
            conv_.cleanup();
            delete &conv_;
        }
        if (sink_ == 12345.0f)
            std::puts("");
    }
    Zita(const Zita&) = delete;
    Zita& operator=(const Zita&) = delete;

    // One host buffer from `from`.
    void Call(const std::vector<float>& x, size_t from) {
        for (uint32_t q = 0; q < kBuffer; q += 64) {
            float* l = conv_.inpdata(0);
            float* r = conv_.inpdata(1);
            for (uint32_t k = 0; k < 64; ++k) {
                l[k] = x[2 * (from + q + k)];
                r[k] = x[2 * (from + q + k) + 1];
            }
            conv_.process(true);
            sink_ += conv_.outdata(0)[0] + conv_.outdata(1)[63];
        }
    }

private:
    Convproc& conv_;
    float sink_ = 0;
};

double RunZita(const Impulse& h, bool trueStereo, const std::vector<float>& x) {
    Zita z(h, trueStereo);
    const double cpu = ProcessSeconds();
    for (size_t pos = 0; pos + kBuffer <= x.size() / 2; pos += kBuffer) {
        z.Call(x, pos);
    }
    return ProcessSeconds() - cpu;
}

struct PairedCpu {
    double Stereo = 0, TrueStereo = 0;          // the calls
    double BlockRatio = 0;                      // median of the blocks' true stereo / stereo
    double StereoPrep = 0, TrueStereoPrep = 0;  // the preparations
};

// Block mode's channel worker finishes within each call, so each call's
// process time is its own engine's.
PairedCpu PairTrueStereo(const Impulse& h, uint32_t rate, const std::vector<float>& x) {
    PairedCpu p;
    std::vector<double> prep[2];
    for (int k = 0; k < kPairedPasses; ++k) {
        for (int ts = 0; ts < 2; ++ts) {
            const double start = ProcessSeconds();
            Engine e(ts ? h.TrueStereo : h.Stereo, LatencyBlock, rate);
            prep[ts].push_back(ProcessSeconds() - start);
        }
    }
    p.StereoPrep = Median(prep[0]);
    p.TrueStereoPrep = Median(prep[1]);
    Engine stereo(h.Stereo, LatencyBlock, rate), trueStereo(h.TrueStereo, LatencyBlock, rate);
    // A call that convolves a block does so in both engines (the same
    // transform size): the median of their ratios is robust to a call that
    // the machine took time from.
    std::vector<double> blocks;
    for (int pass = 0; pass < kPairedPasses; ++pass) {
        for (size_t pos = 0; pos < x.size() / 2;) {
            const double start = ProcessSeconds();
            stereo.Call(x, pos);
            const double between = ProcessSeconds();
            pos += trueStereo.Call(x, pos);
            const double s = between - start, t = ProcessSeconds() - between;
            p.Stereo += s;
            p.TrueStereo += t;
            if (stereo.Written > 0) {
                blocks.push_back(t / s);
            }
        }
    }
    p.BlockRatio = blocks.empty() ? 0.0 : Median(blocks);
    return p;
}

double BytesRatio(const Impulse& h, int mode, uint32_t rate) {
    const Engine stereo(h.Stereo, mode, rate), trueStereo(h.TrueStereo, mode, rate);
    return double(trueStereo.Core.BufferBytes()) / double(stereo.Core.BufferBytes());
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
                        std::min(engine[mode][ts], RunEngine(ts ? h.TrueStereo : h.Stereo, mode, rate, x));
                }
                zita[ts] = std::min(zita[ts], RunZita(h, ts != 0, x));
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
        "\nTrue stereo / stereo, block mode, the two engines called in turn on %d passes of the signal: CPU\n"
        "of the calls (and the median ratio of the calls that convolve a block), of the preparations (median\n"
        "of %d in turn), and bytes held (block mode, low latency)\n",
        kPairedPasses, kPairedPasses);
    for (const Impulse& h : impulses) {
        const PairedCpu p = PairTrueStereo(h, rate, x);
        std::printf(
            "  %u s impulse: calls %.3f / %.3f s = %.2f (median block %.2f), preparations %.1f / %.1f ms = %.2f, "
            "bytes %.2f, %.2f\n",
            h.Seconds, p.TrueStereo, p.Stereo, p.TrueStereo / p.Stereo, p.BlockRatio, p.TrueStereoPrep * 1e3,
            p.StereoPrep * 1e3, p.TrueStereoPrep / p.StereoPrep, BytesRatio(h, LatencyBlock, rate),
            BytesRatio(h, LatencyLow, rate));
    }

    const uint32_t paceRate = 48000;
    const size_t calls = size_t(kEvenSeconds) * paceRate / kBuffer;
    std::printf(
        "\nCalls of %u frames at 48 kHz, stereo, paced in real time, %d rounds of %d s runs of each kind in turn:\n"
        "the median call (us), then longest / median: of the median run, of the worst run, and of each call's\n"
        "least time over the runs\n"
        "                          wall median   run   worst  least    thread median   run   worst  least\n",
        kBuffer, kEvenRuns, kEvenSeconds);
    const std::vector<float> y = Noise(size_t(kEvenSeconds) * paceRate * 2, 5);
    // The fixed work lasts as long as a low-latency call with the 2 s
    // impulse, measured on a first second.
    double lowMedian = 0;
    {
        Engine e(impulses[0].Stereo, LatencyLow, paceRate);
        lowMedian = Median(Paced(paceRate / kBuffer, paceRate, [&](size_t k) { e.Call(y, k * kBuffer); }).Thread);
    }
    const FixedWork work(lowMedian * 1e6);
    // Each round runs every kind of call once, so that all share the
    // machine's changing load.
    struct Kind {
        std::string Name;
        const Impulse* H;
        int Mode;  // an engine's latency mode; -1 zita, -2 nothing, -3 the fixed work
        std::vector<CallTimes> Runs;
    };
    std::vector<Kind> kinds = {{"do-nothing call", nullptr, -2, {}}, {"fixed work", nullptr, -3, {}}};
    for (const Impulse& h : impulses) {
        const std::string s = std::to_string(h.Seconds) + " s, ";
        for (int mode = 0; mode < 3; ++mode) {
            kinds.push_back({s + "engine " + kModeNames[mode], &h, mode, {}});
        }
        kinds.push_back({s + "zita 64 sync", &h, -1, {}});
    }
    for (int run = 0; run < kEvenRuns; ++run) {
        for (Kind& kind : kinds) {
            if (kind.Mode >= 0) {
                Engine e(kind.H->Stereo, kind.Mode, paceRate);
                kind.Runs.push_back(Paced(calls, paceRate, [&](size_t k) { e.Call(y, k * kBuffer); }));
            } else if (kind.Mode == -1) {
                Zita z(*kind.H, false);
                kind.Runs.push_back(Paced(calls, paceRate, [&](size_t k) { z.Call(y, k * kBuffer); }));
            } else if (kind.Mode == -2) {
                kind.Runs.push_back(Paced(calls, paceRate, [](size_t) {}));
            } else {
                kind.Runs.push_back(Paced(calls, paceRate, [&](size_t) { work(); }));
            }
        }
    }
    for (const Kind& kind : kinds) {
        PrintEvenLoad(kind.Name, kind.Runs);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
