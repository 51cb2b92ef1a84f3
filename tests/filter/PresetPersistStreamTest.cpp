// IPersistStream of the filter object with real COM streams: memory streams
// from CreateStreamOnHGlobal, a stream that breaks after some bytes, the
// "Metrics" entry of the host's INI file, and a preset carried into a fresh
// process.
#include "controls/CtlLibMetrics.h"
#include "filter/ConvoFilter.h"
#include "filter/PackagedImpulseControl.h"
#include "params/ClassIds.h"
#include "tests/controls/MetricEntry.h"
#include "tests/filter/PresetRenderSupport.h"
#include "tests/filter/PresetTestSupport.h"

#include <windows.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Owns one COM reference and releases it on reset or destruction. The constructor takes over the
// caller's reference without AddRef, which suits pointers fresh from a create call; copying is
// deleted because two owners would release the same reference twice.
template <typename T>
class Com {
public:
    Com() = default;
    explicit Com(T* p) : p_(p) {}
    ~Com() { reset(); }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    void reset() {
        if (p_ != nullptr) {
            p_->Release();
            p_ = nullptr;
        }
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    // For functions that return an interface through a pointer. It does not release a held
    // pointer, so call it only while empty, or that reference leaks.
    T** out() { return &p_; }

private:
    T* p_ = nullptr;
};

// A filter object created as the class factory does, seen through the
// interfaces a host and the pages use.
class Filter {
public:
    Filter() {
        HRESULT hr = S_OK;
        object_ = static_cast<ConvoFilter*>(ConvoFilter::CreateInstance(nullptr, &hr, CtlLib_ReadMetricClamped));
        // The wrapper's own reference, taken before the queries and dropped last in the
        // destructor, so the object outlives its three interfaces.
        object_->NonDelegatingAddRef();
        object_->NonDelegatingQueryInterface(IID_IPersistStream, reinterpret_cast<void**>(persist.out()));
        object_->NonDelegatingQueryInterface(IID_IConvoControl, reinterpret_cast<void**>(control.out()));
        object_->NonDelegatingQueryInterface(IID_IConvoPackaging, reinterpret_cast<void**>(packaging.out()));
    }
    ~Filter() {
        // The interfaces go first: the members' own destructors run only after this body, when the
        // release below may already have deleted the object. Since reset also nulls the pointers,
        // those destructors then do nothing.
        persist.reset();
        control.reset();
        packaging.reset();
        object_->NonDelegatingRelease();
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    ConvoParams Params() {
        ConvoParams p;
        control->GetParams(&p);
        return p;
    }
    std::string PackagedPath() {
        char path[kConvoPathBytes];
        EXPECT_EQ(packaging->GetPackagedImpulsePath(path), S_OK);
        return path;
    }
    ConvoEngine& Engine() { return object_->Engine(); }

    Com<IPersistStream> persist;
    Com<IConvoControl> control;
    Com<IConvoPackaging> packaging;

private:
    ConvoFilter* object_ = nullptr;
};

// TRUE makes the stream free its memory with its last release; the caller owns the one reference
// returned, usually by wrapping it in Com.
IStream* NewMemoryStream() {
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    return stream;
}

// Save leaves the position after the last byte written, so a stream must be rewound before it is
// loaded.
void Rewind(IStream* stream) {
    LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// Copies the stream's memory directly, so the seek position is neither used nor moved. The handle
// still belongs to the stream and is not freed here.
std::vector<uint8_t> StreamBytes(IStream* stream) {
    HGLOBAL memory = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(stream, &memory), S_OK);
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
    // The length comes from Stat because the memory block can be larger than the stream's
    // contents.
    std::vector<uint8_t> copy(bytes, bytes + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
    return copy;
}

IStream* StreamHolding(const std::vector<uint8_t>& bytes) {
    IStream* stream = NewMemoryStream();
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    Rewind(stream);
    return stream;
}

// A memory stream whose transfers fail with `fault` once `limit` bytes have
// moved.
class BreakingStream final : public IStream {
public:
    // Takes over the caller's reference to the inner stream, so a newly created stream can be
    // passed in directly.
    BreakingStream(IStream* inner, ULONG limit, HRESULT fault) : inner_(inner), limit_(limit), fault_(fault) {}
    ~BreakingStream() { inner_->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_ISequentialStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Counts without ever deleting: the tests keep this object on the stack, and its scope ends
    // it.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* done) override {
        return Transfer(size, done, [&](ULONG n, ULONG* moved) { return inner_->Read(buffer, n, moved); });
    }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* done) override {
        return Transfer(size, done, [&](ULONG n, ULONG* moved) { return inner_->Write(buffer, n, moved); });
    }
    // Goes straight to the inner stream: seeking back does not return any of the byte allowance.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        return inner_->Seek(move, origin, position);
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return inner_->SetSize(size); }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return inner_->Commit(flags); }
    HRESULT STDMETHODCALLTYPE Revert() override { return inner_->Revert(); }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return inner_->Stat(stat, flags); }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Shared by Read and Write, which spend the same allowance. The transfer is cut to what is
    // left: with a limit of 20 and 12 bytes moved, a request for 16 moves 8, reports 8 and returns
    // the fault. A request that ends exactly on the limit still succeeds, and the next one of
    // nonzero size fails.
    template <typename Move>
    HRESULT Transfer(ULONG size, ULONG* done, Move move) {
        const ULONG allowed = std::min(size, limit_ - moved_);
        ULONG moved = 0;
        HRESULT hr = move(allowed, &moved);
        moved_ += moved;
        if (done != nullptr) {
            *done = moved;
        }
        // A short transfer below the limit, such as a read at the end of the inner stream, keeps
        // the inner result; only reaching the limit brings the fault.
        if (SUCCEEDED(hr) && moved < size && moved_ == limit_) {
            hr = fault_;
        }
        return hr;
    }

    IStream* inner_;
    ULONG limit_;
    HRESULT fault_;
    ULONG moved_ = 0;
    ULONG refs_ = 1;
};

