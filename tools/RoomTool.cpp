// kvroom: the synthetic room the recovery's accuracy is measured in
// (scripts/measure-recovery.sh).
//   kvroom record TONE.wav OUT.wav [--rt60 S] [--noise-dbfs D] [--clock-ppm P]
//       plays the test tone in the room and writes what the recorder hears;
//   kvroom compare IMPULSE.wav [--rt60 S] [--low-hz F] [--high-fraction R] [--seconds S]
//       prints the error of a recovered impulse against the room's own, and
//       how far its decay times lie from those of the room's own impulse.
#include "recovery/RoomDecay.h"
#include "soundfile/WaveReader.h"
#include "tools/SyntheticRoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Values for both commands in one record. compare rebuilds the room from Rt60 alone, so it must be
// given the same --rt60 as the record run whose impulse it judges.
struct RoomToolOptions {
    std::vector<std::string> Files;
    double Rt60 = 0.8;
    double LowHz = 40;
    // A fraction of the sample rate, not of half of it: at 44100 Hz, 0.42 puts the upper limit at
    // 18522 Hz.
    double HighFraction = 0.42;
    double Seconds = 0.5;
    RoomRecordingOptions Recording;
};

// Starts at argv[2], behind the command. It accepts the options of both commands alike and leaves
// the number of files to main; an unknown name that starts with "--" fails the whole line.
bool Parse(int argc, char** argv, RoomToolOptions* options) {
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        double* value = nullptr;
        if (name == "--rt60")
            value = &options->Rt60;
        else if (name == "--noise-dbfs")
            value = &options->Recording.NoiseDbfs;
        else if (name == "--clock-ppm")
            value = &options->Recording.ClockPpm;
        else if (name == "--low-hz")
            value = &options->LowHz;
        else if (name == "--high-fraction")
            value = &options->HighFraction;
        else if (name == "--seconds")
            value = &options->Seconds;
        else if (name == "--lead")
            value = &options->Recording.LeadSeconds;
        else if (name.compare(0, 2, "--") == 0)
            return false;
        if (!value) {
            options->Files.push_back(name);
            continue;
        }
        // The comma stores the number first and then tests the character behind it, so "0.8"
        // passes and "0.8s" fails. The argument after an option is always taken as its value,
        // which lets negative numbers such as -60 through.
        char* end = nullptr;
        if (i + 1 >= argc || (*value = std::strtod(argv[++i], &end), *end))
            return false;
    }
    return true;
}

// Opens the file twice: once for the frame count that sizes the buffer and for the rate, then
// through the loader for the samples. *rate may already be set when this returns false.
bool ReadMono(const std::string& path, RoomSignal* samples, uint32_t* rate) {
    WaveReader reader;
    if (WaveOpen(path.c_str(), reader) != 0)
        return false;
    const uint32_t frames = reader.FrameCount;
    *rate = reader.SampleRate;
    WaveClose(reader);
    std::vector<float> left(frames);
    const int32_t read = LoadWaveImpulse(path.c_str(), left.data(), nullptr, frames, 0);
    if (read <= 0)
        return false;
    // Only the frames the loader delivered are kept, which can be fewer than the header's count;
    // they widen from float to double here.
    samples->assign(left.begin(), left.begin() + read);
    return true;
}

// The room is built at the tone's own rate, so nothing is resampled except for the clock error.
// Returns the exit code: 0, or 1 when a file cannot be read or written.
int Record(const RoomToolOptions& options) {
    RoomSignal tone;
    uint32_t rate = 0;
    if (!ReadMono(options.Files[0], &tone, &rate)) {
        std::fprintf(stderr, "kvroom: %s: cannot read the tone\n", options.Files[0].c_str());
        return 1;
    }
    const RoomSignal room = MakeSyntheticRoom(rate, options.Rt60);
    const RoomSignal recorded = RecordInRoom(tone, room, rate, options.Recording);
    const std::vector<float> samples(recorded.begin(), recorded.end());
    if (WaveWrite16(options.Files[1].c_str(), samples.data(), nullptr, uint32_t(samples.size()), rate, 1) != 0) {
        std::fprintf(stderr, "kvroom: %s: cannot write the recording\n", options.Files[1].c_str());
        return 1;
    }
    return 0;
}

