// The test COM server built on the base layer, registered with regsvr32 and
// loaded by COM, and its unload accounting through its own entry points.
#include "tests/baseclasses/GraphTestFilters.h"
#include "tests/baseclasses/ServerEntryChecks.h"
#include "tests/baseclasses/ServerProbe.h"

#include <gtest/gtest.h>

namespace {

const WCHAR kServer[] = L"kvtestserver.dll";

TEST(TestServer, RegistersIsCreatedByComAndUnregisters) {
    // Declared first and so destroyed last, after the registration.
    ComThread com;
    const std::wstring library = BesideTestProgram(kServer);
    const std::wstring key = ClsidKey(CLSID_PassThrough);
    Registration registration(library);
    ASSERT_EQ(registration.Result(), 0);

    bool found = false;
    EXPECT_EQ(ReadClassesRootString(key, nullptr, &found), L"Base Layer Test Pass-Through");
    const std::wstring server = ReadClassesRootString(key + L"\\InprocServer32", nullptr, &found);
    // The paths are compared without regard to case, as Windows file names are.
    EXPECT_EQ(lstrcmpiW(server.c_str(), library.c_str()), 0) << "InprocServer32 names " << server.size();
    EXPECT_EQ(ReadClassesRootString(key + L"\\InprocServer32", L"ThreadingModel", &found), L"Both");
    std::wstring name;
    // The two lookups pin the merit down: the filter is listed at MERIT_DO_NOT_USE and no longer
    // at one above it, so its merit is exactly MERIT_DO_NOT_USE.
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

    // Unregistering here also keeps the destructor from doing it a second time.
    ASSERT_EQ(registration.Unregister(), 0);
    ReadClassesRootString(key, nullptr, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(MapperListsAudioFilter(CLSID_PassThrough, MERIT_DO_NOT_USE, &name));
    EXPECT_EQ(CoCreateInstance(CLSID_PassThrough, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              REGDB_E_CLASSNOTREG);
}

// com_ is declared before server_, so the library is freed while COM is still initialised.
class ServerEntryPoints : public testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so null entry points are not called.
    void SetUp() override { ASSERT_TRUE(server_.Ready()); }

    ComThread com_;
    LoadedServer server_{kServer};
};

TEST_F(ServerEntryPoints, ClassObjectLookup) {
    void* object = nullptr;
    // The class is known but its factory has no IPersist, unlike the next lookup, where the class
    // itself is not served.
    EXPECT_EQ(server_.GetClassObject(CLSID_PassThrough, IID_IPersist, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(server_.GetClassObject(CLSID_TestSink, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(server_.GetClassObject(CLSID_PassThrough, IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
}

TEST_F(ServerEntryPoints, CanUnloadOnlyWithNothingAliveAndNoLock) {
    ExpectUnloadAccounting(server_, CLSID_PassThrough);
}

TEST_F(ServerEntryPoints, AggregationHandsOutTheInnerUnknownOnly) {
    IClassFactory* factory = server_.Factory(CLSID_PassThrough);
    ASSERT_NE(factory, nullptr);
    // Lives on the stack, so Release only counts and deletes nothing.
    struct Outer : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        ULONG refs = 1;
    } outer;
    void* object = nullptr;
    // Under aggregation only IUnknown may be asked for at creation.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IBaseFilter, &object), E_NOINTERFACE);
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    // The inner object's interfaces count references on the outer one.
    IBaseFilter* filter = nullptr;
    // The filter interface delegates its counting, so outer.refs goes from 1 to 2 and back to 1 on
    // Release. The inner unknown keeps its own count, and releasing it destroys the object.
    ASSERT_EQ(inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    EXPECT_EQ(outer.refs, 2u);
    filter->Release();
    EXPECT_EQ(outer.refs, 1u);
    inner->Release();
    factory->Release();
    // This also shows that the refused CreateInstance left no object behind.
    EXPECT_EQ(server_.CanUnloadNow(), S_OK);
}

}  // namespace
