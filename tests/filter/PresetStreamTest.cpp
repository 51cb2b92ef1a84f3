/*
 * Checks how presets pass between a control object and a byte stream: what is written, what a load
 * accepts, and what remains after a failure. Records go out through PresetSave or are laid out by
 * hand with PresetBytes, then come back through PresetLoad and are compared byte for byte with the
 * expected record. The stream can stop or fail after a chosen number of bytes, which lets tests
 * break a transfer inside the header, the record or the impulse behind it. Each test gets a new
 * fixture, so control, folder and packaged file carry nothing over.
 */
#include "filter/PackagedImpulse.h"
#include "controls/CtlLibMetrics.h"
#include "filter/PresetStream.h"
#include "tests/filter/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A record unlike the defaults in every kind of field.
ConvoParams VariedRecord() {
    // Starting from the defaults keeps the fields not set here valid. The values below also lie
    // within the setters' ranges, since a clamped one would break the tests that expect this
    // record back unchanged.
    ConvoParams p = kBuiltInPresets[0].Params;
    p.DryLevel = -120;
    p.WetLevel = 35;
    p.ResponseWidth = 80;
    p.ApplyEnvelope = 1;
    p.DecayLimit = 333;
    p.ResponseDelay = -250;
    p.HighShelfGain = 45;
    p.Quality = 5;
    std::strcpy(p.ImpulseFile, "C:\\Impulses\\Hall.wav");
    std::strcpy(p.TestFile, "C:\\Tones\\sweep.wav");
    // Point 0 keeps its default; with the two set below it makes up the count of 3.
    p.EnvelopePointCount = 3;
    p.EnvelopePoints[1] = {400, 60};
    p.EnvelopePoints[2] = {1000, 0};
    return p;
}

// Sets both the flag and the reserved file name, as a control has them while its impulse lives in
// the packaged file.
ConvoParams PackagedRecord() {
    ConvoParams p = VariedRecord();
    p.ImpulsePackaged = 1;
    std::strcpy(p.ImpulseFile, kPackagedImpulseName);
    return p;
}

class PresetStreamTest : public ::testing::Test {
protected:
    // Placing the file only settles where it goes; tests that need content write it themselves
    // through Path().
    PresetStreamTest() { packaged_.Place(folder_.Path()); }

    // Declared before packaged_ so that it exists when the file is placed and is removed only
    // after that object is gone.
    ScratchFolder folder_;
    PackagedImpulseFile packaged_;
    TestControl target_;
};

TEST_F(PresetStreamTest, PlainPresetRoundTripsByteForByte) {
    const ConvoParams varied = VariedRecord();
    target_.control.SetParams(&varied);
    MemoryStream saved;
    ASSERT_EQ(PresetSave(target_.control, packaged_.Path(), saved, true), S_OK);
    ASSERT_EQ(saved.bytes.size(), kPresetBaseSize);
    // The stream starts with the total size in bytes 0 to 3 and the format id in bytes 4 to 19;
    // the record follows at 20.
    EXPECT_EQ(StoredU32(saved.bytes, 0), kPresetBaseSize);
    EXPECT_EQ(std::memcmp(saved.bytes.data() + 4, &IID_IConvoControl, 16), 0);

    TestControl fresh;
    // A new stream over the same bytes is needed, as the position of the saved one stands at its
    // end after writing.
    MemoryStream reading(saved.bytes);
    ASSERT_EQ(PresetLoad(fresh.control, packaged_, reading), S_OK);
    const ConvoParams loaded = fresh.Params();
    EXPECT_TRUE(SameRecord(loaded, VariedRecord()));

    MemoryStream again;
    ASSERT_EQ(PresetSave(fresh.control, packaged_.Path(), again, true), S_OK);
    EXPECT_EQ(again.bytes, saved.bytes);
}

