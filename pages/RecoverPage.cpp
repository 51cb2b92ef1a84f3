/*
 * Shows the paths and options of an impulse recovery and writes the user's changes to the filter's
 * control; this class keeps no copy. Refresh copies from the control to the page, and
 * OnPageCommand copies back when a typed box loses the focus, a choice is made or a file is
 * picked. Recover then reads its input from the control, not from the boxes.
 */
#include "pages/RecoverPage.h"

#include "choosers/SettingsStore.h"
#include "controls/CtlLib.h"
#include "pages/RecoveryPageReport.h"
#include "recovery/RecoverImpulse.h"
#include "resources/PageResources.h"

#include <new>

namespace {

const ConvoPageKind kRecoverKind = {IDD_RECOVER_PAGE, IDS_TITLE_RECOVER, false, false};

// The text of an edit or combo box, at most 259 characters.
void ControlText(HWND page, int id, char* out) {
    // Cleared first so that a failed read leaves an empty string. Longer text is cut by the call
    // below without an error, so callers test PathTooLong beforehand.
    out[0] = '\0';
    GetDlgItemTextA(page, id, out, MAX_PATH);
}

}  // namespace

CUnknown* RecoverPage::CreateInstance(IUnknown* outer, HRESULT* hr) {
    // With the nothrow form a failed allocation gives null and reaches the caller as
    // E_OUTOFMEMORY; on success *hr is left as it was.
    RecoverPage* page = new (std::nothrow) RecoverPage(outer);
    if (!page) {
        *hr = E_OUTOFMEMORY;
    }
    return page;
}

RecoverPage::RecoverPage(IUnknown* outer) : ConvoPage(outer, kRecoverKind) {}

// An id of 0 reloads everything and a box's own id reloads that box alone; the check box and radio
// buttons follow only 0.
void RecoverPage::Refresh(int id) {
    char text[MAX_PATH];
    if (id == 0 || id == IDC_TEST_FILE_COMBO) {
        control_->GetTestFile(text);
        SetBoxText(IDC_TEST_FILE_COMBO, text);
    }
    if (id == 0 || id == IDC_RECORDED_EDIT) {
        control_->GetRecordedFile(text);
        SetBoxText(IDC_RECORDED_EDIT, text);
    }
    if (id == 0 || id == IDC_OUTPUT_EDIT) {
        control_->GetImpulseOutputFile(text);
        SetBoxText(IDC_OUTPUT_EDIT, text);
    }
    if (id == 0) {
        int32_t value = 0;
        control_->GetRemoveLowFreqs(&value);
        CheckDlgButton(m_hwnd, IDC_REMOVE_LOW_FREQS, value ? BST_CHECKED : BST_UNCHECKED);
        control_->GetRecoveryMode(&value);
        // The stored mode is used directly as the control id of the radio button to check, so
        // renumbering those ids would change what a stored mode selects.
        CheckRadioButton(m_hwnd, IDC_MODE_NO_SPIKES, IDC_MODE_END_SPIKES, value);
    }
}

bool RecoverPage::OnPageCommand(int id, int code) {
    if (!control_) {
        return false;
    }
    char text[MAX_PATH];
    switch (id) {
    case IDC_RECORDED_EDIT:
        // Leaving a box the user did not type into writes nothing; a path
        // cut to fit would name another file.
        if (code != EN_KILLFOCUS || !UserEdited(id) || PathTooLong(id)) {
            return false;
        }
        ControlText(m_hwnd, id, text);
        control_->SetRecordedFile(text);
        return true;
    case IDC_OUTPUT_EDIT:
        if (code != EN_KILLFOCUS || !UserEdited(id) || PathTooLong(id)) {
            return false;
        }
        ControlText(m_hwnd, id, text);
        control_->SetImpulseOutputFile(text);
        return true;
    case IDC_TEST_FILE_COMBO: {
        const HWND combo = GetDlgItem(m_hwnd, id);
        // Leaving the combo counts only after typing, while a pick from the list needs none.
        // ComboChoiceText comes last, after the length test has passed.
        if ((code == CBN_KILLFOCUS && !UserEdited(id)) ||
            ((code == CBN_KILLFOCUS || code == CBN_SELCHANGE) && PathTooLong(id, code)) ||
            !ComboChoiceText(combo, code, text)) {
            return false;
        }
        control_->SetTestFile(text);
        if (code == CBN_KILLFOCUS) {
            AddToMruList(combo, kTestFileMruSection, text, MruKind::File);
        }
        return true;
    }
    case IDC_REMOVE_LOW_FREQS:
        control_->SetRemoveLowFreqs(IsDlgButtonChecked(m_hwnd, id) == BST_CHECKED);
        return true;
    case IDC_MODE_NO_SPIKES:
    case IDC_MODE_AUTO_SPIKES:
    case IDC_MODE_END_SPIKES:
        control_->SetRecoveryMode(
            CtlLib_GetCheckedRadio(m_hwnd, IDC_MODE_NO_SPIKES, IDC_MODE_END_SPIKES, IDC_MODE_NO_SPIKES));
        return true;
    case IDC_BROWSE_RECORDED:
        if (PromptForFile(false, IDS_OPEN_RECORDED_TITLE, IDS_WAVE_FILTER, "*.wav", "RecordedLastDir", text)) {
            control_->SetRecordedFile(text);
        }
        RefreshControls(0);
        return false;
    case IDC_BROWSE_TEST_FILE:
        if (PromptForFile(false, IDS_OPEN_SWEEP_TITLE, IDS_WAVE_FILTER, "*.wav", "SweepLastDir", text)) {
            control_->SetTestFile(text);
            AddToMruList(GetDlgItem(m_hwnd, IDC_TEST_FILE_COMBO), kTestFileMruSection, text, MruKind::File);
        }
        return false;
    case IDC_BROWSE_OUTPUT:
        if (PromptForFile(true, IDS_DEST_FILE_TITLE, IDS_WAVE_FILTER, "*.wav", "DestLastDir", text)) {
            control_->SetImpulseOutputFile(text);
        }
        RefreshControls(0);
        return false;
    case IDC_RECOVER_IMPULSE:
        Recover();
        return false;
    default:
        return false;
    }
}

// Works from the filter's parameters, which the edit boxes have already
// stored when they lost the focus to the button.
void RecoverPage::Recover() {
    // A path refused as too long was never stored, so the recovery uses the last accepted one even
    // if the box shows other text.
    RecoveryRequest request;
    char text[MAX_PATH];
    control_->GetRecordedFile(text);
    request.RecordedFile = text;
    control_->GetTestFile(text);
    request.TestFile = text;
    control_->GetImpulseOutputFile(text);
    request.OutputFile = text;
    int32_t value = 0;
    control_->GetRecoveryMode(&value);
    request.Mode = value;
    value = 0;
    control_->GetRemoveLowFreqs(&value);
    request.RemoveLowFreqs = value != 0;
    // Destroyed on return, which closes a progress dialog still open.
    RecoveryPageReport report(m_hwnd);
    RecoverImpulse(request, report);
}
