// Drives a modal dialog of this thread from a timer while the call that runs
// it waits: each tick finds the dialog by its title and runs the current step
// until it reports done. Waits are bounded: a dialog that is still open after
// the time limit is cancelled and the run reported as timed out.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class DialogDriver {
public:
    using Step = std::function<bool(HWND dialog)>;

    DialogDriver(std::string title, std::vector<Step> steps) : title_(std::move(title)), steps_(std::move(steps)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 50, Tick);
    }
    ~DialogDriver() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool AllStepsRan() const { return next_ == steps_.size(); }
    bool TimedOut() const { return timedOut_; }

    // The visible dialog of `thread` (this one by default) with the title,
    // or null.
    static HWND FindDialog(const std::string& title, DWORD thread = GetCurrentThreadId()) {
        struct Search {
            const std::string* title;
            HWND found;
        } search = {&title, nullptr};
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM param) -> BOOL {
                Search* s = reinterpret_cast<Search*>(param);
                char text[128] = "";
                char name[16] = "";
                GetWindowTextA(window, text, sizeof text);
                GetClassNameA(window, name, sizeof name);
                if (IsWindowVisible(window) && *s->title == text && std::string(name) == "#32770") {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

private:
    static constexpr int kTickLimit = 200;  // 10 s

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogDriver* self = current_;
        if (self == nullptr || self->running_) {
            return;
        }
        self->running_ = true;
        HWND dialog = FindDialog(self->title_);
        if (++self->ticks_ > kTickLimit) {
            // Whatever the dialog put up in front of itself ends too.
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND window, LPARAM) -> BOOL {
                    char name[16] = "";
                    GetClassNameA(window, name, sizeof name);
                    if (IsWindowVisible(window) && std::string(name) == "#32770") {
                        EndDialog(window, IDCANCEL);
                    }
                    return TRUE;
                },
                0);
            self->timedOut_ = true;
        } else if (dialog != nullptr && self->next_ < self->steps_.size() && self->steps_[self->next_](dialog)) {
            ++self->next_;
        }
        self->running_ = false;
    }

    static inline DialogDriver* current_ = nullptr;
    std::string title_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int ticks_ = 0;
    bool timedOut_ = false;
    bool running_ = false;
    UINT_PTR timer_ = 0;
};
