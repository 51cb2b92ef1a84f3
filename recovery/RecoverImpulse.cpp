/*
 * Recovers an impulse response from a recording of a played test tone. Run checks the request,
 * loads both files, finds the sweep in the tone and works out how the recording's clock maps onto
 * the tone's, either from the recording's length or from timing spikes. Deconvolve moves each
 * channel onto that clock and applies the inverse of the sweep; Run then trims, measures,
 * normalises and writes the result. The message that ends a run is both told to the report and
 * returned, while a refused progress step before writing ends it with RecoveryCancelled.
 */
#include "recovery/RecoverImpulse.h"

#include "engine/Fft.h"
#include "recovery/AtomicWave.h"
#include "recovery/FractionalReader.h"
#include "recovery/ImpulseCleanup.h"
#include "recovery/RoomDecay.h"
#include "recovery/SweepInverse.h"
#include "recovery/TestTone.h"
#include "recovery/TimingSpikes.h"
#include "soundfile/ByteFile.h"
#include "soundfile/WaveReader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// Beyond this transform size (128 MB a buffer) the recovery refuses to start.
constexpr uint32_t kMaxFftSize = 1u << 25;
// How far the recorder's clock may be off the player's: 1 %.
constexpr double kClockTolerance = 0.01;
// The recorded stretch starts this much before the sweep, so that whatever
// arrives a little early (trimming, a response that rises before its peak)
// is kept.
constexpr double kLeadSeconds = 0.1;
// Stereo spikes this much apart, or whose distances differ by more than a
// sample, do not belong to one recording.
constexpr double kMisalignedSeconds = 0.01;
constexpr double kMisalignedDistance = 1.0;

using Channels = std::vector<std::vector<float>>;

// Where the sweep lies in the test tone; EndSpike is 0 in a tone without spikes.
struct ToneLayout {
    bool Spikes = false;
    uint32_t SweepBegin = 0;
    uint32_t SweepEnd = 0;
    // Index of the end spike itself. As the first spike is sample 0, this is also the distance
    // between the spikes. SweepEnd, by contrast, is one past the sweep's last nonzero sample.
    uint32_t EndSpike = 0;
};

// The recording's position of the tone's sample i is Origin + i * Step.
struct Alignment {
    // With Origin 1000 and Step 1.001, the tone's sample 10000 lies at 11010 in the recording. A
    // Step above 1 means the recorder took more samples than the tone has for the same time.
    double Origin = 0;
    double Step = 1;
};

// Go also covers a user who declines the spikes: the recovery continues without them.
enum class Outcome { Go, Cancel };

// Lets a unique_ptr release the transform context on the early returns of Deconvolve.
struct FftContextDeleter {
    void operator()(FftContext* context) const { FftFreeContext(context); }
};

// Existence is tested by opening for reading, so a file that cannot be opened also counts as not
// found.
bool FileExists(const std::string& path) {
    ByteFile file;
    return file.Open(path.c_str(), ByteFileMode::Read);
}

// Gives at least 4, and 0 when the size would pass kMaxFftSize, which callers report as out of
// memory. For example, 300000 gives 524288, while an exact power of two from 4 up to the limit is
// returned unchanged.
uint32_t NextPowerOfTwo(uint64_t n) {
    uint64_t size = 4;
    while (size < n)
        size <<= 1;
    return size > kMaxFftSize ? 0 : static_cast<uint32_t>(size);
}

// A tone with spikes: a spike at its first and last samples, each followed
// (preceded) by digital silence, the sweep between. Any other sound with a
// stretch of at least 0.1 s between its first and last nonzero samples counts
// as a bare sweep.
bool FindToneLayout(const std::vector<float>& tone, uint32_t sampleRate, ToneLayout* layout) {
    const uint32_t count = static_cast<uint32_t>(tone.size());
    float peak = 0;
    for (float v : tone)
        peak = std::max(peak, std::fabs(v));
    if (peak == 0 || count < 3)
        return false;
    // The silence between a spike and the sweep must last about 50 ms, 2400 samples at 48000 Hz.
    const uint32_t minGap = sampleRate / 20;
    const uint32_t last = count - 1;
    // The scan skips sample 0, and the one below skips the last sample, so that the spikes are not
    // taken for the sweep's edges.
    uint32_t begin = 1;
    while (begin < last && tone[begin] == 0)
        ++begin;
    uint32_t end = last;
    while (end > begin && tone[end - 1] == 0)
        --end;
    if (std::fabs(tone[0]) >= peak / 2 && std::fabs(tone[last]) >= peak / 2 && begin >= minGap &&
        last - end >= minGap && end - begin >= sampleRate / 10) {
        *layout = {true, begin, end, last};
        return true;
    }
    begin = 0;
    // This scan and the one from the end stop inside the tone, because a nonzero peak was found
    // above.
    while (tone[begin] == 0)
        ++begin;
    end = count;
    while (tone[end - 1] == 0)
        --end;
    *layout = {false, begin, end, 0};
    return end - begin >= sampleRate / 10;
}

