// The second page: the impulse as a level graph behind the envelope editor,
// the decay-limit line, the impulse's summary and its packaging.
#pragma once

#include "pages/ConvoPage.h"

class EnvelopePage final : public ConvoPage {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);
    explicit EnvelopePage(IUnknown* outer);

private:
    void InitControls() override;
    void Refresh(int id) override;
    bool OnPageCommand(int id, int code) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnImpulseChanged() override;

    void RefreshEditor();
    // The editor's points into the filter.
    void TakeEditorPoints();
    void PackageImpulse();
    void ClearHoverOutsideEditor();

    // The impulse's rate and length: the editor's time axis in seconds.
    uint32_t axisRate_ = 44100;
    uint32_t axisFrames_ = 220500;
    UINT_PTR hoverTimer_ = 0;
};
