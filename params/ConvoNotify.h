// The windows told about a pin's new format and about every change of the
// parameters: six entries of a window and the command id it registered with. The table has no lock of its own; the
// control object guards it with the parameter lock.
#pragma once

#include "platform/PlatformTypes.h"

#include <cstdint>

// The id the property pages register with.
constexpr uint32_t NOTIFY_ID_PAGE = 32700;

constexpr int kNotifyTableSize = 6;

// The code a notification carries: the pin whose format was set (0 input,
// 1 output), a change of the parameter record, or a new status: its value in
// the low byte of kNotifyCodeStatus, so that a page sees every status in turn.
constexpr uint32_t kNotifyCodeParams = 2;
constexpr uint32_t kNotifyCodeStatus = 0x100;
constexpr uint32_t kNotifyStatusMask = 0xFF;

struct NotifyEntry {
    HWND Window;  // none marks a free entry
    uint32_t Id;
};

// Delivers one notification; false when the window no longer exists.
struct NotifyPoster {
    virtual bool Post(HWND window, uint32_t id, uint32_t code) const = 0;

protected:
    ~NotifyPoster() = default;
};

class NotifyTable {
public:
    // Registers window with id, or frees its entry when id is 0. The entry
    // already holding window is reused, else the last free one; E_OUTOFMEMORY
    // when the table is full. Unregistering an unknown window does nothing.
    HRESULT Register(HWND window, uint32_t id);

    // Posts code to every registered window and frees the entries of windows
    // that are gone.
    void Notify(const NotifyPoster& poster, uint32_t code);

    const NotifyEntry& Entry(int index) const { return entries_[index]; }

private:
    NotifyEntry entries_[kNotifyTableSize] = {};
};

#ifdef _WIN32
// Posts WM_COMMAND with MAKEWPARAM(id, code) and lParam 0 to windows that
// still exist.
struct WindowCommandPoster final : NotifyPoster {
    bool Post(HWND window, uint32_t id, uint32_t code) const override;
};
#endif
