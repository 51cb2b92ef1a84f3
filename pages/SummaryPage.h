// The third page: the impulse with its summary and a large picture, the
// faders and the quality setting.
#pragma once

#include "pages/ConvoPage.h"

class SummaryPage final : public ConvoPage {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);
    explicit SummaryPage(IUnknown* outer);

private:
    void InitControls() override;
    void Refresh(int id) override;
    bool OnPageCommand(int id, int code) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnImpulseChanged() override;
};
