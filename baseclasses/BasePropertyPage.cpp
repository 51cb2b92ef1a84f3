/*
 * Hosts a dialog resource as a COM property page. The frame sets a site and objects, then
 * activates the page, which creates the dialog; DialogProc ties the window to the page object and
 * forwards messages to OnReceiveMessage. Edits call SetDirty, and Apply passes them to
 * OnApplyChanges. The handlers OnConnect, OnDisconnect, OnActivate, OnDeactivate and
 * OnApplyChanges run inside ComGuard, and DialogProc catches exceptions itself.
 */
#include "baseclasses/BasePropertyPage.h"

#include "baseclasses/ModuleState.h"

#include "platform/ComGuard.h"

CBasePropertyPage::CBasePropertyPage(IUnknown* outer, int dialogId, int titleId)
    : CUnknown(outer), m_DialogId(dialogId), m_TitleId(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
    if (m_pPageSite) {
        m_pPageSite->Release();
    }
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IPropertyPage)) {
        return GetInterface(static_cast<IPropertyPage*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Setting and clearing must alternate: a second site without a null call in between is refused,
// and so is clearing when none is set. The page holds a reference to the site until it is cleared
// or the page is destroyed.
HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
    if (site) {
        if (m_pPageSite) {
            return E_UNEXPECTED;
        }
        m_pPageSite = site;
        m_pPageSite->AddRef();
        return S_OK;
    }
    if (!m_pPageSite) {
        return E_UNEXPECTED;
    }
    m_pPageSite->Release();
    m_pPageSite = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
    if (!rect) {
        return E_POINTER;
    }
    if (m_hwnd) {
        return E_UNEXPECTED;
    }
    // WM_INITDIALOG records m_hwnd before the page's own handler runs.
    m_initFailed = false;
    // The page pointer travels as the creation parameter and comes back as lParam of
    // WM_INITDIALOG, which DialogProc handles before this call returns.
    const HWND window = CreateDialogParamW(ModuleState::Instance(), MAKEINTRESOURCEW(m_DialogId), parent, DialogProc,
                                           reinterpret_cast<LPARAM>(this));
    // An exception during initialisation does not stop the window from being created. DialogProc
    // only records it in m_initFailed, so the window has to be destroyed here.
    if (window && m_initFailed) {
        // The page's WM_DESTROY handling undoes what its initialisation did.
        DestroyWindow(window);
    }
    if (!window || m_initFailed) {
        // DialogProc may already have stored the handle. Left in place, it would make the next
        // Activate fail with E_UNEXPECTED.
        m_hwnd = nullptr;
        return E_OUTOFMEMORY;
    }
    m_hwnd = window;
    ComGuard([this] { return OnActivate(); });
    Move(rect);
    return Show(SW_SHOWNORMAL);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Deactivate() {
    if (!m_hwnd) {
        return E_UNEXPECTED;
    }
    // The frame's tab navigation must no longer walk into the page.
    const LONG_PTR exStyle = GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_CONTROLPARENT));
    // The handler runs while the window still exists, so it can read the controls. Its result does
    // not keep the window from being destroyed.
    ComGuard([this] { return OnDeactivate(); });
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info) {
        return E_POINTER;
    }
    WCHAR title[256] = L"";
    // If the string cannot be loaded, title stays empty and the page is still described.
    LoadStringW(ModuleState::Instance(), static_cast<UINT>(m_TitleId), title, 256);
    // The size includes the terminator: a title of 7 characters takes (7 + 1) * 2 = 16 bytes. The
    // frame frees the copy.
    const size_t bytes = (lstrlenW(title) + 1) * sizeof(WCHAR);
    info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!info->pszTitle) {
        return E_OUTOFMEMORY;
    }
    CopyMemory(info->pszTitle, title, bytes);
    info->cb = sizeof(PROPPAGEINFO);
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    const HRESULT hr = GetDialogSize(m_DialogId, &info->size);
    if (FAILED(hr)) {
        // After a failure the caller will not free the title, so it is released here and the
        // pointer cleared.
        CoTaskMemFree(info->pszTitle);
        info->pszTitle = nullptr;
    }
    return hr;
}

// The page edits exactly one object. A count of 1 connects it, 0 disconnects the current one, and
// larger counts are refused.
HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
    if (count == 1) {
        if (!objects || !objects[0]) {
            return E_POINTER;
        }
        // Cleared before OnConnect, so a handler that calls SetDirty while loading values keeps
        // its mark.
        m_bDirty = false;
        return ComGuard([&] { return OnConnect(objects[0]); });
    }
    if (count == 0) {
        m_bDirty = false;
        return ComGuard([this] { return OnDisconnect(); });
    }
    return E_UNEXPECTED;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Show(UINT command) {
    if (!m_hwnd) {
        return E_UNEXPECTED;
    }
    if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE) {
        return E_INVALIDARG;
    }
    // OnShow runs before the window becomes visible, so the page can refresh its controls without
    // showing old values.
    if (command != SW_HIDE) {
        OnShow();
    }
    ShowWindow(m_hwnd, static_cast<int>(command));
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Move(LPCRECT rect) {
    if (!rect) {
        return E_POINTER;
    }
    if (!m_hwnd) {
        return E_UNEXPECTED;
    }
    // MoveWindow wants a width and height, not edges: left 10 and right 210 give a width of 200.
    MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::IsPageDirty() { return m_bDirty ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Apply() {
    if (!m_pPageSite) {
        return E_UNEXPECTED;
    }
    if (!m_bDirty) {
        return S_OK;
    }
    const HRESULT hr = ComGuard([this] { return OnApplyChanges(); });
    // After a failure the page stays dirty, so the frame can apply the same changes again.
    if (SUCCEEDED(hr)) {
        m_bDirty = false;
    }
    return hr;
}

// The frame then shows the help named by GetPageInfo, if any.
HRESULT STDMETHODCALLTYPE CBasePropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::TranslateAccelerator(MSG* msg) {
    if (!msg) {
        return E_POINTER;
    }
    // Messages for windows outside the page are left to the frame; S_FALSE says they were not
    // handled.
    if (!m_hwnd || (msg->hwnd != m_hwnd && !IsChild(m_hwnd, msg->hwnd))) {
        return S_FALSE;
    }
    return IsDialogMessageW(m_hwnd, msg) ? S_OK : S_FALSE;
}

// TRUE for WM_INITDIALOG lets the dialog manager set the initial focus; FALSE for the rest asks
// for default handling. Overrides should pass on what they do not handle.
INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The flag is set before the site is told, because the frame may call IsPageDirty from within
// OnStatusChange.
void CBasePropertyPage::SetDirty() {
    m_bDirty = true;
    if (m_pPageSite) {
        m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CBasePropertyPage* page;
    if (message == WM_INITDIALOG) {
        page = reinterpret_cast<CBasePropertyPage*>(lParam);
        // Stored in the window so that later messages, which do not carry the pointer, can find
        // the page.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        page->m_hwnd = window;
    } else {
        page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    // Messages sent during creation, before WM_INITDIALOG, find no page.
    if (!page) {
        return FALSE;
    }
    // Nothing may unwind through the dialog manager into the host.
    try {
        return page->OnReceiveMessage(window, message, wParam, lParam);
    } catch (...) {
        // Only a failed initialisation makes Activate give up. An exception in any other message
        // is dropped and the message counts as unhandled.
        if (message == WM_INITDIALOG) {
            page->m_initFailed = true;
        }
        return FALSE;
    }
}
