/*
 * Checks the parameter store behind the control interface: clamping, the flags that report a
 * change, text and envelope fields, window notification, pin formats, presets and COM delegation.
 * Most tests share a fixture that builds a control and a presets object over a counting outer
 * unknown, applies preset 0 and clears the flags. A test then calls a setter and compares the
 * flags TakeFlags returns; because that call also resets them, each reading covers only the steps
 * since the one before. Posts to windows go to a recording object, so the handles need not belong
 * to real windows.
 */
#include "params/ConvoControl.h"
#include "params/ConvoPresets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts the references the control interfaces forward to their owner.
class CountingOuter final : public IUnknown {
public:
    // Refuses every interface but keeps the requested id, so a test can prove that a query made on
    // an inner interface arrived here.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        lastIid = iid;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Only counts down and deletes nothing at zero, since the tests hold this object as a member
    // or a local.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    ULONG refs = 1;
    IID lastIid{};
};

// Expected values are written in this order: changed, rebuild, dirty. A plain level change is {1,
// 0, 1}, a change that also needs the impulse rebuilt {1, 1, 1}.
struct Flags {
    int32_t changed, rebuild, dirty;
    bool operator==(const Flags& o) const { return changed == o.changed && rebuild == o.rebuild && dirty == o.dirty; }
};

// Reads and clears all three change flags.
Flags TakeFlags(ConvoControl& control) {
    // The copied record is thrown away; the snapshot is taken for its return value, which reports
    // a pending change, and because taking it clears that report.
    ConvoParams scratch;
    // A braced list is evaluated left to right, so the order of the three reads is fixed. The
    // rebuild value is reduced to 0 or 1 so that it compares equal with the literals in the tests.
    Flags f{control.SnapshotParams(&scratch), control.ExchangeImpulseRebuild() != 0 ? 1 : 0, control.Dirty()};
    control.SetDirty(0);
    return f;
}

// Declaration order matters: outer_ comes first because both other objects are constructed with
// its address, and control_ comes before presets_, which is constructed with it. Destruction runs
// the other way round.
class ConvoControlTest : public ::testing::Test {
protected:
    // A new control already has changes pending, so the flags are taken once here; otherwise the
    // first reading in a test would mix them with its own.
    ConvoControlTest() : control_(&outer_), presets_(&outer_, control_) {
        EXPECT_EQ(presets_.ApplyPreset(0), S_OK);
        TakeFlags(control_);
    }

    CountingOuter outer_;
    ConvoControl control_;
    ConvoPresets presets_;
};

using Setter = HRESULT (STDMETHODCALLTYPE IConvoControl::*)(int32_t);
using Getter = HRESULT (STDMETHODCALLTYPE IConvoControl::*)(int32_t*);

// One integer property: its accessor pair as interface member pointers, the inclusive range its
// setter clamps to, and whether an effective change also asks for an impulse rebuild.
struct IntField {
    const char* name;
    Getter get;
    Setter set;
    int32_t min, max;
    bool rebuild;
};

// The envelope fields, DecayLimit, Quality and RecoveryMode ask for a rebuild. Levels, delay,
// width, the shelf fields and the two remaining switches raise only changed and dirty. A new
// integer property needs a row here to be covered.
const IntField kIntFields[] = {
    {"DryLevel", &IConvoControl::GetDryLevel, &IConvoControl::SetDryLevel, -800, 200, false},
    {"WetLevel", &IConvoControl::GetWetLevel, &IConvoControl::SetWetLevel, -800, 200, false},
    {"ResponseDelay", &IConvoControl::GetResponseDelay, &IConvoControl::SetResponseDelay, -5000, 5000, false},
    {"ResponseWidth", &IConvoControl::GetResponseWidth, &IConvoControl::SetResponseWidth, 0, 100, false},
    {"ApplyEnvelope", &IConvoControl::GetApplyEnvelope, &IConvoControl::SetApplyEnvelope, 0, 1, true},
    {"EnvelopePointCount", &IConvoControl::GetEnvelopePointCount, &IConvoControl::SetEnvelopePointCount, 2, 16, true},
    {"DecayLimit", &IConvoControl::GetDecayLimit, &IConvoControl::SetDecayLimit, 1, 1200, true},
    {"Quality", &IConvoControl::GetQuality, &IConvoControl::SetQuality, 1, 5, true},
    {"ImpulsePackaged", &IConvoControl::GetImpulsePackaged, &IConvoControl::SetImpulsePackaged, 0, 1, false},
    {"LowShelfOn", &IConvoControl::GetLowShelfOn, &IConvoControl::SetLowShelfOn, 0, 1, false},
    {"HighShelfOn", &IConvoControl::GetHighShelfOn, &IConvoControl::SetHighShelfOn, 0, 1, false},
    {"LowShelfFreq", &IConvoControl::GetLowShelfFreq, &IConvoControl::SetLowShelfFreq, 20, 15000, false},
    {"HighShelfFreq", &IConvoControl::GetHighShelfFreq, &IConvoControl::SetHighShelfFreq, 20, 20000, false},
    {"LowShelfGain", &IConvoControl::GetLowShelfGain, &IConvoControl::SetLowShelfGain, -150, 150, false},
    {"HighShelfGain", &IConvoControl::GetHighShelfGain, &IConvoControl::SetHighShelfGain, -150, 150, false},
    {"RecoveryMode", &IConvoControl::GetRecoveryMode, &IConvoControl::SetRecoveryMode, 1503, 1505, true},
    {"RemoveLowFreqs", &IConvoControl::GetRemoveLowFreqs, &IConvoControl::SetRemoveLowFreqs, 0, 1, false},
};