TEST_F(PresetStreamTest, ForeignOrShortHeaderIsRefusedAndChangesNothing) {
    GUID foreign = IID_IConvoControl;
    // Flips a single bit in the last byte of the id, so a comparison that stops early would accept
    // it.
    foreign.Data4[7] ^= 1;
    struct Case {
        const char* name;
        uint32_t totalSize;
        GUID formatId;
    } const cases[] = {
        {"FormatId off by one byte", kPresetBaseSize, foreign},
        {"TotalSize 1255", kPresetBaseSize - 1, IID_IConvoControl},
        {"TotalSize 0", 0, IID_IConvoControl},
    };
    // Cleared first, so that a refused load that marks the control as changed would show.
    target_.control.SetDirty(0);
    const ConvoParams before = target_.Params();
    for (const Case& c : cases) {
        // The stream carries a full record that differs from the control's values whatever
        // TotalSize says, so any part applied before the refusal is noticed.
        MemoryStream stream(PresetBytes(c.totalSize, c.formatId, VariedRecord()));
        EXPECT_EQ(PresetLoad(target_.control, packaged_, stream), E_FAIL) << c.name;
        EXPECT_TRUE(SameRecord(target_.Params(), before)) << c.name;
        EXPECT_EQ(target_.control.Dirty(), 0) << c.name;
    }
}

// Every way a stream can end before the record is complete: cut short or
// failing, inside the header or inside the record.
TEST_F(PresetStreamTest, IncompleteRecordLeavesEveryParameterAsItWas) {
    const std::vector<uint8_t> preset = PresetBytes(kPresetBaseSize, IID_IConvoControl, VariedRecord());
    const ConvoParams before = target_.Params();
    // The limits fall before the first byte, inside the format id, right after the 20-byte header,
    // one byte into the record, in its middle and one byte short of its end.
    for (size_t limit : {size_t{0}, size_t{7}, size_t{20}, size_t{21}, size_t{600}, size_t{kPresetBaseSize - 1}}) {
        for (HRESULT fault : {S_OK, kStreamFault}) {
            MemoryStream stream(preset);
            stream.limit = limit;
            stream.fault = fault;
            const HRESULT hr = PresetLoad(target_.control, packaged_, stream);
            // A stream that merely runs out gives E_FAIL, while a stream's own error code has to
            // come through unchanged.
            EXPECT_EQ(hr, fault == S_OK ? E_FAIL : kStreamFault) << "after " << limit << " bytes";
            EXPECT_TRUE(SameRecord(target_.Params(), before)) << "after " << limit << " bytes";
        }
    }
}

TEST_F(PresetStreamTest, LoadedPathsAreTerminatedInsideTheirFields) {
    ConvoParams unterminated = VariedRecord();
    // Fills the whole field, leaving no terminator; the load has to put one in the last byte.
    std::memset(unterminated.ImpulseFile, 'I', kConvoPathBytes);
    std::memset(unterminated.TestFile, 'T', kConvoPathBytes);
    std::memset(unterminated.RecordedFile, 'R', kConvoPathBytes);
    std::memset(unterminated.ImpulseOutputFile, 'O', kConvoPathBytes);
    MemoryStream stream(PresetBytes(kPresetBaseSize, IID_IConvoControl, unterminated));
    ASSERT_EQ(PresetLoad(target_.control, packaged_, stream), S_OK);

    const ConvoParams loaded = target_.Params();
    for (const char* field : {loaded.ImpulseFile, loaded.TestFile, loaded.RecordedFile, loaded.ImpulseOutputFile}) {
        // strnlen stops at the field's end, so a missing terminator gives the full field size and
        // a failed check instead of a read into the next field.
        EXPECT_EQ(strnlen(field, kConvoPathBytes), size_t{kConvoPathBytes - 1});
    }
    char text[kConvoPathBytes];
    target_.control.GetImpulseFile(text);
    EXPECT_EQ(std::string(text), std::string(kConvoPathBytes - 1, 'I'));
}

// Every integer field with the range its setter keeps.
struct FieldRange {
    const char* name;
    // A pointer to member, so that one loop can store a value in any of the fields and expect
    // another.
    int32_t ConvoParams::*field;
    int32_t min;
    int32_t max;
};
constexpr FieldRange kFieldRanges[] = {
    {"DryLevel", &ConvoParams::DryLevel, -800, 200},
    {"WetLevel", &ConvoParams::WetLevel, -800, 200},
    {"ResponseWidth", &ConvoParams::ResponseWidth, 0, 100},
    {"ApplyEnvelope", &ConvoParams::ApplyEnvelope, 0, 1},
    {"DecayLimit", &ConvoParams::DecayLimit, 1, 1200},
    {"ResponseDelay", &ConvoParams::ResponseDelay, -5000, 5000},
    {"HighShelfFreq", &ConvoParams::HighShelfFreq, 20, 20000},
    {"HighShelfGain", &ConvoParams::HighShelfGain, -150, 150},
    {"LowShelfFreq", &ConvoParams::LowShelfFreq, 20, 15000},
    {"LowShelfGain", &ConvoParams::LowShelfGain, -150, 150},
    {"HighShelfOn", &ConvoParams::HighShelfOn, 0, 1},
    {"LowShelfOn", &ConvoParams::LowShelfOn, 0, 1},
    {"RecoveryMode", &ConvoParams::RecoveryMode, 1503, 1505},
    {"RemoveLowFreqs", &ConvoParams::RemoveLowFreqs, 0, 1},
    {"ImpulsePackaged", &ConvoParams::ImpulsePackaged, 0, 1},
    {"Quality", &ConvoParams::Quality, 1, 5},
    {"EnvelopePointCount", &ConvoParams::EnvelopePointCount, 2, 16},
};

