// A top-level test window that hosts library controls, records the scroll
// notifications they send and can answer them with the parent-side scroll
// handlers. The library is started for the host's lifetime.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

struct ScrollNote {
    UINT message;
    int code;
    int value;  // HIWORD of wParam, sign-extended
    HWND from;
};

class ControlHost {
public:
    ControlHost(int width = 480, int height = 360);
    ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    HWND Create(const char* className, DWORD style, int x, int y, int width, int height, int id = 1);

    HWND window = nullptr;
    std::vector<ScrollNote> notes;
    // Called for every notification after it was recorded.
    std::function<void(const ScrollNote&)> onScroll;
    // The brush answered to WM_CTLCOLORDLG and WM_CTLCOLORSTATIC.
    static constexpr COLORREF kGround = RGB(200, 220, 240);

    std::vector<int> Codes() const;
    int Count(int code) const;
};

// The topmost window of this test program that every host is a child of,
// in a screen area no other test program's frame uses at the same time.
HWND TestFrame();

// Dispatches queued messages other than pointer input until `done` holds or
// `timeoutMs` has passed; true when `done` held.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
void PumpFor(DWORD milliseconds);

// A window's client area as shown on the screen, copied once.
class ClientCapture {
public:
    explicit ClientCapture(HWND window);
    COLORREF At(int x, int y) const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Writes the copy as KV_SHOTS\<name>.bmp when KV_SHOTS names a folder.
    void Save(const char* name) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<DWORD> pixels_;
};

// One client pixel of a window as shown on the screen.
COLORREF ClientPixel(HWND window, int x, int y);

// Mouse messages at client coordinates; the system cursor is put there too so
// that timer ticks see the same point.
void Press(HWND window, int x, int y, WPARAM keys = MK_LBUTTON);
void MoveTo(HWND window, int x, int y, WPARAM keys = MK_LBUTTON);
// A mouse move message only; the system cursor stays where it is.
void Drag(HWND window, int x, int y, WPARAM keys = MK_LBUTTON);
void Release(HWND window, int x, int y);
void DoubleClick(HWND window, int x, int y);
void Key(HWND window, UINT key, bool down = true);
// Holds or releases Ctrl in the thread's keyboard state.
void SetCtrl(bool down);
