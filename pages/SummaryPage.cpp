/*
 * Shows the chosen impulse with its summary, the faders and the quality setting, all read from the
 * filter's control. A move of the quality trackbar goes to the control first and comes back to the
 * page through a refresh of that one id.
 */
#include "pages/SummaryPage.h"

#include "controls/CtlScrollHandlers.h"
#include "pages/ImpulseSummary.h"
#include "resources/PageResources.h"

#include <new>

namespace {

const ConvoPageKind kSummaryKind = {IDD_SUMMARY_PAGE, IDS_TITLE_SUMMARY, true, false};

const PageRange kRanges[] = {
    {IDC_DRY_FADER, -800, 200},
    {IDC_WET_FADER, -800, 200},
    {IDC_QUALITY_TRACKBAR, 1, 5},
};

}  // namespace

CUnknown* SummaryPage::CreateInstance(IUnknown* outer, HRESULT* hr) {
    SummaryPage* page = new (std::nothrow) SummaryPage(outer);
    if (!page) {
        *hr = E_OUTOFMEMORY;
    }
    return page;
}

SummaryPage::SummaryPage(IUnknown* outer) : ConvoPage(outer, kSummaryKind) {}

void SummaryPage::InitControls() { SetRanges(kRanges, sizeof kRanges / sizeof kRanges[0]); }

void SummaryPage::Refresh(int id) {
    if (id == 0 || id == IDC_IMPULSE_COMBO) {
        RefreshImpulseCombo();
        // A full refresh shows the summary only when ImpulseStepDue says so; a refresh of the
        // combo alone leaves it as it is, and OnImpulseChanged shows it unconditionally.
        if (id == 0 && ImpulseStepDue()) {
            ShowImpulseSummary(m_hwnd, ImpulsePath());
        }
    }
    if (id == 0 || id == IDC_QUALITY_TRACKBAR) {
        int32_t quality = 0;
        control_->GetQuality(&quality);
        SetRangePosition(IDC_QUALITY_TRACKBAR, quality);
        SetDlgItemInt(m_hwnd, IDC_QUALITY_TEXT, static_cast<UINT>(quality), FALSE);
    }
    RefreshFaders(id);
}

bool SummaryPage::OnPageCommand(int, int) { return false; }

bool SummaryPage::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND control = reinterpret_cast<HWND>(lParam);
    if (message != WM_HSCROLL || !control_ || GetDlgCtrlID(control) != IDC_QUALITY_TRACKBAR) {
        return false;
    }
    control_->SetQuality(CtlTrackbar_HandleScroll(message, LOWORD(wParam), control, 1, 1));
    // Reads the quality back from the control, so the trackbar and its number show the value as
    // clamped there.
    RefreshControls(IDC_QUALITY_TRACKBAR);
    return true;
}

void SummaryPage::OnImpulseChanged() {
    RefreshImpulseCombo();
    ShowImpulseSummary(m_hwnd, ImpulsePath());
}
