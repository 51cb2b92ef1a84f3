#include "pages/EnvelopePage.h"

#include "resources/PageResources.h"

#include <new>

namespace {

const ConvoPageKind kEnvelopeKind = {IDD_ENVELOPE_PAGE, IDS_TITLE_ENVELOPE, true, false};

}  // namespace

CUnknown* EnvelopePage::CreateInstance(IUnknown* outer, HRESULT* hr) {
    EnvelopePage* page = new (std::nothrow) EnvelopePage(outer);
    if (!page) {
        *hr = E_OUTOFMEMORY;
    }
    return page;
}

EnvelopePage::EnvelopePage(IUnknown* outer) : ConvoPage(outer, kEnvelopeKind) {}

void EnvelopePage::InitControls() {}

void EnvelopePage::Refresh(int id) {
    if (id == 0 || id == IDC_IMPULSE_COMBO) {
        RefreshImpulseCombo();
    }
    RefreshFaders(id);
}

bool EnvelopePage::OnPageCommand(int, int) { return false; }

bool EnvelopePage::OnPageMessage(UINT, WPARAM, LPARAM) { return false; }

void EnvelopePage::OnImpulseChanged() {}
