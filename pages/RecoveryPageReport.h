// The Recover page's side of a recovery: its messages in message boxes owned
// by the page, and the progress dialog, opened at the first unit of work and
// closed with the report.
#pragma once

#include "recovery/RecoverImpulse.h"

#include <windows.h>

class RecoveryPageReport final : public RecoveryReport {
public:
    explicit RecoveryPageReport(HWND owner) : owner_(owner) {}
    ~RecoveryPageReport();
    RecoveryPageReport(const RecoveryPageReport&) = delete;
    RecoveryPageReport& operator=(const RecoveryPageReport&) = delete;

    void Tell(int32_t message) override;
    void TellWithDetails(int32_t message, const std::string& details) override;
    RecoveryAnswer Ask(int32_t message) override;
    bool Progress(uint32_t done, uint32_t total) override;

private:
    void CloseProgress();

    HWND owner_;
    HWND progress_ = nullptr;
};
