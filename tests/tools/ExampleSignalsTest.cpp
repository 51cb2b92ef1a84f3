/*
 * Checks the two generated example sounds, a plucked melody and a synthetic hall impulse, by
 * measuring their samples, then checks the files made from them. LevelDb gives the level of one
 * channel over a time window and Peak the largest sample, so the tests describe loudness, stereo
 * placement and decay with no stored reference audio. The last test writes both sounds to a
 * scratch folder and reads them back sample for sample.
 */
#include "tools/ExampleSignals.h"

#include "tools/RenderWave.h"

#include "tests/soundfile/WaveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// RMS of one channel over [from, to) seconds, in dB of full scale.
double LevelDb(const ExampleSound& s, int channel, double from, double to) {
    // Times become frame numbers, rounded down. The window must hold at least one frame and lie
    // inside the sound, since the sum is divided by its length and the index is not checked.
    const auto a = static_cast<size_t>(from * s.SampleRate), b = static_cast<size_t>(to * s.SampleRate);
    double sum = 0;
    for (size_t i = a; i < b; ++i) {
        const double v = s.Samples[i * s.Channels + channel] / 32768.0;
        sum += v * v;
    }
    // Ten times the log of the mean square equals twenty times the log of the RMS. The tiny addend
    // makes silence -300 dB instead of minus infinity.
    return 10 * std::log10(sum / (b - a) + 1e-30);
}

// Samples are widened to int before abs, so -32768 gives 32768. An empty sound gives 0.
int Peak(const ExampleSound& s) {
    int peak = 0;
    for (int16_t v : s.Samples)
        peak = std::max(peak, std::abs(int(v)));
    return peak;
}

}  // namespace

TEST(ExampleSignals, MelodyIsAStereoPerformance) {
    const ExampleSound melody = PluckedMelody();
    EXPECT_EQ(melody.SampleRate, 44100u);
    EXPECT_EQ(melody.Channels, 2);
    // Four bars of 2 s and 1.5 s for the strings to ring out, 418950 frames.
    EXPECT_EQ(melody.Frames(), 9.5 * 44100);
    EXPECT_NEAR(Peak(melody), 0.7 * 32767, 1);

    // Every bar sounds, in both ears, and the arpeggios move across the field.
    for (int bar = 0; bar < 4; ++bar) {
        EXPECT_GT(LevelDb(melody, 0, bar * 2.0, bar * 2.0 + 2), -30) << bar;
        EXPECT_GT(LevelDb(melody, 1, bar * 2.0, bar * 2.0 + 2), -30) << bar;
    }
    EXPECT_GT(LevelDb(melody, 0, 0.0, 0.2) - LevelDb(melody, 1, 0.0, 0.2), 0.0);      // first notes left
    EXPECT_GT(LevelDb(melody, 1, 1.75, 1.95) - LevelDb(melody, 0, 1.75, 1.95), 0.0);  // last of the bar right
    EXPECT_LT(LevelDb(melody, 0, 9.4, 9.5), -50);                                     // the strings have rung out
}

TEST(ExampleSignals, HallDecaysAndIsDecorrelated) {
    const ExampleSound hall = SyntheticHall();
    EXPECT_EQ(hall.Frames(), 2u * 44100);
    EXPECT_EQ(hall.Channels, 2);
    EXPECT_NEAR(Peak(hall), 0.9 * 32767, 1);
    EXPECT_GT(std::abs(int(hall.Samples[0])), 0.5 * 32767);  // the direct sound leads

    for (int channel = 0; channel < 2; ++channel) {
        // At 60 dB over 2 s the level falls 30 dB a second, so windows 0.8 s and 0.9 s apart
        // should differ by about 24 and 27 dB. The limit of 15 leaves room for the noise.
        const double early = LevelDb(hall, channel, 0.1, 0.2), middle = LevelDb(hall, channel, 0.9, 1.0),
                     late = LevelDb(hall, channel, 1.8, 1.9);
        EXPECT_GT(early - middle, 15) << channel;  // about -60 dB over 2 s
        EXPECT_GT(middle - late, 15) << channel;
    }
    // The last frame is zero in both channels, so the impulse ends without a jump.
    EXPECT_EQ(hall.Samples[hall.Samples.size() - 2], 0);
    EXPECT_EQ(hall.Samples.back(), 0);

    double lr = 0, ll = 0, rr = 0;
    // Starts 0.1 s in, past the direct sound, which would otherwise dominate the sums. The result
    // is the normalized correlation: 1 for equal channels, near 0 for unrelated ones.
    for (size_t i = 4410; i < hall.Frames(); ++i) {
        const double l = hall.Samples[2 * i], r = hall.Samples[2 * i + 1];
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.1);
}

TEST(ExampleSignals, FilesHoldTheSounds) {
    const wavefixtures::ScratchDir scratch;
    // An empty name gives the folder with its trailing separator, which the plain joins with file
    // names below rely on.
    const std::string folder = scratch.Path("");
    std::string message;
    ASSERT_TRUE(WriteExampleFiles(folder, &message)) << message;
    // The sounds are generated afresh here, so the generators must return the same samples on each
    // call.
    for (const auto& [name, sound] :
         {std::pair{kExampleDryName, PluckedMelody()}, std::pair{kExampleImpulseName, SyntheticHall()}}) {
        RenderWaveReader reader;
        ASSERT_TRUE(reader.Open((folder + name).c_str(), &message)) << message;
        EXPECT_EQ(DescribeFormat(reader.Format()), "16-bit PCM, stereo, 44100 Hz");
        std::vector<int16_t> samples(sound.Samples.size());
        // Asks for one frame more than the sound has: getting exactly Frames() back shows that the
        // file ends there.
        EXPECT_EQ(reader.Read(samples.data(), sound.Frames() + 1), sound.Frames());
        EXPECT_EQ(samples, sound.Samples);
    }
    EXPECT_FALSE(WriteExampleFiles(folder + "no-such-folder", &message));
}