// The getter's value is written back first, which must change nothing; then one request below and
// one above the range are made, and value carries the stored result from step to step.
TEST_F(ConvoControlTest, IntegerSettersClampAndFlagOnlyEffectiveChanges) {
    IConvoControl& c = control_;
    for (const IntField& f : kIntFields) {
        SCOPED_TRACE(f.name);
        int32_t value = 0;
        ASSERT_EQ((c.*f.get)(&value), S_OK);
        EXPECT_EQ((c.*f.set)(value), S_OK);
        EXPECT_EQ(TakeFlags(control_), (Flags{0, 0, 0})) << "an unchanged value raises no flag";

        const Flags changed{1, f.rebuild ? 1 : 0, 1};
        // For Quality, with the range 1 to 5, the requests are -999 and 1005, stored as 1 and 5.
        for (int32_t request : {f.min - 1000, f.max + 1000}) {
            const int32_t expected = request < f.min ? f.min : f.max;
            // Flags follow the clamped result and not the request. If DryLevel already stands at
            // -800, the request -1800 clamps to -800 and raises nothing, while 1200 is stored as
            // 200 and raises changed and dirty.
            const bool differs = expected != value;
            EXPECT_EQ((c.*f.set)(request), S_OK);
            ASSERT_EQ((c.*f.get)(&value), S_OK);
            EXPECT_EQ(value, expected);
            EXPECT_EQ(TakeFlags(control_), differs ? changed : (Flags{0, 0, 0}));
        }
    }
}

// A whole record follows other rules than the single setters: it raises all three flags without
// comparing, and it leaves some fields unclamped.
TEST_F(ConvoControlTest, SetParamsFlagsAlwaysAndClampsAllButTheShelves) {
    ConvoParams p;
    ASSERT_EQ(control_.GetParams(&p), S_OK);
    EXPECT_EQ(control_.SetParams(&p), S_OK);
    EXPECT_EQ(TakeFlags(control_), (Flags{1, 1, 1})) << "the current record still sets all three flags";

    // Every clamped field out of range on both sides; the shelf fields and
    // the packaged flag are taken as given.
    struct Row {
        // low and high are written into the record, lowKept and highKept are expected back.
        // ResponseDelay -5001 comes back as -5000, while LowShelfGain -999 comes back unchanged,
        // so equal pairs mark the fields taken as given.
        const char* name;
        int32_t ConvoParams::*field;
        int32_t low, high;  // stored
        int32_t lowKept, highKept;
    } const rows[] = {
        {"DecayLimit", &ConvoParams::DecayLimit, 0, 5000, 1, 1200},
        {"ResponseDelay", &ConvoParams::ResponseDelay, -5001, 9000, -5000, 5000},
        {"ResponseWidth", &ConvoParams::ResponseWidth, -1, 101, 0, 100},
        {"ApplyEnvelope", &ConvoParams::ApplyEnvelope, -3, 2, 0, 1},
        {"EnvelopePointCount", &ConvoParams::EnvelopePointCount, 1, 40, 2, 16},
        {"DryLevel", &ConvoParams::DryLevel, -1000, 201, -800, 200},
        {"WetLevel", &ConvoParams::WetLevel, -801, 30000, -800, 200},
        {"Quality", &ConvoParams::Quality, 0, 9, 1, 5},
        {"RecoveryMode", &ConvoParams::RecoveryMode, 1, 1506, 1503, 1505},
        {"HighShelfFreq", &ConvoParams::HighShelfFreq, 5, 30000, 5, 30000},
        {"LowShelfGain", &ConvoParams::LowShelfGain, -999, 999, -999, 999},
        {"ImpulsePackaged", &ConvoParams::ImpulsePackaged, -7, 7, -7, 7},
    };
    // Each pass starts from the valid record and moves all rows out of range together, so one call
    // has to handle every field at once.
    for (bool high : {false, true}) {
        ConvoParams in = p;
        for (const Row& row : rows) {
            in.*row.field = high ? row.high : row.low;
        }
        EXPECT_EQ(control_.SetParams(&in), S_OK);
        ConvoParams stored;
        control_.GetParams(&stored);
        for (const Row& row : rows) {
            EXPECT_EQ(stored.*row.field, high ? row.highKept : row.lowKept) << row.name << (high ? " high" : " low");
        }
    }

    // The field's own setter does clamp: 5 becomes 20 here, although the first pass above stored 5
    // through the record.
    EXPECT_EQ(control_.SetHighShelfFreq(5), S_OK);
    int32_t freq = 0;
    control_.GetHighShelfFreq(&freq);
    EXPECT_EQ(freq, 20);
}