// Differs from the built-in record in levels, switches and both paths, so losing one of these on
// the way through a preset shows up in the comparison. Only the records are compared, so the files
// named need not exist.
ConvoParams VariedRecord() {
    ConvoParams p = kBuiltInPresets[0].Params;
    p.WetLevel = -35;
    p.ResponseWidth = 70;
    p.Quality = 4;
    p.LowShelfOn = 1;
    p.LowShelfGain = -60;
    std::strcpy(p.ImpulseFile, "C:\\Impulses\\Chapel.wav");
    std::strcpy(p.ImpulseOutputFile, "C:\\Recovered\\out.wvi");
    return p;
}

class PresetPersistStreamTest : public ::testing::Test {
protected:
    // COM is ready before a test body runs and is closed only after the body's streams and filters
    // are gone, since the fixture outlives the body's locals.
    PresetPersistStreamTest() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~PresetPersistStreamTest() override { CoUninitialize(); }

    // Holds the source waves, and is also the folder through which parent and child process
    // exchange files.
    ScratchFolder impulses_;
};

TEST_F(PresetPersistStreamTest, RoundTripThroughAMemoryStream) {
    Filter original;
    CLSID classId = {};
    EXPECT_EQ(original.persist->GetClassID(&classId), S_OK);
    EXPECT_TRUE(IsEqualCLSID(classId, CLSID_ConvoFilter));
    // S_OK means dirty: a new filter counts as unsaved. The save with TRUE below clears that,
    // while the copy is still dirty after a load and a save with FALSE.
    EXPECT_EQ(original.persist->IsDirty(), S_OK);

    const ConvoParams varied = VariedRecord();
    original.control->SetParams(&varied);
    Com<IStream> stream(NewMemoryStream());
    ASSERT_EQ(original.persist->Save(stream.get(), TRUE), S_OK);
    EXPECT_EQ(original.persist->IsDirty(), S_FALSE);
    const std::vector<uint8_t> saved = StreamBytes(stream.get());
    // No impulse is packaged, so the preset is just the base: its size in the first four bytes,
    // then the 16 bytes of the interface id, with nothing appended after the record.
    ASSERT_EQ(saved.size(), kPresetBaseSize);
    EXPECT_EQ(StoredU32(saved, 0), kPresetBaseSize);
    EXPECT_EQ(std::memcmp(saved.data() + 4, &IID_IConvoControl, 16), 0);

    Filter copy;
    Rewind(stream.get());
    ASSERT_EQ(copy.persist->Load(stream.get()), S_OK);
    EXPECT_TRUE(SameRecord(copy.Params(), varied));
    Com<IStream> again(NewMemoryStream());
    ASSERT_EQ(copy.persist->Save(again.get(), FALSE), S_OK);
    EXPECT_EQ(copy.persist->IsDirty(), S_OK);
    EXPECT_EQ(StreamBytes(again.get()), saved);

    EXPECT_EQ(copy.persist->Load(nullptr), E_POINTER);
    EXPECT_EQ(copy.persist->Save(nullptr, TRUE), E_POINTER);
    EXPECT_EQ(copy.persist->GetSizeMax(nullptr), E_POINTER);
}

