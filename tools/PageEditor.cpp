/*
 * Shows the filter's property pages in a standard property frame without a host application.
 * RunPageEditor creates the filter, sets it up from a preset and an impulse file, can stream a
 * WAVE file through it, and then opens the frame, whose call blocks until the frame is closed.
 * What has to happen meanwhile is done by a message hook on the same thread, which notes an IDOK
 * command in g_okPressed, and by a second thread, which drives the frame with window messages to
 * take screenshots. Both outcomes are looked at after the frame has returned.
 */
#include "tools/PageEditor.h"

#include "params/ConvoControl.h"
#include "params/ClassIds.h"
#include "tools/ComRef.h"
#include "tools/GraphPins.h"
#include "tools/HalvoraServer.h"
#include "tools/PngFile.h"
#include "tools/RenderMain.h"
#include "tools/RenderPresets.h"
#include "tools/WaveSourceFilter.h"

#include <windows.h>
#include <commctrl.h>
#include <control.h>
#include <dshow.h>
#include <olectl.h>
#include <prsht.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The frame is given the pages in this order. RunPageEditor copies them into an array with a fixed
// size of 4, so another page has to be counted there too.
const CLSID* const kPageClasses[] = {&CLSID_GeneralPage, &CLSID_EnvelopePage, &CLSID_SummaryPage, &CLSID_RecoverPage};

// The page command that opens the About box.
constexpr WPARAM kAboutCommand = 41001;
// Limits both the wait for a window to appear and the final wait for the screenshot thread.
constexpr DWORD kWindowWaitMs = 15000;

class ComApartment {
public:
    // A single-threaded apartment, as COM objects with windows of their own, such as property
    // pages, need.
    ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        // Only a successful CoInitializeEx may be balanced by CoUninitialize; S_FALSE, for a
        // thread that was already initialized, counts as success.
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    HRESULT Result() const { return hr_; }

private:
    HRESULT hr_;
};

// The page classes of a DLL that is not registered, made known to COM for
// this process while the frame creates its pages.
class PageClassRegistration {
public:
    // Also cleans up after a Register that failed part of the way: cookies_ holds exactly the
    // classes that were registered.
    ~PageClassRegistration() {
        for (DWORD cookie : cookies_)
            CoRevokeClassObject(cookie);
    }
    bool Register(const PageEditorOptions& options, const LoadedLibrary& library, std::string* message) {
        // Without a DLL path the registered server is used, and COM finds the page classes by
        // itself.
        if (options.Dll.empty())
            return true;
        for (const CLSID* clsid : kPageClasses) {
            ComRef<IClassFactory> factory;
            if (FAILED(GetHalvoraFactory(options.Dll, library, *clsid, factory.out(), message)))
                return false;
            DWORD cookie = 0;
            // COM keeps its own reference to the factory until the cookie is revoked, so the local
            // one may go at the end of each turn.
            const HRESULT hr =
                CoRegisterClassObject(*clsid, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
            if (FAILED(hr)) {
                *message = "cannot offer the property pages: " + HResultText(hr);
                return false;
            }
            cookies_.push_back(cookie);
        }
        return true;
    }

private:
    std::vector<DWORD> cookies_;
};

// A file streaming through Halvora while the pages are open: to the default
// audio renderer, or, on a system without one, to a null renderer that plays
// in real time.
class Playback {
public:
    // The graph is stopped while its interfaces are still held, as the members are released after
    // this body has run. media_ is empty when Start failed before the graph was complete.
    ~Playback() {
        if (media_.get())
            media_->Stop();
    }
    // Builds source, Halvora and renderer into one graph and runs it. Each step is skipped once hr
    // has failed, so the final message tells of the first failure.
    bool Start(IBaseFilter* halvora, const std::string& path, std::string* message) {
        // The file is opened before any COM work, so a bad file is reported in the reader's own
        // words.
        RenderWaveReader reader;
        if (!reader.Open(path.c_str(), message))
            return false;
        HRESULT hr =
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph_.outVoid());
        WaveSourceFilter* source = SUCCEEDED(hr) ? WaveSourceFilter::Create(std::move(reader)) : nullptr;
        ComRef<IBaseFilter> sourceRef(source);
        if (SUCCEEDED(hr))
            hr = graph_->AddFilter(source, L"WAVE Source");
        if (SUCCEEDED(hr))
            hr = graph_->AddFilter(halvora, L"Halvora");
        ComRef<IPin> sourceOut, halvoraIn, halvoraOut;
        if (SUCCEEDED(hr))
            hr = FindPin(source, PINDIR_OUTPUT, sourceOut.out());
        if (SUCCEEDED(hr))
            hr = FindPin(halvora, PINDIR_INPUT, halvoraIn.out());
        if (SUCCEEDED(hr))
            hr = FindPin(halvora, PINDIR_OUTPUT, halvoraOut.out());
        // ConnectDirect puts no other filter between source and Halvora: the connection fails
        // unless the two agree on a format. Behind Halvora, Render is free to insert converters.
        if (SUCCEEDED(hr))
            hr = graph_->ConnectDirect(sourceOut.get(), halvoraIn.get(), nullptr);
        // A failed Render is not an error yet; hr is replaced by the result of the fallback.
        if (SUCCEEDED(hr) && FAILED(graph_->Render(halvoraOut.get())))
            hr = RenderToNull(halvoraOut.get());
        if (SUCCEEDED(hr))
            hr = graph_->QueryInterface(IID_IMediaControl, media_.outVoid());
        if (SUCCEEDED(hr))
            hr = media_->Run();
        if (FAILED(hr)) {
            *message = path + ": cannot play it through Halvora: " + HResultText(hr);
            return false;
        }
        return true;
    }

private:
    HRESULT RenderToNull(IPin* out) {
        // {C1F400A4-3F08-11D3-9F0B-006008039E37}
        static const CLSID kNullRenderer = {
            0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
        ComRef<IBaseFilter> renderer;
        HRESULT hr =
            CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer.outVoid());
        if (SUCCEEDED(hr))
            hr = graph_->AddFilter(renderer.get(), L"Null Renderer");
        ComRef<IPin> in;
        if (SUCCEEDED(hr))
            hr = FindPin(renderer.get(), PINDIR_INPUT, in.out());
        // Connected by hand, because Render would choose a renderer itself instead of using the
        // one just added.
        if (SUCCEEDED(hr))
            hr = graph_->ConnectDirect(out, in.get(), nullptr);
        return hr;
    }