using TextGetter = HRESULT (STDMETHODCALLTYPE IConvoControl::*)(char*);
using TextSetter = HRESULT (STDMETHODCALLTYPE IConvoControl::*)(const char*);

// All four text properties behave alike, and each effective change asks for a rebuild, even for
// the fields that do not name the impulse.
TEST_F(ConvoControlTest, TextFieldsCompareCaseSensitivelyAndRefuseTextsThatDoNotFit) {
    const struct {
        TextGetter get;
        TextSetter set;
    } fields[] = {
        {&IConvoControl::GetImpulseFile, &IConvoControl::SetImpulseFile},
        {&IConvoControl::GetTestFile, &IConvoControl::SetTestFile},
        {&IConvoControl::GetRecordedFile, &IConvoControl::SetRecordedFile},
        {&IConvoControl::GetImpulseOutputFile, &IConvoControl::SetImpulseOutputFile},
    };
    IConvoControl& c = control_;
    for (const auto& f : fields) {
        EXPECT_EQ((c.*f.set)("C:\\Halls\\Big.wvi"), S_OK);
        EXPECT_EQ(TakeFlags(control_), (Flags{1, 1, 1}));
        EXPECT_EQ((c.*f.set)("C:\\Halls\\Big.wvi"), S_OK);
        EXPECT_EQ(TakeFlags(control_), (Flags{0, 0, 0}));
        // Only the case differs. Windows would open the same file, but the text counts as new and
        // raises all flags again.
        EXPECT_EQ((c.*f.set)("C:\\HALLS\\Big.wvi"), S_OK);
        EXPECT_EQ(TakeFlags(control_), (Flags{1, 1, 1}));

        // 259 characters and the terminating zero take 260 bytes, the longest text accepted; one
        // character more is refused below.
        const std::string longest(259, 'a');
        EXPECT_EQ((c.*f.set)(longest.c_str()), S_OK);
        char out[kConvoPathBytes];
        (c.*f.get)(out);
        EXPECT_EQ(std::string(out), longest);
        // Drops the flags of the accepted text, so that the reading after the refusal shows that
        // call's effect alone.
        TakeFlags(control_);
        // A text that is too long is refused as a whole: it is not cut, the earlier text stays and
        // no flag rises.
        EXPECT_EQ((c.*f.set)(std::string(260, 'b').c_str()), E_INVALIDARG);
        (c.*f.get)(out);
        EXPECT_EQ(std::string(out), longest);
        EXPECT_EQ(TakeFlags(control_), (Flags{0, 0, 0}));
    }
}

