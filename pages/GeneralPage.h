// The first page: every processing parameter except the envelope's points.
#pragma once

#include "pages/ConvoPage.h"

class GeneralPage final : public ConvoPage {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);
    explicit GeneralPage(IUnknown* outer);

private:
    void InitControls() override;
    void Refresh(int id) override;
    // The steps of a refresh, in order; id as for Refresh.
    void RefreshImpulse();
    void RefreshResponse(int id);
    void RefreshShelfGains(int id);
    void RefreshEnvelope(int id);
    void RefreshShelves(int id);
    bool OnPageCommand(int id, int code) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnImpulseChanged() override;

    // The impulse's length in hundredths of a second, 1..1200: the decay
    // limit's upper end.
    int32_t decayMax_ = 0;
};
