// Halvora's property frame as a host opens it: OleCreatePropertyFrame on a
// thread of its own, over a filter created there through the registered
// server. The test thread drives the frame with messages and reads the
// filter's parameters through its control interface.
#pragma once

#include "params/ConvoControl.h"
#include "tests/soundfile/WaveFixtures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

class PageFrame {
public:
    PageFrame() = default;
    ~PageFrame();
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;

    // Creates the filter, lets `prepare` set it up before the pages see it,
    // and opens the frame; true once the frame window is up (bounded wait).
    bool Open(std::function<void(IConvoControl*)> prepare = nullptr);
    // Closes the frame with its Cancel button, waits for the frame thread and
    // releases the filter.
    bool Close();

    HWND Sheet() const { return sheet_; }
    IConvoControl* Control() const { return control_; }
    IUnknown* Filter() const { return filter_; }

    int PageCount() const;
    std::wstring TabTitle(int index) const;
    // Selects page `index` and returns its dialog (the page's own window, the
    // one holding the status text), or null.
    HWND ShowPage(int index) const;

private:
    static DWORD WINAPI FrameThread(void* self);
    DWORD RunFrame();

    std::function<void(IConvoControl*)> prepare_;
    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    DWORD threadId_ = 0;
    HWND sheet_ = nullptr;
    IUnknown* filter_ = nullptr;
    IConvoControl* control_ = nullptr;
    HRESULT frameResult_ = E_FAIL;
};

// Registers the library beside the test program for the whole test program
// and removes its registration again at the end, also after failures.
void RegisterLibraryForTests();

// The pages' MRU sections in the prefix's CORAL32.INI, removed when the
// test ends.
struct MruSectionsRemoved {
    ~MruSectionsRemoved();
};

// SendMessage to a window of the frame's thread, failing the test instead of
// waiting for ever when the thread does not answer.
LRESULT SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog control `id` of `page`, sent a WM_COMMAND notification `code`
// as the control itself would.
void SendCommand(HWND page, int id, int code);
// Sets an edit or combo box's text and reports that it lost the focus.
void TypeAndLeave(HWND page, int id, const char* text);
// Types `text` into an edit or combo box as the keyboard would: the box
// takes the focus, its text is selected and replaced character by
// character, and Tab moves the focus on (the box reports losing it).
void TypeKeys(HWND page, int id, const char* text);
// Puts the focus in box `id` and presses Tab, typing nothing.
void TabThrough(HWND page, int id);
// True once control `id` shows `text` (bounded wait): for changes the page
// hears of through posted notifications.
bool WaitForText(HWND page, int id, const std::string& text);
// True once `condition` holds (bounded wait).
bool Eventually(const std::function<bool()>& condition);
std::string ControlText(HWND page, int id);
// Item `index` of a combo box's list.
std::string ComboItem(HWND page, int id, int index);
// Clicks a button as the user would (it checks itself and tells the page).
void ClickButton(HWND page, int id);

// The visible dialog titled `title` that the frame's thread shows, once it is
// up (bounded wait), or null.
HWND WaitForDialog(HWND page, const char* title);
// True once `window` is gone (bounded wait).
bool WaitUntilGone(HWND window);

// A test of one page in a frame of its own, with a scratch folder and the
// MRU sections cleaned up afterwards.
class PageTest : public testing::Test {
protected:
    using Getter = HRESULT (STDMETHODCALLTYPE IConvoControl::*)(int32_t*);

    // Opens the frame and shows page `index` (General 0, Envelope 1,
    // Summary 2, Recover 3).
    void Open(int index, std::function<void(IConvoControl*)> prepare = nullptr);
    int32_t Value(Getter get) const;
    // What the filter tells its pages after a change of its own.
    void Notify() const { SendCommand(page_, 32700, 0); }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(page_, id)) != FALSE; }
    // A range control's scroll notification with code `code`.
    void Scroll(UINT message, int id, int code) const {
        SendBounded(page_, message, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(GetDlgItem(page_, id)));
    }
    LRESULT SendTo(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendBounded(GetDlgItem(page_, id), message, wParam, lParam);
    }

    wavefixtures::ScratchDir scratch_;
    MruSectionsRemoved mru_;
    PageFrame frame_;
    HWND page_ = nullptr;
};
