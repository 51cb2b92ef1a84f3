// Packaging an impulse into the preset, and presets moving packaged impulses
// between filter objects, proved by what the engine streams.
#include "engine/ConvoEngine.h"
#include "filter/PackagedImpulse.h"
#include "filter/PresetStream.h"
#include "soundfile/ImpulseFile.h"
#include "soundfile/WaveReader.h"
#include "tests/filter/PresetRenderSupport.h"
#include "tests/filter/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// An engine holding the defaults, with its packaged file in `folder`.
class TestEngine {
public:
    // Sets the built-in record first, so a test starts from known parameters. The folder is only
    // handed over here; no file appears in it until an impulse is packaged or a packaged preset is
    // loaded.
    explicit TestEngine(const std::string& folder) {
        engine.SetParams(&kBuiltInPresets[0].Params);
        engine.SetModuleFolder(folder);
    }
    std::string Packaged() const { return engine.PackagedImpulsePath(); }
    ConvoParams Params() {
        ConvoParams p;
        engine.GetParams(&p);
        return p;
    }

    // Declared before the engine because the engine is built with its address; members are
    // destroyed in reverse, so the owner also outlives the engine.
    StandaloneOwner outer;
    ConvoEngine engine{&outer};
};

// Saves through a memory stream and hands back the bytes, so a preset can outlive the object that
// wrote it. A failed save is reported by EXPECT, and whatever was written is still returned.
std::vector<uint8_t> SavePreset(TestEngine& object) {
    MemoryStream stream;
    EXPECT_EQ(PresetSave(object.engine, object.Packaged(), stream, true), S_OK);
    return stream.bytes;
}

// Loading takes the packaged file object itself, not just its path as saving does, because a
// packaged preset may have to create the file.
void LoadPreset(TestEngine& object, const std::vector<uint8_t>& preset) {
    MemoryStream stream(preset);
    EXPECT_EQ(PresetLoad(object.engine, object.engine.PackagedImpulse(), stream), S_OK);
}

// Two folders keep the source waves apart from the packaged files, so counting the files in
// folder_ counts only the latter.
class PresetPackagingTest : public ::testing::Test {
protected:
    ScratchFolder folder_;
    ScratchFolder impulses_;
};

