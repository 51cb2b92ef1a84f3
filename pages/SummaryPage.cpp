#include "pages/SummaryPage.h"

#include "resources/PageResources.h"

#include <new>

namespace {

const ConvoPageKind kSummaryKind = {IDD_SUMMARY_PAGE, IDS_TITLE_SUMMARY, true, false};

}  // namespace

CUnknown* SummaryPage::CreateInstance(IUnknown* outer, HRESULT* hr) {
    SummaryPage* page = new (std::nothrow) SummaryPage(outer);
    if (!page) {
        *hr = E_OUTOFMEMORY;
    }
    return page;
}

SummaryPage::SummaryPage(IUnknown* outer) : ConvoPage(outer, kSummaryKind) {}

void SummaryPage::InitControls() {}

void SummaryPage::Refresh(int id) {
    if (id == 0 || id == IDC_IMPULSE_COMBO) {
        RefreshImpulseCombo();
    }
    RefreshFaders(id);
}

bool SummaryPage::OnPageCommand(int, int) { return false; }

bool SummaryPage::OnPageMessage(UINT, WPARAM, LPARAM) { return false; }

void SummaryPage::OnImpulseChanged() {}