// Detects the spikes of the recording and asks about doubtful ones. The
// alignment stays at the recording's start when the user declines the spikes.
Outcome AlignBySpikes(const Channels& recording, uint32_t sampleRate, uint32_t toneDistance,
                      const FractionalReader& reader, RecoveryReport& report, Alignment* alignment) {
    const size_t channels = recording.size();
    const uint32_t count = static_cast<uint32_t>(recording[0].size());
    std::vector<float> floors(channels);
    std::vector<SpikePeak> first(channels), second(channels);
    SpikeLevel firstLevel = SpikeLevel::Clear;
    // The first spike is looked for within the first second of each channel. The weakest channel
    // decides, which relies on the worse SpikeLevel values comparing lower.
    for (size_t c = 0; c < channels; ++c) {
        floors[c] = RecordingNoiseFloor(recording[c].data(), count, sampleRate);
        first[c] = FindSpike(recording[c].data(), count, 0, sampleRate, floors[c]);
        firstLevel = std::min(firstLevel, first[c].Level);
    }
    if (firstLevel != SpikeLevel::Clear) {
        const RecoveryAnswer answer = report.Ask(MsgFirstSpikeLow);
        if (answer == RecoveryAnswer::Cancel)
            return Outcome::Cancel;
        // No leaves Origin 0 and Step 1, so the recording is taken to start together with the
        // tone.
        if (answer == RecoveryAnswer::No)
            return Outcome::Go;
    }

    // The end spike may lie 1 % of the tone's spike distance plus 8 samples to either side of its
    // expected place: a distance of 480000 gives 4808 samples.
    const uint32_t window = static_cast<uint32_t>(toneDistance * kClockTolerance) + 8;
    SpikeLevel secondLevel = SpikeLevel::Clear;
    for (size_t c = 0; c < channels; ++c) {
        const uint64_t expected = uint64_t{first[c].Position} + toneDistance;
        // The whole search window lies past the end of this channel, so there is nothing to
        // search.
        if (expected >= uint64_t{count} + window) {
            secondLevel = SpikeLevel::Missing;
            continue;
        }
        const uint32_t from = static_cast<uint32_t>(expected - window);
        const uint64_t to = std::min<uint64_t>(expected + window + 1, count);
        second[c] = FindSpike(recording[c].data(), count, from, static_cast<uint32_t>(to), floors[c]);
        secondLevel = std::min(secondLevel, second[c].Level);
    }
    bool useSecond = true;
    if (secondLevel == SpikeLevel::Missing) {
        report.Tell(MsgEndSpikeMissing);
        useSecond = false;
    } else if (secondLevel == SpikeLevel::Low) {
        const RecoveryAnswer answer = report.Ask(MsgSecondSpikeLow);
        if (answer == RecoveryAnswer::Cancel)
            return Outcome::Cancel;
        useSecond = answer == RecoveryAnswer::Yes;
    }

    // Starting from the tone's own distance makes Step exactly 1 when the end spike is missing or
    // declined; the first spike still sets the origin.
    std::vector<double> distances(channels, toneDistance);
    if (useSecond) {
        for (size_t c = 0; c < channels; ++c)
            distances[c] =
                MeasureSpikeDistance(recording[c].data(), count, first[c].Position, second[c].Position, reader);
    }
    double distance = distances[0];
    if (channels > 1) {
        const double apart = std::fabs(double(first[0].Position) - double(first[1].Position));
        if (apart > kMisalignedSeconds * sampleRate || std::fabs(distances[0] - distances[1]) > kMisalignedDistance) {
            const RecoveryAnswer answer = report.Ask(MsgSpikesMisaligned);
            if (answer == RecoveryAnswer::Cancel)
                return Outcome::Cancel;
            if (answer == RecoveryAnswer::No)
                return Outcome::Go;
        } else {
            // Distances that agree are averaged. When the user accepts misaligned spikes, the
            // first channel's distance is used alone.
            distance = 0.5 * (distances[0] + distances[1]);
        }
    }
    // One origin serves both channels, so a difference in arrival time between them stays in the
    // impulse.
    alignment->Origin = first[0].Position;
    // Spikes 480480 samples apart in the recording and 480000 in the tone give a Step of 1.001.
    alignment->Step = distance / toneDistance;
    return Outcome::Go;
}