// The measurement takes an array of channel pointers in float, so the signal is narrowed to a
// local copy and passed as an array of one.
RoomDecay DecayOf(const RoomSignal& x, uint32_t rate) {
    const std::vector<float> samples(x.begin(), x.end());
    const float* channel = samples.data();
    RoomDecay decay;
    MeasureRoomDecay(&channel, 1, uint32_t(samples.size()), 0, rate, &decay);
    return decay;
}

// Judges the impulse twice against a room rebuilt at the impulse's rate: by the energy of the
// difference, then by the decay times. The result is printed and not graded, so a poor impulse
// still returns 0.
int Compare(const RoomToolOptions& options) {
    RoomSignal impulse;
    uint32_t rate = 0;
    if (!ReadMono(options.Files[0], &impulse, &rate)) {
        std::fprintf(stderr, "kvroom: %s: cannot read the impulse\n", options.Files[0].c_str());
        return 1;
    }
    const RoomSignal room = MakeSyntheticRoom(rate, options.Rt60);
    const ImpulseError error =
        MeasureImpulseError(impulse, room, rate, options.LowHz, options.HighFraction * rate, options.Seconds);
    // The lag points at the start of the compared window, 1 ms before the direct sound, so that
    // millisecond is added back. At 48000 Hz a lag of 192 samples gives (192 + 48) * 1000 / 48000
    // = 5.0 ms.
    std::printf("error %.1f dB (the direct sound %.1f ms into the impulse); octaves from", error.TotalDb,
                (error.LagSamples + 0.001 * rate) * 1000.0 / rate);
    for (size_t b = 0; b < error.BandHz.size(); ++b)
        std::printf(" %g Hz: %.1f%s", error.BandHz[b], error.BandDb[b], b + 1 < error.BandHz.size() ? "," : "\n");
    // The room's own impulse with a floor far under the recovery's noise, so
    // that its figures are judged as a recovered one's are.
    RoomSignal own = room;
    // Cut or padded to the impulse's length, so that both decays are measured over the same span.
    own.resize(impulse.size(), 0.0);
    // A repeatable floor without a random generator: the remainder 0..1000 maps to -1..1, scaled
    // to 1e-9, which is 180 dB under the direct sound of 1.0.
    for (size_t i = 0; i < own.size(); ++i)
        own[i] += 1e-9 * ((i * 2654435761u) % 1001 / 500.0 - 1);
    const RoomDecay known = DecayOf(own, rate), recovered = DecayOf(impulse, rate);
    // The largest relative deviation over all bands and figures. A known 0.80 s recovered as 0.84
    // s counts 0.05, printed as 5.0 %. Figures the known room lacks are skipped; one that only the
    // recovered impulse lacks counts as 100 %.
    double worst = 0, lowest = 1e9, highest = 0;
    for (int b = 0; b < kRoomDecayBandCount; ++b) {
        const RoomDecayBand& k = known.Bands[b];
        const RoomDecayBand& r = recovered.Bands[b];
        const double pairs[3][2] = {{k.Edt, r.Edt}, {k.T20, r.T20}, {k.T30, r.T30}};
        for (const auto& pair : pairs)
            if (pair[0] > 0)
                worst = std::max(worst, pair[1] > 0 ? std::fabs(pair[1] / pair[0] - 1) : 1.0);
        // The last band is the broadband one and stays out of the octaves' range.
        if (b + 1 < kRoomDecayBandCount) {
            lowest = std::min(lowest, k.T30);
            highest = std::max(highest, k.T30);
        }
    }
    std::printf(
        "decay times within %.1f %% of the room's own impulse's (its T30: broadband %.2f s, %.2f..%.2f s "
        "in the octaves)\n",
        100 * worst, known.Bands[kRoomDecayBandCount - 1].T30, lowest, highest);
    return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 for a file that failed, 2 for a command line that fits neither
// form.
int main(int argc, char** argv) {
    RoomToolOptions options;
    const std::string command = argc > 1 ? argv[1] : "";
    const bool ok = Parse(argc, argv, &options);
    if (ok && command == "record" && options.Files.size() == 2)
        return Record(options);
    if (ok && command == "compare" && options.Files.size() == 1)
        return Compare(options);
    std::fputs(
        "usage: kvroom record TONE.wav OUT.wav [--rt60 S] [--noise-dbfs D] [--clock-ppm P]\n"
        "       kvroom compare IMPULSE.wav [--rt60 S] [--low-hz F] [--high-fraction R] [--seconds S]\n",
        stderr);
    return 2;
}
