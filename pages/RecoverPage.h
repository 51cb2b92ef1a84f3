// The last page: the recorded test tone, the test file and the output file
// from which an impulse of the user's own is recovered.
#pragma once

#include "pages/ConvoPage.h"

class RecoverPage final : public ConvoPage {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);
    explicit RecoverPage(IUnknown* outer);

private:
    void InitControls() override {}
    void Refresh(int id) override;
    bool OnPageCommand(int id, int code) override;
    // "Recover Impulse": the recovery with this page owning its messages.
    void Recover();
};