TEST_F(ConvoControlTest, EnvelopePointsAreCutToSixteenAndReadUpToTheMaximum) {
    std::vector<EnvelopePoint> points;
    for (int i = 0; i < 20; ++i) {
        points.push_back({i * 50, 100 - i * 5});
    }
    // Twenty points are offered and the call succeeds, but only the first sixteen are kept, the
    // last of them being {750, 25}.
    EXPECT_EQ(control_.SetEnvelopePoints(points.data(), 20), S_OK);
    EXPECT_EQ(TakeFlags(control_), (Flags{1, 1, 1}));
    int32_t count = 0;
    control_.GetEnvelopePointCount(&count);
    EXPECT_EQ(count, 16);
    // These sixteen equal what the cut left behind, so the call counts as no change.
    EXPECT_EQ(control_.SetEnvelopePoints(points.data(), 16), S_OK);
    EXPECT_EQ(TakeFlags(control_), (Flags{0, 0, 0}));

    std::vector<EnvelopePoint> out(16, EnvelopePoint{-1, -1});
    // The request for 100 points is limited to the sixteen that are stored; copying more would
    // overrun this buffer of sixteen.
    EXPECT_EQ(control_.GetEnvelopePoints(out.data(), 100), S_OK);
    EXPECT_EQ(std::memcmp(out.data(), points.data(), 16 * sizeof(EnvelopePoint)), 0);

    const EnvelopePoint two[] = {{0, 100}, {1000, 0}};
    // Two points are stored and one is asked for, so the caller's count limits the copy and the -1
    // marker in the second element survives.
    control_.SetEnvelopePoints(two, 2);
    out.assign(16, EnvelopePoint{-1, -1});
    EXPECT_EQ(control_.GetEnvelopePoints(out.data(), 1), S_OK);
    EXPECT_EQ(out[0].Time, 0);
    EXPECT_EQ(out[0].Level, 100);
    EXPECT_EQ(out[1].Time, -1) << "only the first point is copied";
}

// Records posts; windows listed as gone refuse them.
struct RecordingPoster final : NotifyPoster {
    // False tells the control that the window no longer exists. A refused post is not recorded, so
    // posts holds deliveries only.
    bool Post(HWND window, uint32_t id, uint32_t code) const override {
        for (HWND g : gone) {
            if (g == window) {
                return false;
            }
        }
        posts.push_back({window, id, code});
        return true;
    }
    struct Posted {
        HWND window;
        uint32_t id, code;
    };
    std::vector<HWND> gone;
    // Mutable because Post is const in the interface yet has to record.
    mutable std::vector<Posted> posts;
};

// Builds distinct handle values, 48 for n = 3, which the recording poster only compares. Use n
// from 1 up, as 0 would give a null handle.
HWND FakeWindow(uintptr_t n) { return reinterpret_cast<HWND>(n * 16); }

// An id of 0 removes a window and any other id registers it. Dead windows are found only when a
// post to them fails.
TEST_F(ConvoControlTest, NotifyTableHoldsSixWindowsAndFreesDeadOnes) {
    EXPECT_EQ(control_.SetNotifyWindow(FakeWindow(99), 0), S_OK) << "unregistering an unknown window";
    for (uintptr_t w = 1; w <= 6; ++w) {
        EXPECT_EQ(control_.SetNotifyWindow(FakeWindow(w), NOTIFY_ID_PAGE), S_OK);
    }
    EXPECT_EQ(control_.SetNotifyWindow(FakeWindow(7), NOTIFY_ID_PAGE), E_OUTOFMEMORY);
    // The table is full at this point, so success shows that the entry of window 3 is updated in
    // place; the posts below must carry its new id 5.
    EXPECT_EQ(control_.SetNotifyWindow(FakeWindow(3), 5), S_OK) << "a registered window reuses its entry";

    RecordingPoster poster;
    poster.gone = {FakeWindow(2)};
    // Six entries with window 2 refusing leave five recorded posts, and the refusal is what frees
    // the entry.
    control_.NotifyWindows(poster, 1);
    ASSERT_EQ(poster.posts.size(), 5u);
    int reissued = 0;
    for (const auto& p : poster.posts) {
        EXPECT_EQ(p.code, 1u);
        EXPECT_NE(p.window, FakeWindow(2));
        reissued += p.window == FakeWindow(3) && p.id == 5;
    }
    EXPECT_EQ(reissued, 1);

    // The dead window's entry was freed, so a new window fits again.
    EXPECT_EQ(control_.SetNotifyWindow(FakeWindow(7), NOTIFY_ID_PAGE), S_OK);
    // Window 7 took the freed entry, so the table is full again and an eighth window finds no
    // room.
    EXPECT_EQ(control_.SetNotifyWindow(FakeWindow(8), NOTIFY_ID_PAGE), E_OUTOFMEMORY);
    // Removing window 4 leaves 1, 3, 5, 6 and 7, hence five posts below although no window refuses
    // any more.
    EXPECT_EQ(control_.SetNotifyWindow(FakeWindow(4), 0), S_OK);
    poster.gone.clear();
    poster.posts.clear();
    control_.NotifyWindows(poster, 0);
    EXPECT_EQ(poster.posts.size(), 5u);
}

