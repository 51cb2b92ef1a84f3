/*
 * Hosts controls in child windows of one long-lived frame, feeds them mouse and key messages, and
 * reads back their notifications and pixels. HostProc finds its ControlHost through the window's
 * user data, records each scroll message there and then lets onScroll answer it. The input helpers
 * send straight to the control, past the queue, while PumpUntil serves timers and painting and
 * discards real pointer input. Captures copy what the screen shows, so the frame must stay visible
 * and uncovered. A host starts the library before creating its window and shuts it down after
 * destroying it.
 */
#include "tests/controls/ControlHost.h"

#include "controls/CtlLib.h"
#include "tests/choosers/WindowShot.h"

#include <string>

namespace {

const char kHostClass[] = "KvControlTestHost";

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive while the window is being created, before the constructor
    // stores the pointer.
    auto* host = reinterpret_cast<ControlHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Created once and shared by all hosts. The system does not delete a brush returned for a
    // WM_CTLCOLOR message, so a new one per message would leak.
    static HBRUSH ground = CreateSolidBrush(ControlHost::kGround);
    switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(ground);
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (host != nullptr) {
            // The cast to SHORT keeps the sign: a high word of 0xFCE0 reads as -800, not 64736.
            const ScrollNote note{message, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)),
                                  reinterpret_cast<HWND>(lParam)};
            host->notes.push_back(note);
            if (host->onScroll) {
                // The callback gets the local note, not the element in the vector, so it may clear
                // or extend the notes while it runs.
                host->onScroll(note);
            }
        }
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The frame's share of the 1280 x 1024 test display. Test programs run in
// parallel on one display; a window of another program over a control would
// clip what the control draws and hide it from a capture, so each program
// holds one area, claimed with a named mutex that is released when the
// program ends, and its frame is topmost, above other programs' dialogs.
constexpr int kAreaWidth = 640;
constexpr int kAreaHeight = 512;
// Two columns by two rows. The position computed from the index in ClaimScreenArea relies on this
// layout.
constexpr int kAreas = 4;

POINT ClaimScreenArea() {
    constexpr DWORD kWaitMs = 120000;
    const DWORD start = GetTickCount();
    for (;;) {
        for (int i = 0; i < kAreas; ++i) {
            const std::string name = "KvControlTestArea" + std::to_string(i);
            // Opens the mutex if another program has already created it. FALSE leaves it unowned;
            // ownership is taken by the wait below.
            HANDLE area = CreateMutexA(nullptr, FALSE, name.c_str());
            if (area == nullptr) {
                continue;
            }
            const DWORD wait = WaitForSingleObject(area, 0);
            // Nothing releases the mutex explicitly, so an area whose last holder has ended can
            // come back as abandoned. The wait grants ownership in that case too.
            if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
                // Index 3 gives (640, 512). The handle stays open, since closing it would give up
                // the claim.
                return POINT{(i % 2) * kAreaWidth, (i / 2) * kAreaHeight};  // held until the program ends
            }
            // An area held elsewhere is tried again each round, so its handle must be closed or
            // handles would pile up.
            CloseHandle(area);
        }
        // The unsigned difference stays right when the tick count wraps around to 0.
        if (GetTickCount() - start >= kWaitMs) {
            return POINT{0, 0};  // shared then: a test that reads pixels may see another program's window
        }
        Sleep(50);
    }
}

}  // namespace

// Unmapping a top-level window costs Wine two seconds without a window
// manager, so one frame lives for the whole test program and each host is a
// child of it.
HWND TestFrame() {
    static HWND frame = [] {
        const POINT area = ClaimScreenArea();
        // With the offset of 20 the frame ends at 620 and 500 within its area, clear of the
        // neighbours.
        HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "controls", WS_POPUP | WS_VISIBLE, area.x + 20,
                                      area.y + 20, 600, 480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(window);
        return window;
    }();
    return frame;
}

namespace {

POINT Screen(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    return p;
}

}  // namespace

