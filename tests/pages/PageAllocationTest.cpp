// The four pages under memory shortage: a whole page session as a property
// frame drives it (create, SetPageSite, SetObjects, GetPageInfo, Activate,
// the page's messages, a filter notification, Apply, Deactivate,
// SetObjects(0), Release) runs once for every allocation its code makes,
// that allocation failing. Every call must come back with a result, and
// afterwards no window, GDI object or COM object of the session may remain.
#include "tests/baseclasses/AllocationFailures.h"
#include "tests/baseclasses/ServerProbe.h"
#include "tests/choosers/FreshIni.h"
#include "tests/soundfile/WaveFixtures.h"

#include "baseclasses/ClassFactory.h"
#include "baseclasses/ModuleState.h"
#include "choosers/SettingsStore.h"
#include "params/ClassIds.h"
#include "module/FactoryTable.h"
#include "module/ModuleLifetime.h"
#include "params/ConvoControl.h"
#include "resources/PageResources.h"
#include "soundfile/WaveReader.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ocidl.h>
#include <winternl.h>

#include <string>
#include <vector>

namespace {

using allocation_failures::Suspend;

template <typename T>
void ReleaseOnce(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// A frame's side of the page: static, so that it allocates nothing.
class Site final : public IPropertyPageSite {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPageSite)) {
            *object = static_cast<IPropertyPageSite*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
        *locale = LOCALE_USER_DEFAULT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
        *container = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }
};

Site g_site;

void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

HWND PageWindow(HWND parent) { return GetWindow(parent, GW_CHILD); }

int ThreadWindows() {
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND, LPARAM data) -> BOOL {
            ++*reinterpret_cast<int*>(data);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// The process's live GDI objects. GetGuiResources answers 0 under Wine, so
// the handle table the system maps into the process (the PEB's
// GdiSharedHandleTable: 65536 entries of 24 bytes, the owner's process id at
// byte 8, 0 under Wine, and the object type at byte 14, 0 when free) is
// counted instead; GdiCountingWorks checks the reading against bitmaps.
long GdiObjects() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // the header's TEB read
    const BYTE* peb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
#pragma GCC diagnostic pop
    const BYTE* table = *reinterpret_cast<const BYTE* const*>(peb + 0xF8);
    if (!table) {
        return -1;
    }
    const WORD process = static_cast<WORD>(GetCurrentProcessId());
    long count = 0;
    for (size_t i = 0; i < 0x10000; ++i) {
        const BYTE* entry = table + 24 * i;
        const WORD owner = *reinterpret_cast<const WORD*>(entry + 8);
        const WORD type = *reinterpret_cast<const WORD*>(entry + 14);
        count += type != 0 && (owner == 0 || owner == process) ? 1 : 0;
    }
    return count;
}

bool GdiCountingWorks() {
    const long before = GdiObjects();
    HBITMAP bitmaps[8];
    for (HBITMAP& bitmap : bitmaps) {
        bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    }
    const long during = GdiObjects();
    for (HBITMAP bitmap : bitmaps) {
        DeleteObject(bitmap);
    }
    return before >= 0 && during == before + 8 && GdiObjects() == before;
}

// A filter made under Suspend, set up so that every page has something to
// show: an impulse, a test tone name and an envelope.
IUnknown* PreparedFilter(const std::string& impulse) {
    Suspend testSide;
    IClassFactory* factory = nullptr;
    IUnknown* filter = nullptr;
    if (SUCCEEDED(GetClassObjectFromTable(ModuleFactoryTable(), CLSID_ConvoFilter, IID_IClassFactory,
                                          reinterpret_cast<void**>(&factory)))) {
        factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&filter));
        factory->Release();
    }
    IConvoControl* control = nullptr;
    if (filter && SUCCEEDED(filter->QueryInterface(IID_IConvoControl, reinterpret_cast<void**>(&control)))) {
        control->SetImpulseFile(impulse.c_str());
        control->SetTestFile(impulse.c_str());
        control->SetApplyEnvelope(1);
        const EnvelopePoint points[3] = {{0, 100}, {300, 60}, {1000, 0}};
        control->SetEnvelopePoints(points, 3);
        control->Release();
    }
    return filter;
}