size_t FilesIn(const std::string& folder) {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST_F(PresetPackagingTest, AnObjectMakesItsPackagedFileOnlyWhenOneIsNeeded) {
    const std::string wave = WriteStereoImpulse(impulses_.File("room.wav"), 3000, 11);
    auto object = std::make_unique<TestEngine>(folder_.Path());
    EXPECT_EQ(FilesIn(folder_.Path()), 0u);
    LoadPreset(*object, SavePreset(*object));
    EXPECT_EQ(FilesIn(folder_.Path()), 0u) << "an unpackaged preset needs no file";
    object->engine.SetImpulseFile(wave.c_str());
    ASSERT_EQ(PackageRecordImpulse(object->engine, object->engine.PackagedImpulse()), 0);
    EXPECT_EQ(FilesIn(folder_.Path()), 1u);
    const std::vector<uint8_t> packaged = SavePreset(*object);
    // The new object is built before the assignment destroys the old one, so the count of 0 needs
    // both the old file deleted and the new object not having made one.
    object = std::make_unique<TestEngine>(folder_.Path());
    EXPECT_EQ(FilesIn(folder_.Path()), 0u) << "the first object's file went with it";
    LoadPreset(*object, packaged);
    EXPECT_EQ(FilesIn(folder_.Path()), 1u) << "a packaged preset brings its file";
    object.reset();
    EXPECT_EQ(FilesIn(folder_.Path()), 0u);
}

TEST_F(PresetPackagingTest, PackagingSwitchesTheRecordToTheObjectsOwnFile) {
    const std::string wave = WriteStereoImpulse(impulses_.File("room.wav"), 3000, 11);
    TestEngine object(folder_.Path());
    object.engine.SetImpulseFile(wave.c_str());
    // Clears the dirty flag after the file is chosen, so the 1 read below comes from packaging.
    object.engine.SetDirty(0);

    ASSERT_EQ(PackageRecordImpulse(object.engine, object.engine.PackagedImpulse()), 0);
    const ConvoParams record = object.Params();
    EXPECT_STREQ(record.ImpulseFile, kPackagedImpulseName);
    EXPECT_EQ(record.ImpulsePackaged, 1);
    EXPECT_EQ(object.engine.Dirty(), 1);
    // The packaged copy is no longer a WAVE file, hence LoadImpulse for it below and
    // LoadWaveImpulse for the source; the samples must still match exactly.
    EXPECT_EQ(GetImpulseFileKind(object.Packaged().c_str()), ImpulseFileKind::ImpulseFile);

    std::vector<float> wantLeft(3000), wantRight(3000), gotLeft(3000), gotRight(3000);
    ASSERT_EQ(LoadWaveImpulse(wave.c_str(), wantLeft.data(), wantRight.data(), 3000, 0), 3000);
    ASSERT_EQ(LoadImpulse(object.Packaged().c_str(), gotLeft.data(), gotRight.data(), 3000, 0), 3000);
    EXPECT_EQ(gotLeft, wantLeft);
    EXPECT_EQ(gotRight, wantRight);
}

TEST_F(PresetPackagingTest, PackagingThatCannotHappenChangesNothing) {
    const std::string wave = WriteStereoImpulse(impulses_.File("room.wav"), 500, 3);
    const std::string text = impulses_.File("notes.txt");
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
    // A fresh object for each case keeps one case's record out of the next.
    for (const Case& c : cases) {
        TestEngine object(folder_.Path());
        object.engine.SetImpulseFile(c.impulseFile);
        object.engine.SetImpulsePackaged(c.packaged);
        const ConvoParams before = object.Params();
        const int result = PackageRecordImpulse(object.engine, object.engine.PackagedImpulse());
        // For the failures only the sign is checked, so -2 and -1 both just require a negative
        // result; the already packaged case must give exactly 0.
        if (c.expected < 0) {
            EXPECT_LT(result, 0) << c.name;
        } else {
            EXPECT_EQ(result, c.expected) << c.name;
        }
        // The success case is held to this as well: a record already marked packaged returns 0
        // without making a file.
        EXPECT_TRUE(SameRecord(object.Params(), before)) << c.name;
        EXPECT_EQ(FilesIn(folder_.Path()), 0u) << c.name << ": nothing is left behind";
    }
}

// Two objects packaged with different impulses exchange their presets, and
// each streams what the other's impulse gave; destroying either object
// leaves the other's impulse in place.
TEST_F(PresetPackagingTest, ObjectsKeepTheirPackagedImpulsesApart) {
    const std::string waveA = WriteStereoImpulse(impulses_.File("a.wav"), 2500, 21);
    const std::string waveB = WriteStereoImpulse(impulses_.File("b.wav"), 1800, 22);
    std::vector<float> wantA, wantB;
    {
        // The references come from the plain wave files, before any packaging; the scope ends this
        // engine before the objects under test exist.
        TestEngine plain(folder_.Path());
        plain.engine.SetImpulseFile(waveA.c_str());
        wantA = Render(plain.engine);
        plain.engine.SetImpulseFile(waveB.c_str());
        wantB = Render(plain.engine);
    }
    // If both impulses rendered alike, a mix-up of the two could not be seen.
    ASSERT_NE(wantA, wantB);

    for (bool firstGoesFirst : {true, false}) {
        auto a = std::make_unique<TestEngine>(folder_.Path());
        auto b = std::make_unique<TestEngine>(folder_.Path());
        a->engine.SetImpulseFile(waveA.c_str());
        b->engine.SetImpulseFile(waveB.c_str());
        ASSERT_EQ(PackageRecordImpulse(a->engine, a->engine.PackagedImpulse()), 0);
        ASSERT_EQ(PackageRecordImpulse(b->engine, b->engine.PackagedImpulse()), 0);
        ASSERT_NE(a->Packaged(), b->Packaged());
        EXPECT_EQ(Render(a->engine), wantA);
        EXPECT_EQ(Render(b->engine), wantB);

        // Both presets are taken before either load, since loading B's preset into a replaces the
        // impulse that a would save.
        const std::vector<uint8_t> presetA = SavePreset(*a);
        const std::vector<uint8_t> presetB = SavePreset(*b);
        LoadPreset(*a, presetB);
        LoadPreset(*b, presetA);
        EXPECT_EQ(Render(a->engine), wantB);
        EXPECT_EQ(Render(b->engine), wantA);

        // A new object that never packaged anything gets the impulse from the preset alone.
        TestEngine fresh(folder_.Path());
        LoadPreset(fresh, presetA);
        EXPECT_EQ(Render(fresh.engine), wantA);

        std::unique_ptr<TestEngine>& gone = firstGoesFirst ? a : b;
        std::unique_ptr<TestEngine>& kept = firstGoesFirst ? b : a;
        const std::string gonePath = gone->Packaged();
        // The survivor holds the other object's impulse since the exchange: when a goes first, b
        // is kept and must still give wantA.
        const std::vector<float>& keptWants = firstGoesFirst ? wantA : wantB;
        gone.reset();
        EXPECT_FALSE(std::filesystem::exists(gonePath));
        EXPECT_EQ(Render(kept->engine), keptWants);
        EXPECT_EQ(Render(fresh.engine), wantA);
    }
}

}  // namespace
