#include "pages/GeneralPage.h"

#include "pages/ImpulseAxis.h"
#include "pages/PageText.h"
#include "resources/PageResources.h"
#include "soundfile/ImpulseFile.h"

#include <new>

namespace {

const ConvoPageKind kGeneralKind = {IDD_GENERAL_PAGE, IDS_TITLE_GENERAL, true, true};

}  // namespace

CUnknown* GeneralPage::CreateInstance(IUnknown* outer, HRESULT* hr) {
    GeneralPage* page = new (std::nothrow) GeneralPage(outer);
    if (!page) {
        *hr = E_OUTOFMEMORY;
    }
    return page;
}

GeneralPage::GeneralPage(IUnknown* outer) : ConvoPage(outer, kGeneralKind) {}

void GeneralPage::InitControls() {}

void GeneralPage::Refresh(int id) {
    if (id == 0 || id == IDC_IMPULSE_COMBO) {
        RefreshImpulseCombo();
    }
    RefreshFaders(id);
}

bool GeneralPage::OnPageCommand(int, int) { return false; }

bool GeneralPage::OnPageMessage(UINT, WPARAM, LPARAM) { return false; }

void GeneralPage::OnImpulseChanged() {}