// With a change poster, every effective change reaches every registered
// window once, as does every new status; unchanged values post nothing.
TEST_F(ConvoControlTest, EffectiveChangesAndNewStatusesArePosted) {
    RecordingPoster poster;
    control_.SetNotifyWindow(FakeWindow(1), NOTIFY_ID_PAGE);
    control_.SetNotifyWindow(FakeWindow(2), NOTIFY_ID_PAGE);
    control_.SetChangePoster(&poster);
    // Returns the codes posted since the last call and empties the record, so each check sees one
    // step only.
    const auto codes = [&] {
        std::vector<uint32_t> c;
        for (const auto& p : poster.posts) {
            c.push_back(p.code);
        }
        poster.posts.clear();
        return c;
    };
    // Two windows are registered, so each effective change gives exactly two posts.
    const std::vector<uint32_t> twice = {kNotifyCodeParams, kNotifyCodeParams};
    control_.SetWetLevel(-40);
    EXPECT_EQ(codes(), twice);
    control_.SetWetLevel(-40);
    EXPECT_TRUE(codes().empty()) << "an unchanged value";
    control_.SetImpulseFile("C:\\a.wav");
    EXPECT_EQ(codes(), twice);
    control_.SetImpulseFile("C:\\a.wav");
    EXPECT_TRUE(codes().empty());
    const EnvelopePoint points[2] = {{0, 100}, {500, 0}};
    control_.SetEnvelopePoints(points, 2);
    EXPECT_EQ(codes(), twice);
    ConvoParams record{};
    control_.GetParams(&record);
    control_.SetParams(&record);
    EXPECT_EQ(codes(), twice) << "a whole record, changed or not";
    control_.NotifyParamsChanged();
    EXPECT_EQ(codes(), twice);

    control_.SetStatus(StatusProcessing);
    // The status value is combined into the code itself, so a receiver learns it without asking
    // the control.
    const uint32_t processing = kNotifyCodeStatus | StatusProcessing;
    EXPECT_EQ(codes(), (std::vector<uint32_t>{processing, processing})) << "the status travels with it";
    control_.SetStatus(StatusProcessing);
    EXPECT_TRUE(codes().empty()) << "the same status";
    // The poster is a local that dies before the fixture's control, so it is detached before the
    // test ends.
    control_.SetChangePoster(nullptr);
    control_.SetWetLevel(0);
    EXPECT_TRUE(codes().empty()) << "without a poster";
}

