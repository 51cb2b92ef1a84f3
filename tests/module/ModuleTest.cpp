// korventa.dll as COM and DirectShow see it: regsvr32 registration, the
// filter mapper entry, the class factory and the unload accounting.
#include "tests/baseclasses/ServerEntryChecks.h"
#include "tests/baseclasses/ServerProbe.h"

#include "module/ClassIds.h"

#include <dshow.h>
#include <gtest/gtest.h>

namespace {

const WCHAR kLibrary[] = L"korventa.dll";

TEST(KorventaRegistration, Regsvr32EntersAndRemovesTheFilter) {
    ComThread com;
    const std::wstring library = BesideTestProgram(kLibrary);
    const std::wstring key = ClsidKey(CLSID_ConvoFilter);
    ASSERT_EQ(RunRegsvr32(library, false), 0);

    bool found = false;
    EXPECT_EQ(ReadClassesRootString(key, nullptr, &found), L"Veltrane Halvora");
    const std::wstring server = ReadClassesRootString(key + L"\\InprocServer32", nullptr, &found);
    EXPECT_EQ(lstrcmpiW(server.c_str(), library.c_str()), 0);
    EXPECT_EQ(ReadClassesRootString(key + L"\\InprocServer32", L"ThreadingModel", &found), L"Both");
    std::wstring name;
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
            pin->Release();
        }
    }
    filter->Release();

    ASSERT_EQ(RunRegsvr32(library, true), 0);
    ReadClassesRootString(key, nullptr, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(MapperListsAudioFilter(CLSID_ConvoFilter, 0x200000, &name));
}

class KorventaEntryPoints : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ready()); }

    ComThread com;
    LoadedServer server{kLibrary};
};

TEST_F(KorventaEntryPoints, ClassObjectLookup) {
    void* object = nullptr;
    EXPECT_EQ(server.GetClassObject(CLSID_ConvoFilter, IID_IPersist, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(server.GetClassObject(CLSID_FilterGraph, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    IClassFactory* factory = server.Factory(CLSID_ConvoFilter);
    ASSERT_NE(factory, nullptr);
    factory->Release();
}

TEST_F(KorventaEntryPoints, CanUnloadOnlyWhenNothingIsAliveOrLocked) {
    ExpectUnloadAccounting(server, CLSID_ConvoFilter);
}

}  // namespace
