// korventa.dll as COM and DirectShow see it: regsvr32 registration, the
// filter mapper entry, the class factory and the unload accounting.
#include "tests/baseclasses/ServerProbe.h"

#include "module/ClassIds.h"

#include <dshow.h>
#include <gtest/gtest.h>

namespace {

const WCHAR kLibrary[] = L"korventa.dll";

class ComThread {
public:
    ComThread() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComThread() { CoUninitialize(); }
};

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

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFn)();

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class KorventaEntryPoints : public testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryW(BesideTestProgram(kLibrary).c_str());
        ASSERT_NE(m_module, nullptr);
        getClassObject = Export<GetClassObjectFn>(m_module, "DllGetClassObject");
        canUnloadNow = Export<CanUnloadNowFn>(m_module, "DllCanUnloadNow");
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_NE(canUnloadNow, nullptr);
    }
    void TearDown() override {
        if (m_module) {
            FreeLibrary(m_module);
        }
    }
    IClassFactory* Factory() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(getClassObject(CLSID_ConvoFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        return factory;
    }

    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;

private:
    ComThread m_com;
    HMODULE m_module = nullptr;
};

TEST_F(KorventaEntryPoints, ClassObjectLookup) {
    void* object = nullptr;
    EXPECT_EQ(getClassObject(CLSID_ConvoFilter, IID_IPersist, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(CLSID_FilterGraph, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    factory->Release();
}

TEST_F(KorventaEntryPoints, CanUnloadOnlyWhenNothingIsAliveOrLocked) {
    EXPECT_EQ(canUnloadNow(), S_OK);
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "a filter is alive";
    filter->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);

    factory = Factory();
    ASSERT_NE(factory, nullptr);
    factory->LockServer(TRUE);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "the server is locked";
    factory = Factory();
    ASSERT_NE(factory, nullptr);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