ControlHost::ControlHost(int width, int height) {
    CtlLib_Startup(GetModuleHandleA(nullptr));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kHostClass;
    // For a second host the class exists already; the call then fails and the first registration
    // stays in use.
    RegisterClassA(&wc);
    window = CreateWindowExA(0, kHostClass, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, TestFrame(), nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    // The window keeps this object's address, so a host must not be copied or moved.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    PumpFor(20);
}

ControlHost::~ControlHost() {
    DestroyWindow(window);
    // Messages still queued are dispatched while the library is running.
    PumpFor(10);
    CtlLib_Shutdown();
}

HWND ControlHost::Create(const char* className, DWORD style, int x, int y, int width, int height, int id) {
    HWND control =
        CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    // Paints at once, so a capture straight after creation shows the control.
    UpdateWindow(control);
    return control;
}

std::vector<int> ControlHost::Codes() const {
    std::vector<int> codes;
    for (const ScrollNote& note : notes) {
        codes.push_back(note.code);
    }
    return codes;
}

int ControlHost::Count(int code) const {
    int n = 0;
    for (const ScrollNote& note : notes) {
        n += note.code == code;
    }
    return n;
}

// The condition is tested after the queue has been emptied, and at least once even with a timeout
// of 0.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The tests send their own mouse messages; real pointer input
            // (also from other programs on the display) stays out.
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done()) {
            return true;
        }
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
        // Wakes on a new message or after 10 ms, so a condition that changes without a message is
        // noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(DWORD milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

ClientCapture::ClientCapture(HWND window) {
    UpdateWindow(window);
    RECT client;
    GetClientRect(window, &client);
    width_ = client.right;
    height_ = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    // A negative height stores the top row first, so At can index by y * width + x.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = GetDC(window);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
    // GDI may batch the copy; it must be finished before the bits are read directly.
    GdiFlush();
    const DWORD* source = static_cast<const DWORD*>(bits);
    // The section's memory goes away with the bitmap below, so the pixels are copied out first.
    pixels_.assign(source, source + static_cast<size_t>(width_) * height_);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(section);
    ReleaseDC(window, dc);
}

COLORREF ClientCapture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        // Matches no real colour, so comparing a pixel outside the window with an expected colour
        // fails.
        return CLR_INVALID;
    }
    const DWORD bgr = pixels_[static_cast<size_t>(y) * width_ + x];
    // The bitmap holds red in the high byte and COLORREF in the low one: 0x00C8DCF0 becomes
    // RGB(200, 220, 240).
    return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
}

void ClientCapture::Save(const char* name) const { SaveShotPixels(name, width_, -height_, pixels_.data()); }

// Copies the whole client area for one pixel; use one ClientCapture to read many.
COLORREF ClientPixel(HWND window, int x, int y) { return ClientCapture(window).At(x, y); }

void Press(HWND window, int x, int y, WPARAM keys) {
    const POINT p = Screen(window, x, y);
    SetCursorPos(p.x, p.y);
    SendMessageA(window, WM_LBUTTONDOWN, keys, MAKELPARAM(x, y));
}

void MoveTo(HWND window, int x, int y, WPARAM keys) {
    const POINT p = Screen(window, x, y);
    SetCursorPos(p.x, p.y);
    SendMessageA(window, WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
}

void Drag(HWND window, int x, int y, WPARAM keys) { SendMessageA(window, WM_MOUSEMOVE, keys, MAKELPARAM(x, y)); }

void Release(HWND window, int x, int y) { SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

void DoubleClick(HWND window, int x, int y) {
    // Windows sends this in place of the second button-down, so a caller that wants the full
    // sequence sends the first press and release itself.
    SendMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void Key(HWND window, UINT key, bool down) {
    // The low bits are the repeat count of 1. For a release the two top bits mark a key that was
    // down and is going up.
    SendMessageA(window, down ? WM_KEYDOWN : WM_KEYUP, key, down ? 1 : 0xC0000001);
}

void SetCtrl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit means held. Reading the whole table first keeps the other keys as they were;
    // the setting lasts until it is changed back.
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}