// With no entry the size is 1256; an entry is held to 512 through 3000000, so 100 gives 512,
// 5000000 gives 3000000 and 20000 is used as it stands.
TEST_F(PresetPersistStreamTest, SizeMaxFollowsTheMetricsEntry) {
    Filter filter;
    struct Case {
        const char* entry;  // null: no entry
        ULONGLONG expected;
    } const cases[] = {{nullptr, 1256}, {"100", 512}, {"5000000", 3000000}, {"20000", 20000}};
    // An entry left on the machine would spoil the first case, which expects none.
    MetricEntry::Remove("6001");
    for (const Case& c : cases) {
        std::optional<MetricEntry> entry;
        if (c.entry != nullptr) {
            entry.emplace("6001", c.entry);
        }
        ULARGE_INTEGER size = {};
        ASSERT_EQ(filter.persist->GetSizeMax(&size), S_OK);
        EXPECT_EQ(size.QuadPart, c.expected) << (c.entry ? c.entry : "no entry");
    }
}

TEST_F(PresetPersistStreamTest, BrokenStreamLeavesTheRecordAndFailsTheSave) {
    const std::string wave = WriteStereoImpulse(impulses_.File("hall.wav"), 4000, 5);
    Filter source;
    source.control->SetImpulseFile(wave.c_str());
    ASSERT_EQ(source.packaging->PackageIntoPreset(), S_OK);
    Com<IStream> good(NewMemoryStream());
    ASSERT_EQ(source.persist->Save(good.get(), TRUE), S_OK);
    const std::vector<uint8_t> preset = StreamBytes(good.get());
    // A packaged preset is the base followed by the whole packaged file, so a breaking stream can
    // cut it in either part.
    ASSERT_EQ(preset.size(), kPresetBaseSize + std::filesystem::file_size(source.PackagedPath()));

    constexpr HRESULT kReadFault = STG_E_READFAULT;
    constexpr HRESULT kWriteFault = STG_E_MEDIUMFULL;
    Filter target;
    const ConvoParams before = target.Params();
    // Each limit falls short of the whole preset, and 0 already fails the first read. Load must
    // pass on the stream's own error code and must not have changed the record by then.
    for (ULONG limit : {0ul, 12ul, 20ul, 700ul, 1255ul}) {
        BreakingStream stream(StreamHolding(preset), limit, kReadFault);
        EXPECT_EQ(target.persist->Load(&stream), kReadFault) << limit;
        EXPECT_TRUE(SameRecord(target.Params(), before)) << limit;
    }
    // The last limit lets all but one byte through, so even a save that breaks on its final byte
    // must fail.
    for (ULONG limit : {10ul, 1256ul, 4000ul, static_cast<ULONG>(preset.size() - 1)}) {
        // The earlier successful save cleared the dirty state; this change sets it again, and the
        // failed save must not clear it although it is called with TRUE.
        source.control->SetWetLevel(static_cast<int32_t>(limit % 100));
        BreakingStream stream(NewMemoryStream(), limit, kWriteFault);
        EXPECT_EQ(source.persist->Save(&stream, TRUE), kWriteFault) << limit;
        EXPECT_EQ(source.persist->IsDirty(), S_OK) << limit;
    }
}

