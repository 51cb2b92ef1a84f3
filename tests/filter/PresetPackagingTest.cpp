// Packaging an impulse into the preset, and presets moving packaged impulses
// between filter objects, proved by what the engine streams.
#include "engine/ConvoEngine.h"
#include "filter/PackagedImpulse.h"
#include "filter/PresetStream.h"
#include "soundfile/ImpulseFile.h"
#include "soundfile/WaveReader.h"
#include "tests/filter/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;

// An engine holding the defaults, with its packaged file in `folder`.
class TestEngine {
public:
    explicit TestEngine(const std::string& folder) {
        engine.SetParams(&BuiltInPresets[0].Params);
        engine.SetModuleFolder(folder);
    }
    std::string Packaged() const { return engine.PackagedImpulsePath(); }
    ConvoParams Params() {
        ConvoParams p;
        engine.GetParams(&p);
        return p;
    }

    NoOuter outer;
    ConvoEngine engine{&outer};
};

// A stereo 16-bit impulse of decaying noise with whole sample values.
std::string WriteImpulse(const std::string& path, uint32_t frames, uint32_t seed) {
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    uint32_t state = seed;
    for (uint32_t i = 0; i < frames; ++i) {
        const float decay = std::exp(-4.0f * float(i) / float(frames));
        state = state * 1664525u + 1013904223u;
        left[i] = std::round(float(int32_t(state >> 16) - 32768) * 0.6f * decay);
        state = state * 1664525u + 1013904223u;
        right[i] = std::round(float(int32_t(state >> 16) - 32768) * 0.6f * decay);
    }
    EXPECT_EQ(WaveWrite16(path.c_str(), left.data(), right.data(), frames, kRate, 2), 0);
    return path;
}

// The output of one start of streaming: a stereo float signal, then the drain.
std::vector<float> Render(ConvoEngine& engine) {
    static const std::vector<float> input = [] {
        std::vector<float> x(2 * 8000);
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = float(std::sin(0.013 * double(i)) * ((i / 700) % 2 == 0 ? 0.8 : 0.1));
        }
        return x;
    }();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = 2;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 32;
    format.nBlockAlign = 8;
    format.nAvgBytesPerSec = 8 * kRate;
    EXPECT_EQ(engine.StartEngine(&format, &format), S_OK);

    std::vector<float> out;
    std::vector<float> room(2 * 4096);
    size_t position = 0;
    for (int32_t mode = ProcessContinuous;;) {
        uint32_t inFrames = static_cast<uint32_t>(std::min<size_t>(1024, (input.size() - position) / 2));
        uint32_t outFrames = 4096;
        const HRESULT hr = engine.ProcessBlock(mode, mode == ProcessDrain ? nullptr : input.data() + position,
                                               &inFrames, room.data(), &outFrames);
        out.insert(out.end(), room.begin(), room.begin() + 2 * outFrames);
        position += 2 * size_t(inFrames);
        if (FAILED(hr) || (mode == ProcessDrain && hr == S_FALSE)) {
            EXPECT_EQ(hr, S_FALSE);
            break;
        }
        if (position == input.size()) {
            mode = ProcessDrain;
        }
    }
    int32_t status = 0;
    engine.GetStatus(&status);
    EXPECT_EQ(status, StatusProcessing);
    engine.StopEngine();
    return out;
}

std::vector<uint8_t> SavePreset(TestEngine& object) {
    MemoryStream stream;
    EXPECT_EQ(PresetSave(object.engine, object.Packaged(), stream, true), S_OK);
    return stream.bytes;
}

void LoadPreset(TestEngine& object, const std::vector<uint8_t>& preset) {
    MemoryStream stream(preset);
    EXPECT_EQ(PresetLoad(object.engine, object.Packaged(), stream), S_OK);
}

class PresetPackagingTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    ScratchFolder impulses;
};

TEST_F(PresetPackagingTest, PackagingSwitchesTheRecordToTheObjectsOwnFile) {
    const std::string wave = WriteImpulse(impulses.File("room.wav"), 3000, 11);
    TestEngine object(folder.Path());
    object.engine.SetImpulseFile(wave.c_str());
    object.engine.SetDirty(0);

    ASSERT_EQ(PackageRecordImpulse(object.engine, object.Packaged()), 0);
    const ConvoParams record = object.Params();
    EXPECT_STREQ(record.ImpulseFile, PackagedImpulseName);
    EXPECT_EQ(record.ImpulsePackaged, 1);
    EXPECT_EQ(object.engine.Dirty(), 1);
    EXPECT_EQ(GetImpulseFileKind(object.Packaged().c_str()), ImpulseFileKind::ImpulseFile);

    std::vector<float> wantLeft(3000), wantRight(3000), gotLeft(3000), gotRight(3000);
    ASSERT_EQ(LoadWaveImpulse(wave.c_str(), wantLeft.data(), wantRight.data(), 3000, 0), 3000);
    ASSERT_EQ(LoadImpulse(object.Packaged().c_str(), gotLeft.data(), gotRight.data(), 3000, 0), 3000);
    EXPECT_EQ(gotLeft, wantLeft);
    EXPECT_EQ(gotRight, wantRight);
}

