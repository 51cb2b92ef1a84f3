// korventa.dll as COM and DirectShow see it: regsvr32 registration, the
// filter mapper entry, the class factory and the unload accounting.
#include "tests/baseclasses/ServerEntryChecks.h"
#include "tests/baseclasses/ServerProbe.h"

#include "params/ClassIds.h"

#include <dshow.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Checks the library from two sides. The registration test goes through the system: it registers
// the library, compares the registry and the filter mapper with the table of classes, creates the
// filter by its class ID, then unregisters and expects the entries to be gone. The entry point
// tests work on a library loaded by their fixture, asking it for class factories and for whether
// it can be unloaded.
const WCHAR kLibrary[] = L"korventa.dll";

struct ServerClass {
    // A pointer, so that a class can be picked out of the table by address, as the property page
    // test does to skip the filter.
    const CLSID* clsid;
    const WCHAR* name;
};

// Serves as the expected registry entries and as the list of pages to create, so a class is
// covered by both tests once it has a line here.
const ServerClass kClasses[] = {
    {&CLSID_ConvoFilter, L"Veltrane Halvora"},
    {&CLSID_GeneralPage, L"Veltrane Halvora Property Page"},
    {&CLSID_EnvelopePage, L"Veltrane Halvora Property Page 2"},
    {&CLSID_RecoverPage, L"Veltrane Halvora Property Page 3"},
    {&CLSID_SummaryPage, L"Veltrane Halvora Property Page 4"},
};

// A file that cannot be opened gives an empty vector, so a caller has to rule that out before
// taking two equal results as a match.
std::vector<char> FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The copy these tests load and register is the library the build has just
// made, also when only the library was rebuilt.
TEST(KorventaLibrary, TheCopyBesideTheTestIsTheOneJustBuilt) {
    const std::vector<char> built = FileBytes(KV_BUILT_LIBRARY);
    ASSERT_FALSE(built.empty()) << KV_BUILT_LIBRARY;
    EXPECT_TRUE(FileBytes(BesideTestProgram(kLibrary)) == built);
}

TEST(KorventaRegistration, Regsvr32EntersAndRemovesTheFilter) {
    ComThread com;
    const std::wstring library = BesideTestProgram(kLibrary);
    Registration registration(library);
    ASSERT_EQ(registration.Result(), 0);

    bool found = false;
    for (const ServerClass& entry : kClasses) {
        const std::wstring classKey = ClsidKey(*entry.clsid);
        EXPECT_EQ(ReadClassesRootString(classKey, nullptr, &found), entry.name);
        const std::wstring server = ReadClassesRootString(classKey + L"\\InprocServer32", nullptr, &found);
        // Windows paths that differ only in case name the same file, so the comparison ignores
        // case.
        EXPECT_EQ(lstrcmpiW(server.c_str(), library.c_str()), 0) << entry.name;
        EXPECT_EQ(ReadClassesRootString(classKey + L"\\InprocServer32", L"ThreadingModel", &found), L"Both");
    }
    std::wstring name;
    // Asked twice to pin the merit from both sides: the filter has to be listed at 0x200000 and no
    // longer one above it.
    EXPECT_TRUE(MapperListsAudioFilter(CLSID_ConvoFilter, 0x200000, &name));
    EXPECT_EQ(name, L"Veltrane Halvora");
    EXPECT_FALSE(MapperListsAudioFilter(CLSID_ConvoFilter, 0x200001, &name)) << "merit is exactly 0x200000";

    IBaseFilter* filter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ConvoFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    for (const WCHAR* pinName : {L"Input", L"Output"}) {
        IPin* pin = nullptr;
        EXPECT_EQ(filter->FindPin(pinName, &pin), S_OK);
        if (pin) {
            // FindPin hands out a reference, which has to be given back before the filter goes.
            pin->Release();
        }
    }
    filter->Release();

    ASSERT_EQ(registration.Unregister(), 0);
    for (const ServerClass& entry : kClasses) {
        // Only the flag matters here; the returned text is dropped.
        ReadClassesRootString(ClsidKey(*entry.clsid), nullptr, &found);
        EXPECT_FALSE(found) << entry.name;
    }
    EXPECT_FALSE(MapperListsAudioFilter(CLSID_ConvoFilter, 0x200000, &name));
}

class KorventaEntryPoints : public testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test's body, so the tests can use server_
    // without asking again.
    void SetUp() override { ASSERT_TRUE(server_.Ready()); }

    // Declared before server_, so it is constructed first and destroyed last.
    ComThread com_;
    LoadedServer server_{kLibrary};
};

TEST_F(KorventaEntryPoints, ClassObjectLookup) {
    void* object = nullptr;
    EXPECT_EQ(server_.GetClassObject(CLSID_ConvoFilter, IID_IPersist, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // A class that exists in DirectShow but belongs to another library. The call before it asks
    // for a known class with an interface its factory lacks, hence the different error.
    EXPECT_EQ(server_.GetClassObject(CLSID_FilterGraph, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    IClassFactory* factory = server_.Factory(CLSID_ConvoFilter);
    ASSERT_NE(factory, nullptr);
    factory->Release();
}

TEST_F(KorventaEntryPoints, CanUnloadOnlyWhenNothingIsAliveOrLocked) {
    ExpectUnloadAccounting(server_, CLSID_ConvoFilter);
}

TEST_F(KorventaEntryPoints, CreatesThePropertyPages) {
    for (const ServerClass& entry : kClasses) {
        if (entry.clsid == &CLSID_ConvoFilter) {
            continue;
        }
        IClassFactory* factory = server_.Factory(*entry.clsid);
        ASSERT_NE(factory, nullptr) << entry.name;
        IUnknown* page = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
        // Released before the unload checks, so that the page alone can keep the library in use.
        factory->Release();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(server_.CanUnloadNow(), S_FALSE) << "a page is alive";
        page->Release();
        EXPECT_EQ(server_.CanUnloadNow(), S_OK);
    }
}

}  // namespace