    // Both refer to the same graph object. media_ is set only after all connections have been
    // made, so the destructor can tell from it whether there is anything to stop.
    ComRef<IGraphBuilder> graph_;
    ComRef<IMediaControl> media_;
};

// Whether the frame was closed with OK: its WM_COMMAND IDOK, seen on the way
// to the frame window.
bool g_okPressed = false;

// A WH_CALLWNDPROC hook sees messages that are sent, before the window procedure gets them; posted
// ones pass it by. A hook procedure has no parameter for user data, which is why the result is a
// global.
LRESULT CALLBACK WatchForOk(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == WM_COMMAND && LOWORD(call->wParam) == IDOK &&
            !(GetWindowLongW(call->hwnd, GWL_STYLE) & WS_CHILD)) {
            g_okPressed = true;
        }
    }
    // Called for every code, so that other hooks on the thread still get the message.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// --- Screenshots, taken from a second thread while the frame runs. ---

struct WindowSearch {
    HWND exclude;
    const char* titlePrefix;
    HWND found;
};

// An empty prefix matches any title, which is how the frame itself is found. Returning FALSE ends
// the enumeration at the first match, and found stays null when there is none.
BOOL CALLBACK FindTopWindow(HWND window, LPARAM param) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    char title[128] = "";
    GetWindowTextA(window, title, sizeof title);
    if (window != search->exclude && IsWindowVisible(window) &&
        std::strncmp(title, search->titlePrefix, std::strlen(search->titlePrefix)) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Looks every 50 ms, up to 300 times, for a visible window of the given thread only, so windows of
// other programs with the same title do not count. Only the sleeps are added up, so the real wait
// can be somewhat longer. Returns null when the time is up.
HWND WaitForWindow(DWORD thread, const char* titlePrefix, HWND exclude) {
    for (DWORD waited = 0; waited < kWindowWaitMs; waited += 50) {
        WindowSearch search = {exclude, titlePrefix, nullptr};
        EnumThreadWindows(thread, FindTopWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        Sleep(50);
    }
    return nullptr;
}

// The window's client area as it is on the screen.
bool CaptureWindow(HWND window, const std::string& path) {
    RECT rect;
    if (!GetClientRect(window, &rect))
        return false;
    // Treats the rectangle as two points and moves both from client to screen coordinates, which
    // the copy from the screen needs.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for a bitmap with its top row first, the row order WritePngFile
    // expects; a positive one would give an upside-down picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel no row needs padding, so pixel i starts at byte i * 4 throughout the
    // bitmap.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool done = false;
    if (memory && bitmap) {
        const HGDIOBJ previous = SelectObject(memory, bitmap);
        // The source is the whole screen, so another window lying over this one is captured with
        // it.
        done = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
        // GDI may hold drawing calls back in a batch; they have to be finished before the bitmap's
        // memory is read directly.
        GdiFlush();
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memory, previous);
    }
    std::vector<uint8_t> rgb;
    if (done) {
        // The bitmap stores blue, green, red and an unused byte: 10, 20, 30, 0 becomes 30, 20, 10.
        // This has to happen before DeleteObject, which frees the memory behind bits.
        const uint8_t* bgra = static_cast<const uint8_t*>(bits);
        rgb.resize(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            rgb[i * 3] = bgra[i * 4 + 2];
            rgb[i * 3 + 1] = bgra[i * 4 + 1];
            rgb[i * 3 + 2] = bgra[i * 4];
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return done && WritePngFile(path, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rgb);
}

// Set up by RunPageEditor before the thread starts; the thread writes only failure. It stays empty
// when all went well, and a later failure replaces an earlier one.
struct ScreenshotJob {
    DWORD frameThread;
    std::string folder;
    std::string failure;
};

// The page's own dialog inside the frame's current page.
HWND CurrentPage(HWND sheet) {
    // The frame wraps each page in a dialog of its own, so the page's dialog is the first child of
    // what the sheet returns. Without a child, the wrapper itself is used.
    const HWND holder = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    const HWND page = holder ? GetWindow(holder, GW_CHILD) : nullptr;
    return page ? page : holder;
}

// Needs its own thread because the frame's message loop keeps the main one busy until the frame
// closes. Messages sent from here are handled in that loop, and each SendMessage returns only when
// the frame is done with it.
DWORD WINAPI TakeScreenshots(void* param) {
    ScreenshotJob* job = static_cast<ScreenshotJob*>(param);
    const HWND sheet = WaitForWindow(job->frameThread, "", nullptr);
    if (!sheet) {
        job->failure = "the property frame did not appear";
        return 1;
    }
    // The window can be found before it has finished drawing, so it gets half a second more.
    Sleep(500);
    const HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    // Without a tab control the count is 0 and the loop is skipped, but the About box is still
    // tried.
    const int count = tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        SendMessageW(sheet, PSM_SETCURSEL, i, 0);
        // Long enough for the status line's first poll.
        Sleep(1200);
        char title[64] = "";
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = title;
        item.cchTextMax = sizeof title;
        // The item holds a pointer to title, which the frame's thread can fill because both
        // threads share one process. The title becomes part of the file name: a first tab named X
        // gives page-1-X.png.
        SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        const std::string path = job->folder + "\\page-" + std::to_string(i + 1) + "-" + title + ".png";
        if (!CaptureWindow(sheet, path))
            job->failure = "cannot write " + path;
    }
    const HWND page = CurrentPage(sheet);
    // Posted, not sent: a modal box opened by the command would hold up a SendMessage until it was
    // closed, and it is this thread that has to capture and close it.
    PostMessageW(page, WM_COMMAND, kAboutCommand, 0);
    // The sheet is excluded, so its own title can never be mistaken for the About box.
    const HWND about = WaitForWindow(job->frameThread, "About", sheet);
    if (about) {
        Sleep(500);
        const std::string path = job->folder + "\\about.png";
        if (!CaptureWindow(about, path))
            job->failure = "cannot write " + path;
        PostMessageW(about, WM_COMMAND, IDOK, 0);
        Sleep(300);
    } else {
        job->failure = "the About box did not appear";
    }
    // Reached whether or not the box appeared. Closing the frame is what lets
    // OleCreatePropertyFrame return on the main thread.
    PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
    return 0;
}

}  // namespace

std::string PageEditorUsage() {
    return "usage: kvpages [--dll PATH] [--load-preset FILE] [--impulse FILE] [--save-preset FILE]\n"
           "               [--play FILE.wav] [--screenshots FOLDER]\n"
           "Opens Halvora's property pages. Every change takes effect at once; with --save-preset the\n"
           "settings are saved when the frame is closed with OK. --play streams a WAVE file through\n"
           "the filter while the pages are open. --screenshots captures every page and the About box\n"
           "into the folder as PNG files and closes the frame.\n";
}

bool ParsePageEditorOptions(int argc, const char* const* argv, PageEditorOptions* options, std::string* message) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Ends the parsing at once, so nothing after the help option is checked.
        if (option == "--help" || option == "-h") {
            options->Help = true;
            return true;
        }
        // Every other option takes a value and stores it in a string member, so finding the member
        // is all that differs between them.
        std::string* target = option == "--dll"           ? &options->Dll
                              : option == "--load-preset" ? &options->LoadPreset
                              : option == "--impulse"     ? &options->Impulse
                              : option == "--save-preset" ? &options->SavePreset
                              : option == "--play"        ? &options->Play
                              : option == "--screenshots" ? &options->Screenshots
                                                          : nullptr;
        if (!target) {
            *message = "unknown option " + option;
            return false;
        }
        // An empty value is refused because an empty string in PageEditorOptions means that the
        // option was not given.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            *message = option + " needs a value";
            return false;
        }
        *target = argv[++i];
    }
    return true;
}