// Values no control can set, in a preset written by hand: the output stays
// what the nearest settable values give, and finite.
TEST_F(PresetPersistStreamTest, CraftedPresetsStreamAsTheirClampedValues) {
    const std::string wave = WriteStereoImpulse(impulses_.File("room.wav"), 3000, 17);
    ConvoParams base = kBuiltInPresets[0].Params;
    std::strcpy(base.ImpulseFile, wave.c_str());
    base.DryLevel = -60;
    struct Case {
        const char* name;
        void (*craft)(ConvoParams&);
        void (*clamped)(ConvoParams&);
    } const cases[] = {
        {"DryLevel 30000", [](ConvoParams& p) { p.DryLevel = 30000; }, [](ConvoParams& p) { p.DryLevel = 200; }},
        {"WetLevel 30000", [](ConvoParams& p) { p.WetLevel = 30000; }, [](ConvoParams& p) { p.WetLevel = 200; }},
        {"HighShelfGain 5000", [](ConvoParams& p) { p.HighShelfOn = 1, p.HighShelfGain = 5000; },
         [](ConvoParams& p) { p.HighShelfOn = 1, p.HighShelfGain = 150; }},
        {"LowShelfGain 5000", [](ConvoParams& p) { p.LowShelfOn = 1, p.LowShelfGain = 5000; },
         [](ConvoParams& p) { p.LowShelfOn = 1, p.LowShelfGain = 150; }},
        {"envelope level near INT32_MIN",
         [](ConvoParams& p) {
             p.ApplyEnvelope = 1, p.EnvelopePoints[1] = {1000, INT32_MIN + 3};
         },
         [](ConvoParams& p) {
             p.ApplyEnvelope = 1, p.EnvelopePoints[1] = {1000, 0};
         }},
    };
    for (const Case& c : cases) {
        ConvoParams crafted = base;
        c.craft(crafted);
        ConvoParams settable = base;
        c.clamped(settable);
        Filter hostile;
        // The crafted record goes in as preset bytes, past the control interface, while the
        // reference is set through SetParams with the clamped values.
        Com<IStream> stream(StreamHolding(PresetBytes(kPresetBaseSize, IID_IConvoControl, crafted)));
        ASSERT_EQ(hostile.persist->Load(stream.get()), S_OK) << c.name;
        Filter reference;
        reference.control->SetParams(&settable);
        const std::vector<float> out = Render(hostile.Engine());
        const std::vector<float> want = Render(reference.Engine());
        ASSERT_FALSE(out.empty()) << c.name;
        ASSERT_EQ(out.size(), want.size()) << c.name;
        size_t nonFinite = 0;
        size_t differing = 0;
        double peak = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            nonFinite += std::isfinite(out[i]) ? 0 : 1;
            // A NaN differs from everything, itself included, so it is counted here as well as
            // above; the peak skips it, because max keeps its first argument when the comparison
            // is false.
            differing += out[i] == want[i] ? 0 : 1;
            peak = std::max(peak, std::fabs(double(out[i])));
        }
        EXPECT_EQ(nonFinite, 0u) << c.name << ": of " << out.size() << " samples";
        EXPECT_EQ(differing, 0u) << c.name << ": of " << out.size() << " samples, peak " << peak;
    }
}

