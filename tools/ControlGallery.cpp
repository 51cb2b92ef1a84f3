// kvgallery: one window with every control of the control library in its
// states. With an output path it writes the window as a 24-bit BMP and
// leaves; without one it stays open for trying the controls by hand.
#include "controls/CtlLib.h"
#include "controls/CtlScrollHandlers.h"
#include "controls/CtlText.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a popup window of faders, trackbars, spinners and pictures, then either photographs it or
// runs it interactively. main creates the window, and Build fills it and records in Gallery the
// controls to be shown with the focus. In capture mode Pump lets the window paint, Screenshot
// copies it from the screen, and each recorded control is focused and patched into that one image
// before it is written. In interactive mode scroll messages reach GalleryProc, and OnScroll passes
// them to the handler for the control's class. The library is started before the controls are made
// and shut down after the message loop or the capture has ended.
const char kGalleryClass[] = "KvControlGallery";
constexpr int kWidth = 660;
constexpr int kHeight = 470;

struct Gallery {
    HWND window = nullptr;
    // One per kind, each shown with the focus in the capture.
    std::vector<HWND> focused;
    std::vector<HWND> buddies;
    // Kept here and not in Build because PCM_SETDIB is given a pointer into these bytes, which
    // thus stay valid after Build returns. Don't resize it while the pictures exist.
    std::vector<BYTE> dib;
};

// For a child window the menu argument carries the control id. The id is widened through INT_PTR
// first, so that the cast to a handle has pointer size.
HWND Child(HWND parent, const char* className, const char* text, DWORD style, int x, int y, int width, int height,
           int id = 0) {
    return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

// The font is a stock object, so it is shared by the labels and needs no DeleteObject.
void Label(HWND parent, const char* text, int x, int y, int width = 120) {
    HWND label = Child(parent, "STATIC", text, SS_LEFT, x, y, width, 16);
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
}

// Sends both limits before the position, so that the position meets the final range. Returns the
// control so that the call can wrap its creation.
HWND Range(HWND control, int32_t minimum, int32_t maximum, int32_t position) {
    SendMessageA(control, RCM_SETMIN, 0, minimum);
    SendMessageA(control, RCM_SETMAX, 0, maximum);
    SendMessageA(control, RCM_SETPOS, 1, position);
    return control;
}

// A 64 x 48 packed DIB of 256 colours: a colour wheel over a grey ramp.
std::vector<BYTE> SampleDib() {
    const int width = 64, height = 48;
    // Header, colour table and pixels lie back to back: 40 + 1024 + 3072 = 4136 bytes. DIB rows
    // must be multiples of four bytes; a width of 64 at one byte per pixel needs no padding.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + width * height);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 8;
    auto* table = reinterpret_cast<RGBQUAD*>(dib.data() + sizeof(BITMAPINFOHEADER));
    // The low six bits of k choose the hue and the top two the brightness: 4/4, 3/4, 2/4 or 1/4.
    // For k = 70, hue 6 and band 1 give r = 255 - 72 = 183 and g = 72, scaled to 137 and 54. The
    // factor 12 keeps each channel within 0 to 255 over its 21 or 22 steps.
    for (int k = 0; k < 256; ++k) {
        const int hue = k % 64, band = k / 64;
        const int r = hue < 21 ? 255 - hue * 12 : (hue < 42 ? 0 : (hue - 42) * 12);
        const int g = hue < 21 ? hue * 12 : (hue < 42 ? 255 - (hue - 21) * 12 : 0);
        const int b = hue < 21 ? 0 : (hue < 42 ? (hue - 21) * 12 : 255 - (hue - 42) * 12);
        // RGBQUAD stores blue first, then green and red.
        table[k] = {static_cast<BYTE>(b * (4 - band) / 4), static_cast<BYTE>(g * (4 - band) / 4),
                    static_cast<BYTE>(r * (4 - band) / 4), 0};
    }
    BYTE* pixels = dib.data() + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each 12 rows share a band, so x = 10, y = 30 gives 2 * 64 + 10 = 138. The height is
            // positive, which makes the rows bottom-up: the brightest band is at the bottom.
            pixels[y * width + x] = static_cast<BYTE>((y * 4 / height) * 64 + x);
        }
    }
    return dib;
}