// Loads a record into a new control with its own folder and returns what the control then holds,
// so no load can affect the next. The check is an EXPECT because gtest's ASSERT macros can't be
// used in a function that returns a value.
ConvoParams Loaded(const ConvoParams& stored) {
    TestControl control;
    ScratchFolder folder;
    PackagedImpulseFile packaged;
    packaged.Place(folder.Path());
    MemoryStream stream(PresetBytes(kPresetBaseSize, IID_IConvoControl, stored));
    EXPECT_EQ(PresetLoad(control.control, packaged, stream), S_OK);
    return control.Params();
}

// For each field this tries both limits, one step beyond each, the extremes of the type and two
// large values. DecayLimit stored as 0 must load as 1, for example, and 1201 as 1200.
TEST_F(PresetStreamTest, LoadedValuesAreClampedToTheSettersRanges) {
    for (const FieldRange& f : kFieldRanges) {
        struct {
            int32_t stored;
            int32_t expected;
        } const cases[] = {{f.min, f.min},     {f.max, f.max},     {f.min - 1, f.min}, {f.max + 1, f.max},
                           {INT32_MIN, f.min}, {INT32_MAX, f.max}, {30000, f.max},     {-30000, f.min}};
        for (const auto& c : cases) {
            ConvoParams stored = VariedRecord();
            stored.*f.field = c.stored;
            // Copied from the stored record and changed in one field, so a clamp that disturbs a
            // neighbouring field fails as well.
            ConvoParams expected = stored;
            expected.*f.field = c.expected;
            EXPECT_TRUE(SameRecord(Loaded(stored), expected)) << f.name << " stored as " << c.stored;
        }
    }
}

TEST_F(PresetStreamTest, LoadedEnvelopePointsAreClampedInAndBeyondTheCount) {
    ConvoParams stored = VariedRecord();
    // The first number of a point is kept within 0 to 1000 and the second within 0 to 100, so this
    // one becomes {0, 0} and the next {1000, 100}.
    stored.EnvelopePoints[0] = {-1, INT32_MIN + 1};
    stored.EnvelopePoints[1] = {INT32_MAX, 101};
    stored.EnvelopePoints[2] = {1000, 0};
    stored.EnvelopePoints[9] = {5000, -7};  // beyond the count of 3
    ConvoParams expected = stored;
    expected.EnvelopePoints[0] = {0, 0};
    expected.EnvelopePoints[1] = {1000, 100};
    expected.EnvelopePoints[9] = {1000, 0};
    EXPECT_TRUE(SameRecord(Loaded(stored), expected));

    // Every point at the corners of its range loads as stored.
    ConvoParams corners = VariedRecord();
    for (int i = 0; i < kMaxEnvelopePoints; ++i) {
        // Runs through {0, 0}, {1000, 0}, {0, 100} and {1000, 100}, then repeats. The first
        // numbers jump back and forth, so the test also holds the load to keeping points in their
        // stored order.
        corners.EnvelopePoints[i] = {i % 2 == 0 ? 0 : 1000, i % 4 < 2 ? 0 : 100};
    }
    EXPECT_TRUE(SameRecord(Loaded(corners), corners));
}