TEST_F(PresetPersistStreamTest, TwoFiltersExchangeTheirPackagedImpulses) {
    const std::string waveA = WriteStereoImpulse(impulses_.File("a.wav"), 2200, 31);
    const std::string waveB = WriteStereoImpulse(impulses_.File("b.wav"), 1500, 32);
    for (bool destroyAFirst : {true, false}) {
        auto a = std::make_unique<Filter>();
        auto b = std::make_unique<Filter>();
        a->control->SetImpulseFile(waveA.c_str());
        b->control->SetImpulseFile(waveB.c_str());
        const std::vector<float> wantA = Render(a->Engine());
        const std::vector<float> wantB = Render(b->Engine());
        ASSERT_EQ(a->packaging->PackageIntoPreset(), S_OK);
        ASSERT_EQ(b->packaging->PackageIntoPreset(), S_OK);
        // The paths stay the same through the loads below: a preset replaces the contents of the
        // filter's own file and does not point it at the file of the filter that saved it.
        const std::string pathA = a->PackagedPath();
        const std::string pathB = b->PackagedPath();
        ASSERT_NE(pathA, pathB);
        const std::vector<uint8_t> packagedA = ReadWholeFile(pathA);
        const std::vector<uint8_t> packagedB = ReadWholeFile(pathB);
        ASSERT_NE(packagedA, packagedB);

        Com<IStream> presetA(NewMemoryStream());
        Com<IStream> presetB(NewMemoryStream());
        ASSERT_EQ(a->persist->Save(presetA.get(), TRUE), S_OK);
        ASSERT_EQ(b->persist->Save(presetB.get(), TRUE), S_OK);
        Rewind(presetA.get());
        Rewind(presetB.get());
        ASSERT_EQ(a->persist->Load(presetB.get()), S_OK);
        ASSERT_EQ(b->persist->Load(presetA.get()), S_OK);
        EXPECT_EQ(ReadWholeFile(pathA), packagedB);
        EXPECT_EQ(ReadWholeFile(pathB), packagedA);
        EXPECT_EQ(Render(a->Engine()), wantB);
        EXPECT_EQ(Render(b->Engine()), wantA);

        // Each filter now holds the other's impulse, so after a is destroyed b must still render
        // wantA from its own file.
        if (destroyAFirst) {
            a.reset();
            EXPECT_FALSE(std::filesystem::exists(pathA));
            EXPECT_EQ(ReadWholeFile(pathB), packagedA);
            EXPECT_EQ(Render(b->Engine()), wantA);
        } else {
            b.reset();
            EXPECT_FALSE(std::filesystem::exists(pathB));
            EXPECT_EQ(ReadWholeFile(pathA), packagedB);
            EXPECT_EQ(Render(a->Engine()), wantB);
        }
    }
}

// The child half of the fresh-process test: runs only when started by it.
constexpr char kChildFolder[] = "KV_PRESET_CHILD_FOLDER";

std::vector<float> FloatsOf(const std::vector<uint8_t>& bytes) {
    std::vector<float> floats(bytes.size() / sizeof(float));
    std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

// This test program again, running only the test `name` of this suite, with
// the folder the two halves share.
bool StartChild(const char* name, const std::string& folder, PROCESS_INFORMATION* child) {
    char program[MAX_PATH];
    if (GetModuleFileNameA(nullptr, program, MAX_PATH) == 0) {
        return false;
    }
    std::string command =
        std::string("\"") + program + "\" --gtest_filter=PresetPersistStreamTest." + name + " --gtest_brief=1";
    // The child inherits the parent's environment at creation, so the variable has to be set
    // before CreateProcessA. Its presence is what tells a child test not to skip.
    if (!SetEnvironmentVariableA(kChildFolder, folder.c_str())) {
        return false;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The command must be a writable buffer, hence data(). On success the caller owns both handles
    // in child and has to close them.
    const BOOL started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, child);
    // Cleared whether or not the start worked, so a child test run later in this process still
    // skips itself.
    SetEnvironmentVariableA(kChildFolder, nullptr);
    return started != FALSE;
}

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when the tick count wraps: from 4294967290 to 10 gives
        // 16 ms.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

// In an ordinary run of the suite the variable is unset and this test skips; as a child it loads
// the parent's preset and must render the parent's samples exactly.
TEST_F(PresetPersistStreamTest, FreshProcessChild) {
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr) {
        GTEST_SKIP() << "started by FreshProcessStreamsThePackagedImpulse";
    }
    const std::string base = folder;
    Filter filter;
    Com<IStream> stream(StreamHolding(ReadWholeFile(base + "\\preset.bin")));
    ASSERT_EQ(filter.persist->Load(stream.get()), S_OK);
    EXPECT_EQ(filter.persist->IsDirty(), S_OK);
    const std::vector<float> out = Render(filter.Engine());
    EXPECT_EQ(out, FloatsOf(ReadWholeFile(base + "\\expected.bin")));
    // Tells the parent that the checks ran: a skipped child also exits with 0.
    WriteWholeFile(base + "\\child-ran", {});
}

