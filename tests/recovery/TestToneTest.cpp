/*
 * Renders test tones with WriteTestTone into a scratch folder and measures what lands in the file.
 * The parameterised test reads the header fields through WaveReader, then judges the samples from
 * ReadChannel by their position, peak, pitch and spectrum, with the expected layout worked out
 * from the rate, sweep length and channel count of the case. A second test passes arguments that
 * must be refused.
 */
#include "recovery/TestTone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "soundfile/WaveReader.h"
#include "tests/recovery/RecoveryFixtures.h"
#include "tests/soundfile/WaveFixtures.h"

using namespace recoveryfixtures;

namespace {

// Seconds is the length of the sweep alone, without the silences or the spikes.
struct ToneCase {
    uint32_t Rate;
    double Seconds;
    uint32_t Channels;
};

class TestToneFile : public ::testing::TestWithParam<ToneCase> {};

// Spike, 2 s of silence, the sweep, 2 s of silence, spike; 16-bit, the
// channels identical.
TEST_P(TestToneFile, HoldsSpikesAroundTheSweep) {
    const ToneCase& c = GetParam();
    wavefixtures::ScratchDir dir;
    const std::string path = dir.Path("tone.wav");
    ASSERT_EQ(WriteTestTone(path.c_str(), c.Rate, c.Seconds, c.Channels), 0);
    WaveReader reader;
    ASSERT_EQ(WaveOpen(path.c_str(), reader), 0);
    EXPECT_EQ(reader.SampleRate, c.Rate);
    EXPECT_EQ(reader.Channels, c.Channels);
    EXPECT_EQ(reader.BytesPerSample, 2u);
    const size_t gap = 2 * c.Rate, sweep = size_t(c.Seconds * c.Rate);
    // The opening spike is frame 0 and the sweep is due at frame gap, so just the closing spike
    // adds a frame: 88200 * 2 + 88200 + 1 = 264601 at 44100 Hz and 2 s.
    EXPECT_EQ(reader.FrameCount, 2 * gap + sweep + 1);
    WaveClose(reader);

    const Signal left = ReadChannel(path, 0);
    if (c.Channels == 2) {
        EXPECT_EQ(ReadChannel(path, 1), left);
    }
    EXPECT_EQ(left.front(), 32767);
    EXPECT_EQ(left.back(), 32767);
    // Both scans start one frame inside the spikes, whose full-scale samples would stop them at
    // once.
    size_t first = 1, last = left.size() - 2;
    while (left[first] == 0)
        ++first;
    while (left[last] == 0)
        --last;
    EXPECT_NEAR(double(first), double(gap), 0.002 * c.Rate);
    EXPECT_NEAR(double(last), double(gap + sweep), 0.002 * c.Rate);
    double peak = 0;
    for (size_t i = first; i <= last; ++i)
        peak = std::max(peak, std::fabs(left[i]));
    EXPECT_NEAR(peak, 16384, 2);

    // Exponential: halfway through, the sweep passes the geometric mean of
    // its ends, sqrt(20 * 0.45 * rate); counted from zero crossings over 20 ms.
    const size_t middle = gap + sweep / 2, half = c.Rate / 100;
    int crossings = 0;
    for (size_t i = middle - half; i < middle + half; ++i)
        crossings += (left[i] < 0) != (left[i + 1] < 0);
    EXPECT_NEAR(crossings / 2.0 / 0.02, std::sqrt(20 * 0.45 * c.Rate), 0.05 * std::sqrt(20 * 0.45 * c.Rate));

    // Nearly all its energy lies within 20 Hz .. 0.45 of the rate.
    const Signal sweepOnly = Slice(left, int64_t(gap), int64_t(gap + sweep));
    const size_t n = PowerOfTwoAtLeast(sweepOnly.size());
    const Spectrum s = Transform(sweepOnly, n);
    double inside = 0, outside = 0;
    // The spectrum of real samples is mirrored above n / 2, so the lower half is enough for a
    // ratio of energies.
    for (size_t k = 0; k <= n / 2; ++k) {
        const double f = double(k) * c.Rate / n, e = std::norm(s[k]);
        (f >= 18 && f <= 0.455 * c.Rate ? inside : outside) += e;
    }
    EXPECT_LT(outside / inside, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Formats, TestToneFile, ::testing::Values(ToneCase{44100, 2.0, 1}, ToneCase{48000, 1.5, 2}));

TEST(TestTone, RefusesWhatItCannotWriteAndKeepsAnEarlierFile) {
    wavefixtures::ScratchDir dir;
    const std::string path = dir.Write("tone.wav", {'o', 'l', 'd'});
    EXPECT_EQ(WriteTestTone(path.c_str(), 44100, 1.0, 3), -1);
    EXPECT_EQ(WriteTestTone(path.c_str(), 44100, 0.5, 1), -1);
    EXPECT_EQ(WriteTestTone(path.c_str(), 0, 1.0, 1), -1);
    EXPECT_EQ(WriteTestTone(dir.Path("missing/tone.wav").c_str(), 44100, 1.0, 1), -1);
    // The first three refusals named this path, so its old bytes must have survived them.
    EXPECT_EQ(wavefixtures::ReadAll(path), (wavefixtures::Bytes{'o', 'l', 'd'}));
}

}  // namespace