// Formats are kept per pin index. Pin 0 and the index 2 both report not connected while only pin 1
// has a format.
TEST_F(ConvoControlTest, PinFormatsAreCopiedWithoutExtraBytes) {
    WAVEFORMATEX out{};
    EXPECT_EQ(control_.GetPinFormat(&out, 0), VFW_E_NOT_CONNECTED);
    WAVEFORMATEX record{};
    // The source claims 22 extra bytes, but only the fixed structure is handed out, so the copy
    // must report a cbSize of 0.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 22};
    control_.StorePinFormat(1, &record, format);
    EXPECT_EQ(control_.GetPinFormat(&out, 0), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(control_.GetPinFormat(&out, 2), VFW_E_NOT_CONNECTED);
    ASSERT_EQ(control_.GetPinFormat(&out, 1), S_OK);
    EXPECT_EQ(out.nSamplesPerSec, 44100u);
    EXPECT_EQ(out.nChannels, 2);
    EXPECT_EQ(out.cbSize, 0);
}

TEST_F(ConvoControlTest, ResetPresetRestoresEveryDefault) {
    control_.SetQuality(1);
    control_.SetImpulseFile("hall.wav");
    const EnvelopePoint three[] = {{0, 10}, {500, 90}, {800, 30}};
    control_.SetEnvelopePoints(three, 3);
    TakeFlags(control_);

    // Preset numbers run one ahead of the table: preset 1 is the record at index 0 of
    // kBuiltInPresets.
    EXPECT_EQ(presets_.ApplyPreset(1), S_OK);
    EXPECT_EQ(TakeFlags(control_), (Flags{1, 1, 1}));
    ConvoParams p;
    control_.GetParams(&p);
    // Comparing bytes also covers the rest of the text buffers and the unused envelope points, so
    // remains of hall.wav or of the third point would show.
    EXPECT_EQ(std::memcmp(&p, &kBuiltInPresets[0].Params, sizeof p), 0);
    EXPECT_EQ(p.Quality, 3);
    EXPECT_EQ(p.DryLevel, -800);
    EXPECT_EQ(p.ImpulseFile[0], '\0');
    EXPECT_EQ(p.EnvelopePointCount, 2);
    EXPECT_EQ(p.EnvelopePoints[0].Level, 100);
    EXPECT_EQ(p.EnvelopePoints[1].Time, 1000);
    EXPECT_EQ(p.EnvelopePoints[2].Time, 0) << "the unused points are zero";

    // Valid numbers are 0 and 1; one beyond either end is refused.
    EXPECT_EQ(presets_.ApplyPreset(2), E_INVALIDARG);
    EXPECT_EQ(presets_.ApplyPreset(-1), E_INVALIDARG);
}

TEST_F(ConvoControlTest, PresetNamesAreWideAndFitTheBuffer) {
    int32_t count = 0;
    EXPECT_EQ(presets_.GetPresetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    wchar_t name[64];
    EXPECT_EQ(presets_.GetPresetName(1, name, 64), S_OK);
    EXPECT_EQ(std::wstring(name), L"Reset");
    EXPECT_EQ(presets_.GetPresetName(0, name, 64), S_OK);
    EXPECT_EQ(std::wstring(name), L"");
    // The size counts characters with the terminator: a buffer of 3 takes two letters, and the cut
    // name still returns S_OK.
    EXPECT_EQ(presets_.GetPresetName(1, name, 3), S_OK);
    EXPECT_EQ(std::wstring(name), L"Re");
    EXPECT_EQ(presets_.GetPresetName(2, name, 64), E_INVALIDARG);
}

// Both interfaces keep no count of their own towards the caller, so one AddRef on each raises the
// owner's count by two.
TEST_F(ConvoControlTest, UnknownMethodsForwardToTheOwner) {
    IConvoControl& c = control_;
    IConvoPresets& p = presets_;
    const ULONG before = outer_.refs;
    c.AddRef();
    p.AddRef();
    EXPECT_EQ(outer_.refs, before + 2);
    c.Release();
    p.Release();
    EXPECT_EQ(outer_.refs, before);
    void* object = &object;
    // The control implements this interface itself, yet the query goes to the owner, whose refusal
    // comes back to the caller.
    EXPECT_EQ(p.QueryInterface(IID_IConvoControl, &object), E_NOINTERFACE);
    EXPECT_TRUE(outer_.lastIid == IID_IConvoControl);
}

TEST_F(ConvoControlTest, HoldGivesRawAccessAndLetsTheOperationsIn) {
    {
        // The lock is held until the closing brace, and calls on the same thread must still get
        // through or this test would hang.
        ConvoParamsHold hold(control_);
        hold.Params().Quality = 9;  // raw: no clamp, no flag
        EXPECT_EQ(control_.SetImpulseFile("~WVI.TMP"), S_OK) << "the lock is re-entrant";
        EXPECT_EQ(hold.Dirty(), 1);
        hold.SetDirty(0);
    }
    EXPECT_EQ(control_.Dirty(), 0);
    int32_t quality = 0;
    control_.GetQuality(&quality);
    // The getter returns the raw 9 although the setter's maximum is 5: clamping happens on writing
    // only.
    EXPECT_EQ(quality, 9);
    // Changed and rebuild are left over from SetImpulseFile; only its dirty flag was cleared
    // through the hold.
    EXPECT_EQ(TakeFlags(control_), (Flags{1, 1, 0}));
}

TEST(ConvoControlNew, StartsWithRebuildAndChangeRequested) {
    CountingOuter outer;
    ConvoControl control(&outer);
    // Before any setter runs, a first reader already finds a change and a rebuild pending, while
    // nothing counts as unsaved.
    EXPECT_EQ(TakeFlags(control), (Flags{1, 1, 0}));
    int32_t status = -1;
    control.GetStatus(&status);
    EXPECT_EQ(status, StatusIdle);
    control.SetStatus(42);
    control.GetStatus(&status);
    EXPECT_EQ(status, 42);
}

}  // namespace