TEST_F(PresetStreamTest, DirtyFlagFollowsSaveAndIgnoresLoad) {
    EXPECT_EQ(PresetIsDirty(target_.control), S_OK);  // the defaults were applied
    MemoryStream first;
    ASSERT_EQ(PresetSave(target_.control, packaged_.Path(), first, true), S_OK);
    EXPECT_EQ(PresetIsDirty(target_.control), S_FALSE);

    target_.control.SetWetLevel(-60);
    EXPECT_EQ(PresetIsDirty(target_.control), S_OK);
    MemoryStream second;
    // With false as the last argument the save leaves the flag set; only the save with true clears
    // it.
    ASSERT_EQ(PresetSave(target_.control, packaged_.Path(), second, false), S_OK);
    EXPECT_EQ(PresetIsDirty(target_.control), S_OK);
    MemoryStream third;
    ASSERT_EQ(PresetSave(target_.control, packaged_.Path(), third, true), S_OK);
    EXPECT_EQ(PresetIsDirty(target_.control), S_FALSE);

    // Both starting values are needed: a load that always set the flag, or always cleared it,
    // would pass with one of them.
    for (int32_t dirty : {0, 1}) {
        target_.control.SetDirty(dirty);
        MemoryStream stream(second.bytes);
        ASSERT_EQ(PresetLoad(target_.control, packaged_, stream), S_OK);
        EXPECT_EQ(target_.control.Dirty(), dirty);
    }
}

TEST_F(PresetStreamTest, PackagedImpulseTravelsBehindTheRecord) {
    const std::vector<uint8_t> impulse = PatternBytes(10000, 7);
    WriteWholeFile(packaged_.Path(), impulse);
    const ConvoParams record = PackagedRecord();
    target_.control.SetParams(&record);

    MemoryStream saved;
    ASSERT_EQ(PresetSave(target_.control, packaged_.Path(), saved, true), S_OK);
    // 1256 bytes of header and record plus 10000 of impulse.
    ASSERT_EQ(saved.bytes.size(), 11256u);
    EXPECT_EQ(StoredU32(saved.bytes, 0), 11256u);
    EXPECT_EQ(std::vector<uint8_t>(saved.bytes.begin() + kPresetBaseSize, saved.bytes.end()), impulse);
    // The size announced in advance has to match what the save wrote.
    EXPECT_EQ(PresetGetSizeMax(target_.control, packaged_.Path(), CtlLib_ReadMetricClamped), 11256u);

    // The loading side gets a packaged file object and a control of its own, so the bytes must
    // arrive through the stream.
    PackagedImpulseFile otherFile;
    otherFile.Place(folder_.Path());
    TestControl other;
    MemoryStream reading(saved.bytes);
    ASSERT_EQ(PresetLoad(other.control, otherFile, reading), S_OK);
    EXPECT_EQ(ReadWholeFile(otherFile.Path()), impulse);
    EXPECT_STREQ(other.Params().ImpulseFile, kPackagedImpulseName);
    EXPECT_EQ(ReadWholeFile(packaged_.Path()), impulse);
}

TEST_F(PresetStreamTest, LoadNamesThePackagedFileOnlyWhenAllBytesArrived) {
    ConvoParams record = PackagedRecord();
    // Differs from the reserved name, which makes it visible whether the load replaced it.
    std::strcpy(record.ImpulseFile, "C:\\Impulses\\Stored.wvi");
    const std::vector<uint8_t> impulse = PatternBytes(5000, 3);
    struct Case {
        const char* name;
        uint32_t totalSize;
        size_t limit;
        HRESULT fault;
        HRESULT expected;
    } const cases[] = {
        {"complete", 6256, SIZE_MAX, S_OK, S_OK},
        {"stream ends early", 9256, SIZE_MAX, S_OK, E_FAIL},
        {"stream fails inside the impulse", 6256, 3000, kStreamFault, kStreamFault},
    };
    for (const Case& c : cases) {
        // Earlier content in the file lets the failing cases tell a discarded file from an
        // untouched one.
        WriteWholeFile(packaged_.Path(), PatternBytes(100, 1));
        TestControl fresh;
        MemoryStream stream(PresetBytes(c.totalSize, IID_IConvoControl, record, impulse));
        stream.limit = c.limit;
        stream.fault = c.fault;
        EXPECT_EQ(PresetLoad(fresh.control, packaged_, stream), c.expected) << c.name;
        const std::vector<uint8_t> file = ReadWholeFile(packaged_.Path());
        if (c.expected == S_OK) {
            EXPECT_EQ(file, impulse) << c.name;
            EXPECT_STREQ(fresh.Params().ImpulseFile, kPackagedImpulseName) << c.name;
        } else {
            // Neither the old content nor a partial impulse may remain. ReadWholeFile also gives
            // no bytes for a missing file, so either emptying or deleting it satisfies this.
            EXPECT_TRUE(file.empty()) << c.name;
            // The record is applied even though the load reports failure: the name is the stored
            // one, neither the default nor the reserved name.
            EXPECT_STREQ(fresh.Params().ImpulseFile, record.ImpulseFile) << c.name;
        }
    }
}