TEST_F(PresetPackagingTest, PackagingThatCannotHappenChangesNothing) {
    const std::string wave = WriteImpulse(impulses.File("room.wav"), 500, 3);
    const std::string text = impulses.File("notes.txt");
    WriteWholeFile(text, PatternBytes(200, 4));
    struct Case {
        const char* name;
        const char* impulseFile;
        int32_t packaged;
        int expected;
    } const cases[] = {
        {"already packaged", wave.c_str(), 1, 0},
        {"no impulse chosen", "", 0, -2},
        {"not a WAVE file", text.c_str(), 0, -1},
        {"missing file", "nowhere.wav", 0, -1},
    };
    for (const Case& c : cases) {
        TestEngine object(folder.Path());
        object.engine.SetImpulseFile(c.impulseFile);
        object.engine.SetImpulsePackaged(c.packaged);
        const ConvoParams before = object.Params();
        const int result = PackageRecordImpulse(object.engine, object.Packaged());
        if (c.expected < 0) {
            EXPECT_LT(result, 0) << c.name;
        } else {
            EXPECT_EQ(result, c.expected) << c.name;
        }
        EXPECT_TRUE(SameRecord(object.Params(), before)) << c.name;
        EXPECT_TRUE(std::filesystem::exists(object.Packaged())) << c.name;
        EXPECT_TRUE(ReadWholeFile(object.Packaged()).empty()) << c.name;
    }
}

// Two objects packaged with different impulses exchange their presets, and
// each streams what the other's impulse gave; destroying either object
// leaves the other's impulse in place.
TEST_F(PresetPackagingTest, ObjectsKeepTheirPackagedImpulsesApart) {
    const std::string waveA = WriteImpulse(impulses.File("a.wav"), 2500, 21);
    const std::string waveB = WriteImpulse(impulses.File("b.wav"), 1800, 22);
    std::vector<float> wantA, wantB;
    {
        TestEngine plain(folder.Path());
        plain.engine.SetImpulseFile(waveA.c_str());
        wantA = Render(plain.engine);
        plain.engine.SetImpulseFile(waveB.c_str());
        wantB = Render(plain.engine);
    }
    ASSERT_NE(wantA, wantB);

    for (bool firstGoesFirst : {true, false}) {
        auto a = std::make_unique<TestEngine>(folder.Path());
        auto b = std::make_unique<TestEngine>(folder.Path());
        ASSERT_NE(a->Packaged(), b->Packaged());
        a->engine.SetImpulseFile(waveA.c_str());
        b->engine.SetImpulseFile(waveB.c_str());
        ASSERT_EQ(PackageRecordImpulse(a->engine, a->Packaged()), 0);
        ASSERT_EQ(PackageRecordImpulse(b->engine, b->Packaged()), 0);
        EXPECT_EQ(Render(a->engine), wantA);
        EXPECT_EQ(Render(b->engine), wantB);

        const std::vector<uint8_t> presetA = SavePreset(*a);
        const std::vector<uint8_t> presetB = SavePreset(*b);
        LoadPreset(*a, presetB);
        LoadPreset(*b, presetA);
        EXPECT_EQ(Render(a->engine), wantB);
        EXPECT_EQ(Render(b->engine), wantA);

        // A new object that never packaged anything gets the impulse from the preset alone.
        TestEngine fresh(folder.Path());
        LoadPreset(fresh, presetA);
        EXPECT_EQ(Render(fresh.engine), wantA);

        std::unique_ptr<TestEngine>& gone = firstGoesFirst ? a : b;
        std::unique_ptr<TestEngine>& kept = firstGoesFirst ? b : a;
        const std::string gonePath = gone->Packaged();
        const std::vector<float>& keptWants = firstGoesFirst ? wantA : wantB;
        gone.reset();
        EXPECT_FALSE(std::filesystem::exists(gonePath));
        EXPECT_EQ(Render(kept->engine), keptWants);
        EXPECT_EQ(Render(fresh.engine), wantA);
    }
}

} // namespace