void Build(Gallery& g) {
    HWND w = g.window;
    Label(w, "Faders", 16, 8, 160);
    for (int k = 0; k < 3; ++k) {
        HWND fader = Range(Child(w, CTL_FADER_CLASS, "", WS_TABSTOP | 0x1083, 30 + 52 * k, 32, 14, 150, 100 + k), -800,
                           200, k == 0 ? 0 : (k == 1 ? -300 : 120));
        if (k == 1) {
            EnableWindow(fader, FALSE);
        }
        // Build must record at least one control, since main focuses the first entry without
        // checking for an empty list.
        if (k == 2) {
            g.focused.push_back(fader);
        }
        Label(w, k == 0 ? "enabled" : (k == 1 ? "disabled" : "focused"), 18 + 52 * k, 186, 50);
    }
    Label(w, "Trackbars with arrow box", 200, 8, 200);
    Label(w, "Trackbars without arrow box", 200, 110, 200);
    for (int k = 0; k < 6; ++k) {
        const DWORD style = k < 3 ? 0x0002 : 0x0402;
        // The first three go in the upper group and the rest in the lower one, with the state
        // repeating every three: k = 4 lands at 132 + 24 = 156 and is disabled.
        const int y = (k < 3 ? 30 : 132) + 24 * (k % 3);
        HWND trackbar =
            Range(Child(w, CTL_TRACKBAR_CLASS, "", WS_TABSTOP | style, 200, y, 150, 16, 110 + k), 1, 5, 2 + k % 3);
        if (k % 3 == 1) {
            EnableWindow(trackbar, FALSE);
        }
        if (k % 3 == 2) {
            g.focused.push_back(trackbar);
        }
        Label(w, k % 3 == 0 ? "enabled" : (k % 3 == 1 ? "disabled" : "focused"), 360, y, 60);
    }
    Label(w, "Spinners with buddy", 440, 8, 200);
    const char* states[] = {"enabled", "disabled", "keeps focus"};
    for (int k = 0; k < 3; ++k) {
        const int y = 30 + 34 * k;
        HWND edit = Child(w, "EDIT", "", WS_BORDER | ES_RIGHT, 440, y, 60, 22, 120 + k);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        HWND spinner = Range(Child(w, CTL_SPINNER_CLASS, "", k == 2 ? 0x0011 : 0x4013, 0, 0, 13, 22, 130 + k), 20,
                             20000, 1500 + 2500 * k);
        SendMessageA(spinner, SPM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 8);
        char text[32];
        // The text is made from the position read back from the spinner, so the edit shows what
        // the control holds and not merely what was requested.
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(SendMessageA(spinner, RCM_GETPOS, 0, 0)));
        CtlText_GroupThousands(text);
        SetWindowTextA(edit, text);
        if (k == 1) {
            EnableWindow(edit, FALSE);
            EnableWindow(spinner, FALSE);
        }
        if (k == 2) {
            g.focused.push_back(spinner);
        }
        Label(w, states[k], 530, y + 3, 80);
        g.buddies.push_back(edit);
    }
    Label(w, "Pictures: bitmap, DIB, text; enabled and disabled", 16, 208, 320);
    g.dib = SampleDib();
    for (int k = 0; k < 6; ++k) {
        // The column selects the kind of picture and the row its state. For k = 4 that is x = 152,
        // y = 344: the DIB, disabled.
        const int x = 16 + 136 * (k % 3);
        const int y = 232 + 112 * (k / 3);
        HWND picture = Child(w, CTL_STATIC_CLASS, "", 0x7000 | (k % 3 == 2 ? 0x0005 : 0), x, y, 128, 100);
        SendMessageA(picture, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        if (k % 3 == 0) {
            // As the pages load it: the ground in the button-face colour.
            HBITMAP bitmap = CtlLib_LoadRecoloredBitmap(GetModuleHandleA(nullptr), CTL_IDB_PRODUCT,
                                                        GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE),
                                                        GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT),
                                                        GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWFRAME));
            SendMessageA(picture, PCM_SETBITMAP, 0, reinterpret_cast<LPARAM>(bitmap));
        } else if (k % 3 == 1) {
            SendMessageA(picture, PCM_SETDIB, 0, reinterpret_cast<LPARAM>(g.dib.data()));
        } else {
            SetWindowTextA(picture, "No picture stored");
        }
        if (k >= 3) {
            EnableWindow(picture, FALSE);
        }
    }
}

