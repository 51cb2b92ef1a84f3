// A property page built from a dialog template.
//
// IPropertyPage as the property frame drives it: SetPageSite, SetObjects
// (to OnConnect / OnDisconnect), GetPageInfo, Activate (the dialog is
// created as a child of the frame), Show, Move, Deactivate. The dialog's
// messages reach OnReceiveMessage. No method lets an exception out: nothing
// here throws, and what a derived page's handlers throw stops at the method
// or the dialog procedure that called them (E_OUTOFMEMORY for a shortage of
// memory; a message whose handler threw counts as not handled; a dialog
// whose WM_INITDIALOG threw is destroyed again and Activate fails).
#pragma once

#include "baseclasses/Unknown.h"

#include <ocidl.h>
#include <olectl.h>

class CBasePropertyPage : public CUnknown, public IPropertyPage {
public:
    CBasePropertyPage(IUnknown* outer, int dialogId, int titleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
    HRESULT STDMETHODCALLTYPE Show(UINT command) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override;
    HRESULT STDMETHODCALLTYPE Apply() override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* msg) override;

protected:
    virtual HRESULT OnConnect(IUnknown*) { return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // The page was shown again (Show with SW_SHOW or SW_SHOWNORMAL): a page
    // the frame kept while another was on view brings itself up to date.
    virtual void OnShow() {}
    // The dialog procedure's body; the result is the dialog procedure's.
    virtual INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Marks the page changed and tells the frame (its Apply button).
    void SetDirty();

    HWND m_hwnd = nullptr;
    IPropertyPageSite* m_pPageSite = nullptr;
    bool m_bDirty = false;
    const int m_DialogId;
    const int m_TitleId;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    bool m_initFailed = false;
};

// The size in pixels of the module's dialog template `dialogId`, from its
// size in dialog units and the average character size of its font.
// E_FAIL when the template cannot be found.
HRESULT GetDialogSize(int dialogId, SIZE* size);