TEST_F(PresetPersistStreamTest, FreshProcessStreamsThePackagedImpulse) {
    const std::string wave = WriteStereoImpulse(impulses_.File("cave.wav"), 3000, 41);
    {
        // This scope destroys the filter before the child starts, so neither its memory nor its
        // packaged file can help the child.
        Filter filter;
        filter.control->SetImpulseFile(wave.c_str());
        const std::vector<float> expected = Render(filter.Engine());
        ASSERT_EQ(filter.packaging->PackageIntoPreset(), S_OK);
        Com<IStream> stream(NewMemoryStream());
        ASSERT_EQ(filter.persist->Save(stream.get(), TRUE), S_OK);
        WriteWholeFile(impulses_.File("preset.bin"), StreamBytes(stream.get()));
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(expected.data());
        WriteWholeFile(impulses_.File("expected.bin"),
                       std::vector<uint8_t>(bytes, bytes + expected.size() * sizeof(float)));
    }
    // Only the preset holds the impulse now.
    std::filesystem::remove(wave);

    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(StartChild("FreshProcessChild", impulses_.Path(), &child));
    // Starts as a failure, so a wait that times out or an exit code that cannot be read does not
    // pass for success.
    DWORD exitCode = 1;
    if (WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(child.hProcess, &exitCode);
    } else {
        TerminateProcess(child.hProcess, exitCode);
        ADD_FAILURE() << "the child did not finish within two minutes";
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(std::filesystem::exists(impulses_.File("child-ran"))) << "the child ran its checks";
}

// The child half of the killed-host test: loads a packaged preset, tells the
// parent where its packaged impulse lives, and waits to be killed.
TEST_F(PresetPersistStreamTest, KilledHostChild) {
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr) {
        GTEST_SKIP() << "started by KilledHostLeavesNoPackagedImpulse";
    }
    const std::string base = folder;
    Filter filter;
    Com<IStream> stream(StreamHolding(ReadWholeFile(base + "\\preset.bin")));
    ASSERT_EQ(filter.persist->Load(stream.get()), S_OK);
    const std::string path = filter.PackagedPath();
    WriteWholeFile(base + "\\child-path.part", std::vector<uint8_t>(path.begin(), path.end()));
    // Renamed once complete: the parent never reads half a path.
    ASSERT_TRUE(MoveFileA((base + "\\child-path.part").c_str(), (base + "\\child-path").c_str()));
    // Keeps the filter and its packaged file alive until the parent kills the process, so no
    // destructor runs.
    Sleep(INFINITE);
}

TEST_F(PresetPersistStreamTest, KilledHostLeavesNoPackagedImpulse) {
    const std::string wave = WriteStereoImpulse(impulses_.File("hall.wav"), 2000, 17);
    // This filter in the parent stays alive throughout: clearing up after the dead child must not
    // touch its file.
    Filter live;
    live.control->SetImpulseFile(wave.c_str());
    ASSERT_EQ(live.packaging->PackageIntoPreset(), S_OK);
    Com<IStream> stream(NewMemoryStream());
    ASSERT_EQ(live.persist->Save(stream.get(), TRUE), S_OK);
    WriteWholeFile(impulses_.File("preset.bin"), StreamBytes(stream.get()));
    const std::string livePath = live.PackagedPath();
    const std::vector<uint8_t> packaged = ReadWholeFile(livePath);
    ASSERT_FALSE(packaged.empty());

    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(StartChild("KilledHostChild", impulses_.Path(), &child));
    const std::string reported = impulses_.File("child-path");
    // Kept here and asserted only after the child is killed and its handles are closed; an
    // assertion at this point would leave the child sleeping forever.
    const bool loaded = WaitFor([&] { return std::filesystem::exists(reported); }, 60000);
    const std::vector<uint8_t> pathBytes = ReadWholeFile(reported);
    const std::string childPath(pathBytes.begin(), pathBytes.end());
    // The host dies with the filter object alive, as a crash or a kill leaves it.
    TerminateProcess(child.hProcess, 9);
    // Termination is asynchronous, so wait for the process to end before looking for its file.
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_TRUE(loaded) << "the child loaded the preset";
    ASSERT_FALSE(childPath.empty());
    EXPECT_NE(childPath, livePath);

    // No destructor ran in the child, so the file has to go without one; the wait allows for a
    // removal that lags behind the exit.
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(childPath); }, 5000)) << childPath << " is left behind";
    EXPECT_EQ(ReadWholeFile(livePath), packaged) << "a living object's file stays";
}

}  // namespace
