// The test COM server built on the base layer, registered with regsvr32 and
// loaded by COM, and its unload accounting through its own entry points.
#include "tests/baseclasses/GraphTestFilters.h"
#include "tests/baseclasses/ServerProbe.h"

#include <gtest/gtest.h>

namespace {

const WCHAR kServer[] = L"kvtestserver.dll";

class ComThread {
public:
    ComThread() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComThread() { CoUninitialize(); }
};

TEST(TestServer, RegistersIsCreatedByComAndUnregisters) {
    ComThread com;
    const std::wstring library = BesideTestProgram(kServer);
    const std::wstring key = ClsidKey(CLSID_PassThrough);
    ASSERT_EQ(RunRegsvr32(library, false), 0);

    bool found = false;
    EXPECT_EQ(ReadClassesRootString(key, nullptr, &found), L"Base Layer Test Pass-Through");
    const std::wstring server = ReadClassesRootString(key + L"\\InprocServer32", nullptr, &found);
    EXPECT_EQ(lstrcmpiW(server.c_str(), library.c_str()), 0) << "InprocServer32 names " << server.size();
    EXPECT_EQ(ReadClassesRootString(key + L"\\InprocServer32", L"ThreadingModel", &found), L"Both");
    std::wstring name;
    EXPECT_TRUE(MapperListsAudioFilter(CLSID_PassThrough, MERIT_DO_NOT_USE, &name));
    EXPECT_EQ(name, L"Base Layer Test Pass-Through");
    EXPECT_FALSE(MapperListsAudioFilter(CLSID_PassThrough, MERIT_DO_NOT_USE + 1, &name));

    IBaseFilter* filter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_PassThrough, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    CLSID clsid = {};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_PassThrough));
    filter->Release();

    ASSERT_EQ(RunRegsvr32(library, true), 0);
    ReadClassesRootString(key, nullptr, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(MapperListsAudioFilter(CLSID_PassThrough, MERIT_DO_NOT_USE, &name));
    EXPECT_EQ(CoCreateInstance(CLSID_PassThrough, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              REGDB_E_CLASSNOTREG);
}

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFn)();

class ServerEntryPoints : public testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryW(BesideTestProgram(kServer).c_str());
        ASSERT_NE(m_module, nullptr);
        getClassObject = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
        canUnloadNow = reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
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
        EXPECT_EQ(getClassObject(CLSID_PassThrough, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        return factory;
    }

    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;

private:
    ComThread m_com;
    HMODULE m_module = nullptr;
};

TEST_F(ServerEntryPoints, ClassObjectLookup) {
    void* object = nullptr;
    EXPECT_EQ(getClassObject(CLSID_PassThrough, IID_IPersist, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(CLSID_TestSink, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(getClassObject(CLSID_PassThrough, IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
}

TEST_F(ServerEntryPoints, CanUnloadOnlyWithNothingAliveAndNoLock) {
    EXPECT_EQ(canUnloadNow(), S_OK);

    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "a filter is alive";
    filter->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);

    factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "the server is locked";
    factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(ServerEntryPoints, AggregationHandsOutTheInnerUnknownOnly) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    struct Outer : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        ULONG refs = 1;
    } outer;
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IBaseFilter, &object), E_NOINTERFACE);
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    // The inner object's interfaces count references on the outer one.
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    EXPECT_EQ(outer.refs, 2u);
    filter->Release();
    EXPECT_EQ(outer.refs, 1u);
    inner->Release();
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
