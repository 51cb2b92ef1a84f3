/*
 * Turns a recovery's messages into message boxes and its progress into a dialog that Progress
 * opens on demand. Each message closes the dialog first, and a later Progress call opens a new
 * one.
 */
#include "pages/RecoveryPageReport.h"

#include "choosers/MessageBox.h"
#include "choosers/ProgressDialog.h"

RecoveryPageReport::~RecoveryPageReport() { CloseProgress(); }

// A message box over the progress dialog would leave the dialog without its
// messages: it goes first.
void RecoveryPageReport::Tell(int32_t message) {
    CloseProgress();
    ShowMessage(owner_, static_cast<UINT>(message));
}

void RecoveryPageReport::TellWithDetails(int32_t message, const std::string& details) {
    CloseProgress();
    ShowMessage(owner_, static_cast<UINT>(message), details.c_str());
}

RecoveryAnswer RecoveryPageReport::Ask(int32_t message) {
    CloseProgress();
    switch (ShowMessage(owner_, static_cast<UINT>(message))) {
    case IDYES:
        return RecoveryAnswer::Yes;
    case IDNO:
        return RecoveryAnswer::No;
    default:
        return RecoveryAnswer::Cancel;
    }
}

bool RecoveryPageReport::Progress(uint32_t done, uint32_t total) {
    if (!progress_) {
        progress_ = ProgressDialogOpen(owner_, "Recovering impulse...", static_cast<int>(total));
    }
    // If the dialog cannot be opened the recovery goes on without it and the next call tries
    // again; only a zero from ProgressStep gives false.
    return !progress_ || ProgressStep(progress_, static_cast<int>(done)) != 0;
}

void RecoveryPageReport::CloseProgress() {
    if (progress_) {
        ProgressDialogClose(progress_);
        progress_ = nullptr;
    }
}