// Only exact zeros count as silence; a single nonzero sample in one channel lets the recording
// through.
bool IsSilent(const Channels& recording) {
    for (const std::vector<float>& channel : recording)
        if (std::any_of(channel.begin(), channel.end(), [](float sample) { return sample != 0.0f; }))
            return false;
    return true;
}

// Length checks on the frame counts: the recording must be about the tone's
// length when trimmed to its spikes, and at most half as long again plus the
// first second otherwise.
int32_t CheckLengths(int32_t mode, uint32_t recorded, uint32_t tone, uint32_t sampleRate) {
    const double shortest = mode == RecoveryEdgeSpikes ? tone * (1 - kClockTolerance) : tone * 0.9;
    const double longest = mode == RecoveryEdgeSpikes ? tone * (1 + kClockTolerance) : tone * 1.5 + sampleRate;
    if (recorded < shortest)
        return MsgRecordedTooShort;
    if (recorded > longest)
        return MsgRecordedTooLong;
    return 0;
}

// Carries the state of a single recovery. The request and the report are held by reference and
// must outlive it. ReadFiles fills tone_ and recording_, Deconvolve reads them, and Run empties
// them before the clean-up.
class Recovery {
public:
    Recovery(const RecoveryRequest& request, RecoveryReport& report) : request_(request), report_(report) {}

    int32_t Run();

private:
    // Returning the id lets a caller report a message and leave with it in one statement.
    int32_t Tell(int32_t message) {
        report_.Tell(message);
        return message;
    }
    int32_t Tell(int32_t message, const std::string& details) {
        report_.TellWithDetails(message, details);
        return message;
    }
    bool Step() { return report_.Progress(++done_, total_); }

    int32_t ReadFiles();
    int32_t Deconvolve(const ToneLayout& layout, const Alignment& alignment, Channels* impulse);

    const RecoveryRequest& request_;
    RecoveryReport& report_;
    int32_t mode_ = RecoveryNoSpikes;
    uint32_t sampleRate_ = 0;
    uint32_t done_ = 0;
    uint32_t total_ = 0;
    std::vector<float> tone_;
    Channels recording_;
};