TEST_F(PresetStreamTest, PackagedFlagWithoutBytesLeavesTheFileAlone) {
    const std::vector<uint8_t> earlier = PatternBytes(300, 9);
    WriteWholeFile(packaged_.Path(), earlier);
    // TotalSize equals the base size, so no impulse follows although the flag is set. The load
    // must then not create the file anew, which would wipe the earlier content.
    MemoryStream stream(PresetBytes(kPresetBaseSize, IID_IConvoControl, PackagedRecord()));
    ASSERT_EQ(PresetLoad(target_.control, packaged_, stream), S_OK);
    EXPECT_EQ(ReadWholeFile(packaged_.Path()), earlier);
    EXPECT_EQ(target_.Params().ImpulsePackaged, 1);
}

TEST_F(PresetStreamTest, UncreatableFileSkipsTheImpulseButLoadsTheRecord) {
    ConvoParams record = PackagedRecord();
    std::strcpy(record.ImpulseFile, "C:\\Impulses\\Stored.wvi");
    MemoryStream stream(PresetBytes(kPresetBaseSize + 10, IID_IConvoControl, record, PatternBytes(10, 2)));
    // Place is never called on this object, so there is no file to receive the ten bytes.
    PackagedImpulseFile nowhere;  // no folder takes it
    ASSERT_EQ(PresetLoad(target_.control, nowhere, stream), S_OK);
    // The comparison covers the stored impulse name and the packaged flag too; both stay as they
    // were in the stream.
    EXPECT_TRUE(SameRecord(target_.Params(), record));
}

TEST_F(PresetStreamTest, MissingPackagedFileSavesTheRecordAlone) {
    const ConvoParams record = PackagedRecord();
    target_.control.SetParams(&record);
    MemoryStream saved;
    // The flag asks for an impulse but the file doesn't exist. The save still succeeds, and
    // TotalSize has to shrink to the record alone so that a later load doesn't wait for bytes that
    // were never written.
    ASSERT_EQ(PresetSave(target_.control, folder_.File("gone.tmp"), saved, true), S_OK);
    EXPECT_EQ(saved.bytes.size(), kPresetBaseSize);
    EXPECT_EQ(StoredU32(saved.bytes, 0), kPresetBaseSize);
    EXPECT_EQ(PresetGetSizeMax(target_.control, folder_.File("gone.tmp"), CtlLib_ReadMetricClamped), kPresetBaseSize);
}

// A preset whose TotalSize promises bytes the stream never got is a failed
// save, wherever the stream gives up.
TEST_F(PresetStreamTest, SaveReportsEveryWriteFailure) {
    WriteWholeFile(packaged_.Path(), PatternBytes(10000, 5));
    const ConvoParams record = PackagedRecord();
    target_.control.SetParams(&record);
    // The full preset takes 11256 bytes. The limits stop it at the start, in the header, in the
    // record, exactly behind the record, inside the impulse and one byte before the end.
    for (size_t limit : {size_t{0}, size_t{10}, size_t{700}, size_t{1256}, size_t{5000}, size_t{11255}}) {
        for (HRESULT fault : {S_OK, kStreamFault}) {
            // Set again for each round. The save is asked to clear the flag, but after a failure
            // it must stay set, or the unsaved changes would count as stored.
            target_.control.SetDirty(1);
            MemoryStream stream;
            stream.limit = limit;
            stream.fault = fault;
            EXPECT_EQ(PresetSave(target_.control, packaged_.Path(), stream, true), fault == S_OK ? E_FAIL : fault)
                << "after " << limit << " bytes";
            EXPECT_EQ(target_.control.Dirty(), 1) << "after " << limit << " bytes";
        }
    }
}

TEST_F(PresetStreamTest, SizeMaxWithoutPackagedImpulse) {
    EXPECT_EQ(PresetGetSizeMax(target_.control, packaged_.Path(), CtlLib_ReadMetricClamped), kPresetBaseSize);
    WriteWholeFile(packaged_.Path(), PatternBytes(10000, 5));
    // The file now holds 10000 bytes, yet the size stays the same: a packaged file counts only
    // when the control's record says the impulse is packaged.
    EXPECT_EQ(PresetGetSizeMax(target_.control, packaged_.Path(), CtlLib_ReadMetricClamped), kPresetBaseSize);
}

}  // namespace