// The session a property frame gives one page. Each step runs only when the
// ones before it succeeded; the releases always run.
void PageSession(const CLSID& pageClass, int fileCombo, HWND parent, const std::string& impulse,
                 const std::string& typed) {
    IUnknown* filter = PreparedFilter(impulse);
    IClassFactory* factory = nullptr;
    IPropertyPage* page = nullptr;
    HRESULT hr = filter ? GetClassObjectFromTable(ModuleFactoryTable(), pageClass, IID_IClassFactory,
                                                  reinterpret_cast<void**>(&factory))
                        : E_FAIL;
    if (SUCCEEDED(hr)) {
        hr = factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page));
        ReleaseOnce(factory);
    }
    bool sited = false;
    bool connected = false;
    bool active = false;
    if (SUCCEEDED(hr)) {
        hr = page->SetPageSite(&g_site);
        sited = SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr)) {
        hr = page->SetObjects(1, &filter);
        connected = SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr)) {
        PROPPAGEINFO info = {};
        hr = page->GetPageInfo(&info);
        if (SUCCEEDED(hr)) {
            CoTaskMemFree(info.pszTitle);
            CoTaskMemFree(info.pszDocString);
            CoTaskMemFree(info.pszHelpFile);
        }
    }
    if (SUCCEEDED(hr)) {
        const RECT rect = {0, 0, 500, 400};
        hr = page->Activate(parent, &rect, FALSE);
        active = SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr)) {
        const HWND window = PageWindow(parent);
        Pump();
        // The status timer's tick, the filter's change notification, a
        // repaint and a move, as the frame and the filter send them.
        SendMessageA(window, WM_TIMER, 1000, 0);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(32700, 0), 0);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const RECT moved = {10, 10, 520, 420};
        page->Move(&moved);
        page->Show(SW_SHOW);
        // The user types another file into the page's file box and leaves it.
        const HWND combo = GetDlgItem(window, fileCombo);
        SetWindowTextA(combo, typed.c_str());
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(fileCombo, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(combo));
        Pump();
        hr = page->Apply();
    }
    if (active) {
        page->Deactivate();
    }
    if (connected) {
        page->SetObjects(0, nullptr);
    }
    if (sited) {
        page->SetPageSite(nullptr);
    }
    ReleaseOnce(page);
    ReleaseOnce(filter);
    Pump();
}

struct PageCase {
    const char* name;
    const CLSID* pageClass;
    int fileCombo;
};
const PageCase kPages[] = {
    {"General", &CLSID_GeneralPage, IDC_IMPULSE_COMBO},
    {"Envelope", &CLSID_EnvelopePage, IDC_IMPULSE_COMBO},
    {"Summary", &CLSID_SummaryPage, IDC_IMPULSE_COMBO},
    {"Recover", &CLSID_RecoverPage, IDC_TEST_FILE_COMBO},
};

class PageAllocation : public testing::TestWithParam<PageCase> {};

TEST_P(PageAllocation, EveryFailedAllocationOfAPageSessionFailsCleanly) {
    AttachModule(GetModuleHandleA(nullptr));
    ComThread com;
    FreshIni ini;
    wavefixtures::ScratchDir scratch;
    const std::string impulse = scratch.Path("room.wav");
    const std::string typed = scratch.Path("hall.wav");
    for (const std::string& path : {impulse, typed}) {
        std::vector<float> samples(path == impulse ? 4000 : 2500);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = float((i * 7919) % 2001) - 1000.0f;
        }
        ASSERT_EQ(WaveWrite16(path.c_str(), samples.data(), nullptr, uint32_t(samples.size()), 22050, 1), 0);
    }
    // Lists for the MRU combo boxes to load.
    for (const char* section : {kImpulseMruSection, kTestFileMruSection, kFolderMruSection}) {
        FreshIni::Write(section, "Dir0", impulse.c_str());
        FreshIni::Write(section, "Dir1", scratch.Path("cave.wav").c_str());
    }
    const HWND parent = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                        nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);

    // Module-wide caches (library colours, cursors, window classes) are
    // made once by a first session and then kept: the baselines come after.
    PageSession(*GetParam().pageClass, GetParam().fileCombo, parent, impulse, typed);
    const int windows = ThreadWindows();
    ASSERT_TRUE(GdiCountingWorks());
    const long gdi = GdiObjects();
    // What each run left behind; run 0 fails nothing, run n allocation n.
    std::vector<std::string> leftovers;
    int run = 0;
    const std::vector<std::string> faults = allocation_failures::FailEachAllocation(
        [&] { PageSession(*GetParam().pageClass, GetParam().fileCombo, parent, impulse, typed); },
        [&] {
            std::string left;
            if (PageWindow(parent) != nullptr || ThreadWindows() != windows) {
                left += " windows";
                while (const HWND child = PageWindow(parent)) {
                    DestroyWindow(child);
                }
            }
            if (GdiObjects() != gdi) {
                left += " GDI objects " + std::to_string(GdiObjects() - gdi);
            }
            if (ModuleState::CanUnloadNow() != S_OK) {
                left += " COM objects " + std::to_string(ModuleState::LiveObjects());
            }
            if (!left.empty()) {
                leftovers.push_back("run " + std::to_string(run) + " left" + left);
            }
            ++run;
            return left.empty();
        });
    for (const std::string& fault : faults) {
        ADD_FAILURE() << fault;
    }
    for (const std::string& left : leftovers) {
        ADD_FAILURE() << left;
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
    DestroyWindow(parent);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageAllocation, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
