// What the four pages of the filter share: the connection to the filter's
// control interface, the status line, the context menu with the built-in
// presets, help, the About box, the impulse selector and the level faders.
// Every control change goes straight to the filter; there is no Apply step.
#pragma once

#include "baseclasses/BasePropertyPage.h"
#include "params/ConvoControl.h"

// How a page differs from the others in what they share.
struct ConvoPageKind {
    int dialogId;
    int titleId;
    // The impulse selector, the faders, the status timer and its colours.
    bool impulseSelector;
    // Status text colour when not processing: the window-text colour, or black.
    bool statusInWindowText;
};

// A range control's limits, set once by InitControls.
struct PageRange {
    int id;
    int32_t minimum;
    int32_t maximum;
};

class ConvoPage : public CBasePropertyPage {
public:
    ConvoPage(IUnknown* outer, const ConvoPageKind& kind);
    ~ConvoPage() override;

    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override;

protected:
    // Sets the ranges of the page's range controls; once, from WM_INITDIALOG.
    virtual void InitControls() = 0;
    // Brings the control `id`, or every control for 0 (and 32700), up to
    // date from the filter. Called only while connected and with a window.
    virtual void Refresh(int id) = 0;
    // A WM_COMMAND for the page's own controls. False: no refresh follows.
    virtual bool OnPageCommand(int id, int code) = 0;
    // Messages only some pages handle (scrolling, their timers, the envelope
    // editor's notifications), and WM_INITDIALOG and WM_DESTROY after and
    // before the shared handling. False when the page does not handle it.
    virtual bool OnPageMessage(UINT, WPARAM, LPARAM) { return false; }
    // After the impulse selector changed the impulse.
    virtual void OnImpulseChanged() {}

    // Refresh(id) when it can run.
    void RefreshControls(int id);

    // True while the page follows a change the filter told it of. A box the
    // user is typing into and a control the user is dragging are left alone
    // then, and the impulse's own steps (its file read, summary and graph)
    // are due only when the impulse itself changed.
    bool Following() const { return following_; }
    bool ImpulseStepDue() const { return !following_ || impulseChanged_; }
    // An edit or combo box's text, as above.
    void SetBoxText(int id, const char* text);
    // Puts string `textId` in the status line until the status changes.
    void ShowStatusNote(int textId);
    // True, with the status line saying so, when box `id` (an edit, or a
    // combo box on `code`) holds more than a path field takes.
    bool PathTooLong(int id, int code = 0);
    // True when the user has typed into the edit or combo box `id` since the
    // page last set its text: only then does leaving the box write it.
    bool UserEdited(int id) const;

    // The impulse selector's part of a full refresh: the combo box text, and
    // the file that describes the impulse (the packaged file while packaged).
    void RefreshImpulseCombo();
    const char* ImpulsePath() const { return impulsePath_; }
    // The faders' part of a refresh for id 0, 123 or 127.
    void RefreshFaders(int id);
    void SetDecibelText(int textId, int32_t tenths, int32_t floor);
    void SetRanges(const PageRange* ranges, size_t count);
    // The Open (or Save As) dialog with a title and a filter of one
    // description (both string ids) and pattern; true with the chosen path in
    // `path` (260 characters).
    bool PromptForFile(bool save, int titleId, int descriptionId, const char* pattern, const char* lastDirKey,
                       char* path);
    // RCM_SETPOS with redraw.
    void SetRangePosition(int id, int32_t position);

    IConvoControl* control_ = nullptr;
    IUnknown* filter_ = nullptr;  // not held: only for QueryInterface

private:
    HRESULT OnConnect(IUnknown* filter) override;
    HRESULT OnDisconnect() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnShow() override;
    // Refreshes every control when the filter's record differs from the one
    // last shown, or always.
    void FollowFilter(bool always);
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(int id, int code);
    void OnStatusTimer();
    void ShowStatus(int32_t status);
    INT_PTR OnStatusColor(HDC dc, HWND control);
    void OnContextMenu(int x, int y);
    void OnHelp(const HELPINFO* info);
    void ShowAbout();
    void ApplyPreset(int index);
    bool OnImpulseCommand(int id, int code);
    void OnFaderScroll(WPARAM wParam, HWND fader);

    const ConvoPageKind kind_;
    int32_t lastStatus_ = 0;
    bool statusNote_ = false;
    UINT_PTR statusTimer_ = 0;
    HCURSOR savedCursor_ = nullptr;
    bool waitCursorUp_ = false;
    char impulsePath_[MAX_PATH] = "";
    // The record as the page last showed it.
    ConvoParams shown_{};
    bool following_ = false;
    bool impulseChanged_ = false;
};

// Command id of the filter's change notification.
constexpr int kConvoNotifyCommand = 32700;

// The full path of `name` in the plug-in library's folder; false when it
// does not fit.
bool ModuleSiblingPath(const char* name, char* out, size_t capacity);

// The path a file combo box offers on `code`: the picked item's text on
// CBN_SELCHANGE, the typed text on CBN_KILLFOCUS (at most 259 characters);
// false for other codes and for items too long to hold.
bool ComboChoiceText(HWND combo, int code, char* out);