// The class name selects the handler. A window's own scroll bar sends a null control; the name
// then stays empty, no class matches and the message is ignored.
void OnScroll(UINT message, WPARAM wParam, HWND control) {
    char name[40] = "";
    GetClassNameA(control, name, sizeof name);
    const int code = LOWORD(wParam);
    if (lstrcmpA(name, CTL_FADER_CLASS) == 0) {
        CtlFader_HandleScroll(message, code, control, 1, 30);
    } else if (lstrcmpA(name, CTL_TRACKBAR_CLASS) == 0) {
        CtlTrackbar_HandleScroll(message, code, control, 1, 1);
    } else if (lstrcmpA(name, CTL_SPINNER_CLASS) == 0) {
        HWND buddy = reinterpret_cast<HWND>(SendMessageA(control, SPM_GETBUDDY, 0, 0));
        char text[32] = "";
        GetWindowTextA(buddy, text, sizeof text);
        int32_t typed = 0;
        // The edit is read before the scroll is handled, so that a number typed by hand is passed
        // to the spinner's handler along with the scroll code.
        CtlText_ParseInt(text, &typed);
        const int32_t position = CtlSpinner_HandleScroll(message, code, control, 1, 100, typed);
        // These two codes leave the edit's text as it is; the others replace it with the position
        // the handler returned.
        if (code != CTL_SB_ENDSCROLL && code != SB_BEGINTRACK) {
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(position));
            CtlText_GroupThousands(text);
            SetWindowTextA(buddy, text);
        }
    }
}