// Judges both files by their headers first, and allocates sample buffers only once rates, lengths
// and transform size have passed. Returns 0 on success, else the message already told.
int32_t Recovery::ReadFiles() {
    WaveReader test, recorded;
    if (WaveOpen(request_.TestFile.c_str(), test) != 0)
        return Tell(MsgTestFileUnreadable);
    if (WaveOpen(request_.RecordedFile.c_str(), recorded) != 0)
        return Tell(MsgRecordedUnreadable);
    sampleRate_ = recorded.SampleRate;
    const uint32_t toneFrames = test.FrameCount;
    const uint32_t recordedFrames = recorded.FrameCount;
    // At most two recorded channels are used.
    const uint32_t channels = std::min<uint32_t>(recorded.Channels, 2);
    // A test file with a rate of 0 passes this comparison and is refused by the next check as not
    // a test file.
    if (test.SampleRate != recorded.SampleRate && test.SampleRate != 0)
        return Tell(MsgRatesDiffer, request_.RecordedFile + ": " + std::to_string(recorded.SampleRate) + " Hz\n" +
                                        request_.TestFile + ": " + std::to_string(test.SampleRate) + " Hz");
    if (test.SampleRate == 0 || toneFrames < test.SampleRate / 2)
        return Tell(MsgNotATestFile);
    WaveClose(test);
    WaveClose(recorded);
    if (const int32_t mismatch = CheckLengths(mode_, recordedFrames, toneFrames, sampleRate_))
        return Tell(mismatch);
    const double longest = std::max<double>(recordedFrames, toneFrames);
    // This sum is an upper bound for the transform Deconvolve needs, a recorded stretch with its
    // lead plus the sweep, so an oversized recording is refused before its samples are loaded.
    if (!NextPowerOfTwo(static_cast<uint64_t>(longest + toneFrames + kLeadSeconds * sampleRate_)))
        return Tell(MsgOutOfMemory);

    tone_.assign(toneFrames, 0.0f);
    recording_.assign(channels, std::vector<float>(recordedFrames, 0.0f));
    const int32_t toneRead = LoadWaveImpulse(request_.TestFile.c_str(), tone_.data(), nullptr, toneFrames, 0);
    if (toneRead <= 0)
        return Tell(toneRead == -18 ? MsgOutOfMemory : MsgTestFileUnreadable);
    tone_.resize(uint32_t(toneRead));
    const int32_t recordedRead = LoadWaveImpulse(request_.RecordedFile.c_str(), recording_[0].data(),
                                                 channels > 1 ? recording_[1].data() : nullptr, recordedFrames, 0);
    if (recordedRead <= 0)
        return Tell(recordedRead == -18 ? MsgOutOfMemory : MsgRecordedUnreadable);
    // Cutting the channels to the frames actually read keeps them equally long; later code takes
    // the length from the first one.
    for (std::vector<float>& channel : recording_)
        channel.resize(uint32_t(recordedRead));
    return 0;
}

// Moves the recorded stretch from just before the sweep to just before the
// end spike (or the recording's end) onto the tone's clock, one channel at a
// time, and deconvolves it. impulse[c][M] is the response to the sweep's
// first sample, M = the lead.
int32_t Recovery::Deconvolve(const ToneLayout& layout, const Alignment& alignment, Channels* impulse) {
    const uint32_t recordedFrames = static_cast<uint32_t>(recording_[0].size());
    // In a tone with spikes the lead is held to the part before the sweep, so the stretch does not
    // start ahead of the first spike.
    const uint32_t lead =
        std::min<uint32_t>(static_cast<uint32_t>(kLeadSeconds * sampleRate_), layout.Spikes ? layout.SweepBegin : ~0u);
    // Counted in the tone's samples. For a bare sweep starting at 0 this is -4800 at 48000 Hz, and
    // positions before the recording read as zeros.
    const int64_t from = int64_t{layout.SweepBegin} - lead;
    // The alignment solved for the tone's sample that falls on the recording's end.
    const double recordedEnd = (recordedFrames - alignment.Origin) / alignment.Step;
    // Stopping a lead ahead of the end spike keeps the spike itself from being deconvolved as if
    // it were part of the response.
    const int64_t to = layout.Spikes ? int64_t{layout.EndSpike} - lead : static_cast<int64_t>(recordedEnd);
    const uint32_t sweep = layout.SweepEnd - layout.SweepBegin;
    // Keeps the lead plus the delays for which even the sweep's last sample has its response
    // inside the stretch. With to = 440000, SweepEnd = 400000 and a lead of 4800, that is 44800
    // samples.
    const int64_t length = to - int64_t{layout.SweepEnd} + lead;
    // At least 50 ms must follow the lead. The signed arithmetic lets a recording that stops
    // before the sweep ends come out negative and fail here.
    if (length < int64_t{lead} + sampleRate_ / 20)
        return Tell(MsgRecordedTooShort);
    const uint32_t stretch = static_cast<uint32_t>(to - from);
    // A transform as long as both parts together keeps the circular convolution from wrapping one
    // end of the result onto the other.
    const uint32_t n = NextPowerOfTwo(uint64_t{stretch} + sweep);
    std::unique_ptr<FftContext, FftContextDeleter> context(n ? FftCreateContext(0, n, nullptr) : nullptr);
    if (!context)
        return Tell(MsgOutOfMemory);
    const SweepInverse inverse(context.get(), tone_.data() + layout.SweepBegin, sweep, n, sampleRate_, kTestToneLowHz,
                               kTestToneHighFraction * sampleRate_, request_.RemoveLowFreqs ? kLowCutHz : 0.0);
    const FractionalReader reader;
    std::vector<float> buffer(n);
    impulse->assign(recording_.size(), std::vector<float>());
    // With equal clocks and a whole-sample origin the samples are copied unchanged; interpolation
    // is needed only when positions fall between samples.
    const bool moved = alignment.Step != 1.0 || alignment.Origin != std::floor(alignment.Origin);
    for (size_t c = 0; c < recording_.size(); ++c) {
        // The previous channel's result still fills the buffer, and the part beyond the stretch
        // must be zero again.
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        const float* x = recording_[c].data();
        if (moved) {
            reader.Resample(x, recordedFrames, alignment.Origin, alignment.Step, from, buffer.data(), stretch);
        } else {
            for (uint32_t i = 0; i < stretch; ++i) {
                const int64_t at = static_cast<int64_t>(alignment.Origin) + from + i;
                buffer[i] = at >= 0 && at < recordedFrames ? x[at] : 0.0f;
            }
        }
        if (!Step())
            return RecoveryCancelled;
        if (!inverse.Apply(buffer.data()))
            return Tell(MsgOutOfMemory);
        (*impulse)[c].assign(buffer.begin(), buffer.begin() + length);
        if (!Step())
            return RecoveryCancelled;
    }
    return 0;
}