// *message can be filled on success too, with the note that the settings were saved, so callers
// have to go by the return value.
int RunPageEditor(const PageEditorOptions& options, std::string* message) {
    // Declared in the order of teardown, last first.
    ComApartment com;
    if (FAILED(com.Result())) {
        *message = "cannot start COM: " + HResultText(com.Result());
        return 1;
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Declared before the filter, the page classes and the playback, so it is destroyed after all
    // of them and their code stays loaded while they are released.
    LoadedLibrary library(options.Dll);
    ComRef<IBaseFilter> halvora;
    if (FAILED(CreateHalvora(options.Dll, library, halvora.out(), message)))
        return 1;
    PageClassRegistration pages;
    if (!pages.Register(options, library, message))
        return 1;
    RenderOptions presets;
    presets.LoadPreset = options.LoadPreset;
    presets.SavePreset = options.SavePreset;
    // Comes before the impulse file is set, so that --impulse replaces the preset's choice and not
    // the other way round.
    if (!LoadPresetOption(halvora.get(), presets, message))
        return 1;
    if (!options.Impulse.empty()) {
        ComRef<IConvoControl> control;
        if (FAILED(halvora->QueryInterface(IID_IConvoControl, control.outVoid()))) {
            *message = "the filter has no control interface: not Halvora";
            return 1;
        }
        control->SetImpulseFile(options.Impulse.c_str());
        control->SetImpulsePackaged(0);
    }
    // The last of the COM holders, so playback stops before the page classes are revoked and the
    // filter is released.
    Playback playback;
    if (!options.Play.empty() && !playback.Start(halvora.get(), options.Play, message))
        return 1;

    // Carries this thread's id because the frame's windows will belong to the thread that opens
    // it.
    ScreenshotJob job = {GetCurrentThreadId(), options.Screenshots, std::string()};
    HANDLE screenshots = nullptr;
    if (!options.Screenshots.empty()) {
        // The result is ignored because the call also fails when the folder already exists. Only
        // the last level of the path is created.
        CreateDirectoryA(options.Screenshots.c_str(), nullptr);
        // Has to start before the frame opens, since the call below does not return until the
        // frame is closed; the thread waits for the window to appear.
        screenshots = CreateThread(nullptr, 0, TakeScreenshots, &job, 0, nullptr);
    }
    // Limited to this thread and removed right after the frame closes. A hook procedure in the
    // same process and thread needs no module handle.
    const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchForOk, nullptr, GetCurrentThreadId());
    IUnknown* object = halvora.get();
    CLSID classes[4];
    for (int i = 0; i < 4; ++i)
        classes[i] = *kPageClasses[i];
    const HRESULT hr = OleCreatePropertyFrame(nullptr, 0, 0, L"Halvora", 1, &object, 4, classes, 0, 0, nullptr);
    if (hook)
        UnhookWindowsHookEx(hook);
    if (screenshots) {
        WaitForSingleObject(screenshots, kWindowWaitMs);
        CloseHandle(screenshots);
    }
    if (FAILED(hr)) {
        *message = "cannot open the property frame: " + HResultText(hr);
        return 1;
    }
    // A failed screenshot makes the whole run fail, and the settings are then not saved.
    if (!job.failure.empty()) {
        *message = job.failure;
        return 1;
    }
    // The preset is written from the filter itself after the frame has gone, so it holds what the
    // pages left there.
    if (g_okPressed && !options.SavePreset.empty()) {
        RenderOptions save;
        save.SavePreset = options.SavePreset;
        if (!SavePresetOption(halvora.get(), save, message))
            return 1;
        *message = "settings saved to " + options.SavePreset;
    }
    return 0;
}