LRESULT CALLBACK GalleryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLORDLG:
    // Disabled edits send this message too, so the disabled buddy also gets the button-face
    // ground. The returned brush paints the background, while SetBkColor covers the ground behind
    // the text.
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(CtlLib_GetBrush(COLOR_BTNFACE));
    case WM_VSCROLL:
    case WM_HSCROLL:
        OnScroll(message, wParam, reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. Time is checked only after the queue is drained, so a call can last longer than asked.
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// What the screen shows of a window, bottom-up 24-bit rows.
class Screenshot {
public:
    explicit Screenshot(HWND window) : window_(window) {
        RECT rect;
        GetWindowRect(window, &rect);
        width_ = rect.right - rect.left;
        height_ = rect.bottom - rect.top;
        // Rounds a row up to a multiple of four bytes, as DIB and BMP rows require: 661 pixels
        // take 1983 bytes and get 1984.
        stride_ = ((width_ * 3 + 3) / 4) * 4;
        pixels_.resize(static_cast<size_t>(stride_) * height_);
        Grab(pixels_.data());
    }

    // Takes the part under `child` again, as it looks now.
    void Refresh(HWND child) {
        RECT rect;
        GetWindowRect(child, &rect);
        RECT outer;
        GetWindowRect(window_, &outer);
        // Both rectangles are in screen coordinates; the difference gives the child's place in the
        // image.
        const int left = rect.left - outer.left;
        const int top = rect.top - outer.top;
        // Grabs the whole window anew and copies only the child's rectangle, so patches taken
        // earlier survive. The window must keep its size, as both images are indexed with the same
        // stride and height.
        const Screenshot part(window_);
        const int width = rect.right - rect.left;
        for (int y = top; y < top + rect.bottom - rect.top && y < height_; ++y) {
            // Rows are stored bottom-up: with a height of 470, screen row 32 is stored row 437.
            const size_t row = static_cast<size_t>(height_ - 1 - y) * stride_;
            std::memcpy(&pixels_[row + 3 * left], &part.pixels_[row + 3 * left], 3 * static_cast<size_t>(width));
        }
    }

    bool Write(const char* path) const {
        BITMAPINFOHEADER header = Header();
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        // The pixels follow the two headers directly, at 14 + 40 = 54, as 24-bit images have no
        // colour table.
        file.bfOffBits = sizeof file + sizeof header;
        file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels_.size());
        FILE* out = std::fopen(path, "wb");
        if (out == nullptr) {
            return false;
        }
        const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                             std::fwrite(&header, sizeof header, 1, out) == 1 &&
                             std::fwrite(pixels_.data(), pixels_.size(), 1, out) == 1;
        // fclose comes first so that the file is closed even after a failed write. Its result
        // counts because buffered data may fail only when flushed.
        return std::fclose(out) == 0 && written;
    }

private:
    // Serves both GetDIBits and the file, so the pixels always match the header written with them.
    // The positive height means bottom-up rows.
    BITMAPINFOHEADER Header() const {
        BITMAPINFOHEADER header = {};
        header.biSize = sizeof header;
        header.biWidth = width_;
        header.biHeight = height_;
        header.biPlanes = 1;
        header.biBitCount = 24;
        return header;
    }

    // Copies from the screen and not from the window, so the caret is included, as is whatever
    // covers the window. The buffer must hold stride_ * height_ bytes.
    void Grab(BYTE* into) const {
        const int width = width_;
        const int height = height_;
        RECT rect;
        GetWindowRect(window_, &rect);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        // GetDIBits requires that the bitmap is not selected into a device context.
        SelectObject(memory, old);
        BITMAPINFOHEADER header = Header();
        GetDIBits(memory, bitmap, 0, height, into, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    HWND window_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<BYTE> pixels_;
};

}  // namespace

int main(int argc, char** argv) {
    CtlLib_Startup(GetModuleHandleA(nullptr));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = GalleryProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kGalleryClass;
    RegisterClassA(&wc);
    Gallery gallery;
    gallery.window = CreateWindowExA(0, kGalleryClass, "korventa controls", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0,
                                     kWidth, kHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (gallery.window == nullptr) {
        std::fprintf(stderr, "kvgallery: no window (is there a display?)\n");
        return 1;
    }
    Build(gallery);
    SetForegroundWindow(gallery.window);
    SetFocus(gallery.focused.front());
    int status = 0;
    if (argc > 1) {
        // One focus at a time: each focused control is taken again after it
        // got the focus, while its caret shows.
        Pump(300);
        Screenshot shot(gallery.window);
        // The focus moves on with each turn, but the patches already taken stay, so the finished
        // image shows all of these controls focused at once.
        for (HWND control : gallery.focused) {
            SetFocus(control);
            Pump(30);
            shot.Refresh(control);
        }
        if (!shot.Write(argv[1])) {
            std::fprintf(stderr, "kvgallery: cannot write %s\n", argv[1]);
            status = 1;
        }
        DestroyWindow(gallery.window);
    } else {
        MSG msg;
        // Ends on WM_QUIT, which returns 0, and on an error, which returns -1.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            // Handles Tab and the other dialog keys between the controls. A message it has
            // processed must not be dispatched again.
            if (!IsDialogMessageA(gallery.window, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    CtlLib_Shutdown();
    return status;
}