int32_t Recovery::Run() {
    // Names, files and the output folder are checked before anything is loaded, so that a wrong
    // destination does not surface only after the long computation.
    if (request_.RecordedFile.empty() || request_.TestFile.empty() || request_.OutputFile.empty())
        return Tell(MsgNamesMissing);
    if (!FileExists(request_.RecordedFile))
        return Tell(MsgRecordedNotFound);
    if (!FileExists(request_.TestFile))
        return Tell(MsgTestFileNotFound);
    const std::string folder = MissingFolder(request_.OutputFile.c_str());
    if (!folder.empty())
        return Tell(MsgOutputFolderMissing, folder);
    // A mode other than the two with spikes is treated as RecoveryNoSpikes.
    mode_ =
        request_.Mode == RecoveryFindSpikes || request_.Mode == RecoveryEdgeSpikes ? request_.Mode : RecoveryNoSpikes;
    if (const int32_t failed = ReadFiles())
        return failed;
    // A recording of nothing deconvolves to an all-zero impulse in every
    // mode: refused before anything is aligned or written.
    if (IsSilent(recording_))
        return Tell(MsgRecordedSilent);
    // Two steps for each channel in Deconvolve and four here: after reading, aligning, finishing
    // and writing. Stereo makes 8. Adding or removing a Step call means changing this count.
    total_ = 4 + 2 * static_cast<uint32_t>(recording_.size());
    if (!Step())
        return RecoveryCancelled;

    ToneLayout layout;
    // A bare sweep is accepted only in the mode without spikes, since the other two take their
    // timing from EndSpike.
    if (!FindToneLayout(tone_, sampleRate_, &layout) || (mode_ != RecoveryNoSpikes && !layout.Spikes))
        return Tell(MsgNotATestFile);
    Alignment alignment;
    const uint32_t recordedFrames = static_cast<uint32_t>(recording_[0].size());
    if (mode_ == RecoveryEdgeSpikes) {
        // Here the recording's first and last samples are taken as the spikes: 480481 frames
        // against an EndSpike of 480000 give a Step of 1.001.
        alignment.Step = double(recordedFrames - 1) / layout.EndSpike;
    } else if (mode_ == RecoveryFindSpikes) {
        const FractionalReader reader;
        if (AlignBySpikes(recording_, sampleRate_, layout.EndSpike, reader, report_, &alignment) == Outcome::Cancel)
            return RecoveryCancelled;
    }
    if (!Step())
        return RecoveryCancelled;

    Channels impulse;
    if (const int32_t failed = Deconvolve(layout, alignment, &impulse))
        return failed;
    // Clearing the outer vector frees the recorded samples, which are not needed after the
    // deconvolution.
    recording_.clear();
    tone_.clear();

    const uint32_t length = static_cast<uint32_t>(impulse[0].size());
    std::vector<float*> channels;
    for (std::vector<float>& channel : impulse)
        channels.push_back(channel.data());
    ImpulseRange range = FindImpulseRange(channels.data(), static_cast<uint32_t>(channels.size()), length, sampleRate_);
    // An empty range would leave nothing to write, so the whole stretch is used instead.
    if (range.End == range.Begin)
        range = {0, length};
    // From the whole deconvolved stretch, whose end is the noise the
    // decay's figures are judged against. They come with the impulse; too
    // little memory for them leaves them out.
    RoomDecay decay;
    bool decayMeasured = false;
    // This has to precede FinishImpulse, whose fade and gain rewrite the samples in place.
    try {
        decayMeasured = MeasureRoomDecay(channels.data(), static_cast<uint32_t>(channels.size()), length, range.Begin,
                                         sampleRate_, &decay);
    } catch (const std::bad_alloc&) {
        // The impulse goes out without them.
    }
    FinishImpulse(channels.data(), static_cast<uint32_t>(channels.size()), range, sampleRate_);
    // The last point at which cancelling leaves the output file untouched.
    if (!Step())
        return RecoveryCancelled;

    const uint32_t count = static_cast<uint32_t>(channels.size());
    // For mono, count - 1 is 0 and both pointers name the same channel.
    if (WriteWaveAtomically(request_.OutputFile.c_str(), channels[0] + range.Begin, channels[count - 1] + range.Begin,
                            range.End - range.Begin, sampleRate_, count) != 0)
        return Tell(MsgWriteFailed);
    // The file is already in place, so the answer no longer matters.
    Step();
    if (!decayMeasured)
        return Tell(MsgRecovered);
    report_.TellWithDetails(MsgRecovered, "Decay times of the recovered impulse:\n" + RoomDecayText(decay));
    return MsgRecovered;
}

