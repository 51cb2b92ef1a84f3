// Halvora's property frame as a host opens it: OleCreatePropertyFrame on a
// thread of its own, over a filter created there through the registered
// server. The test thread drives the frame with messages and reads the
// filter's parameters through its control interface.
#pragma once

#include "filter/ConvoControl.h"

#include <windows.h>

#include <string>

class PageFrame {
public:
    PageFrame() = default;
    ~PageFrame();
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;

    // Creates the filter, lets `prepare` set it up before the pages see it,
    // and opens the frame; true once the frame window is up (bounded wait).
    bool Open(void (*prepare)(IConvoControl*) = nullptr);
    // Closes the frame with its Cancel button and waits for the frame thread.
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

    void (*prepare_)(IConvoControl*) = nullptr;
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

// The dialog control `id` of `page`, sent a WM_COMMAND notification `code`
// as the control itself would.
void SendCommand(HWND page, int id, int code);
// Sets an edit box's text and reports that it lost the focus.
void TypeAndLeave(HWND page, int id, const char* text);
std::string ControlText(HWND page, int id);