struct MessageText {
    int32_t Id;
    const char* Text;
};

const MessageText kTexts[] = {
    {MsgRecordedTooShort,
     "The selected recorded file is much smaller than the test tone size. Make sure that you "
     "have trimmed the recorded file properly or selected the correct test tone file."},
    {MsgOutOfMemory,
     "Insufficient memory. Try closing other applications. Make sure virtual memory is enabled and "
     "that you have sufficient swapfile disk space."},
    {MsgWriteFailed,
     "An error occured while writing the output file. Please verify your available free disk space "
     "and write privileges."},
    {MsgNotATestFile, "The selected file is not a valid test file."},
    {MsgSecondSpikeLow, "The level of the second spike is low.\n\nDo you wish to use it as a timing spike?"},
    {MsgEndSpikeMissing, "The end spike was not found."},
    {MsgSpikesMisaligned,
     "The left and right spikes found are misaligned.\n\nDo you still want to use the timing spikes?"},
    {MsgFirstSpikeLow, "The level of the first spike is low.\n\nDo you wish to use it as a timing spike?"},
    {MsgRecovered, "The recovered impulse was successfully output to the destination file."},
    {MsgTestFileUnreadable, "An error occured reading the test file."},
    {MsgRecordedUnreadable, "An error occured reading the recorded file."},
    {MsgRecordedSilent,
     "The selected recorded file is silent: every sample is zero, so there is no impulse to "
     "recover. Make sure that the test tone was recorded from the right input and at a usable "
     "level."},
    {MsgRecordedTooLong,
     "The selected recorded file is much larger than the test tone size. Make sure that you "
     "have trimmed the recorded file properly or selected the correct test tone file."},
    {MsgNamesMissing,
     "Before recovering an impulse, you must first specify a recorded file, test file, and impulse "
     "output file."},
    {MsgRecordedNotFound, "The specified recorded file could not be found."},
    {MsgTestFileNotFound, "The specified test file could not be found."},
    {MsgRatesDiffer,
     "The recorded file and the test file have different sample rates. Record at the rate the test "
     "tone was written at, or write the test tone at the recording's rate."},
    {MsgOutputFolderMissing, "The folder of the impulse output file does not exist."},
};

}  // namespace

int32_t RecoverImpulse(const RecoveryRequest& request, RecoveryReport& report) {
    try {
        Recovery recovery(request, report);
        return recovery.Run();
    } catch (const std::bad_alloc&) {
        // Unwinding has already destroyed the Recovery object and its buffers, so their memory is
        // free again when the message is told.
        report.Tell(MsgOutOfMemory);
        return MsgOutOfMemory;
    }
}

const char* RecoveryMessageText(int32_t message) {
    // An id without an entry gives an empty string, not null.
    for (const MessageText& text : kTexts)
        if (text.Id == message)
            return text.Text;
    return "";
}
