/*
 * Connects the dialog's controls to the filter through IConvoControl, with tables that pair
 * control ids with setters and getters. Input arrives in OnPageCommand for boxes and switches and
 * in OnPageMessage for trackbars and spinners, and both write to the filter first. The Refresh
 * steps then read the value back and put it into the controls, so the dialog shows what the filter
 * holds and not what was typed. The steps share decayMax_: RefreshImpulse sets it from the
 * impulse's length and RefreshEnvelope limits the decay with it.
 */
#include "pages/GeneralPage.h"

#include "controls/CtlLibConstants.h"
#include "controls/CtlScrollHandlers.h"
#include "controls/CtlText.h"
#include "pages/ImpulseAxis.h"
#include "pages/PageText.h"
#include "resources/PageResources.h"
#include "soundfile/ImpulseFile.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

const ConvoPageKind kGeneralKind = {IDD_GENERAL_PAGE, IDS_TITLE_GENERAL, true, true};

// Starting ranges, applied once by InitControls. The decay trackbar's upper end is provisional,
// because RefreshImpulse replaces it with the impulse's own length.
const PageRange kRanges[] = {
    {IDC_DRY_FADER, kLevelRange.Min, kLevelRange.Max},
    {IDC_WET_FADER, kLevelRange.Min, kLevelRange.Max},
    {IDC_WIDTH_TRACKBAR, kWidthRange.Min, kWidthRange.Max},
    {IDC_DELAY_TRACKBAR, kDelayRange.Min, kDelayRange.Max},
    {IDC_DECAY_TRACKBAR, kDecayLimitRange.Min, kDecayLimitRange.Max},
    {IDC_HIGH_GAIN_TRACKBAR, kShelfGainRange.Min, kShelfGainRange.Max},
    {IDC_LOW_GAIN_TRACKBAR, kShelfGainRange.Min, kShelfGainRange.Max},
    {IDC_QUALITY_TRACKBAR, kQualityRange.Min, kQualityRange.Max},
    {IDC_HIGH_FREQ_SPINNER, kHighShelfFreqRange.Min, kHighShelfFreqRange.Max},
    {IDC_LOW_FREQ_SPINNER, kLowShelfFreqRange.Min, kLowShelfFreqRange.Max},
};

constexpr int32_t kShelfGainFloor = kShelfGainRange.Min;
// The decay range used while no impulse can be read.
constexpr int32_t kNoImpulseDecayMax = kDecayLimitRange.Max;
constexpr int kFrequencyTextLimit = 8;

using Setter = HRESULT (STDMETHODCALLTYPE IConvoControl::*)(int32_t);
using Getter = HRESULT (STDMETHODCALLTYPE IConvoControl::*)(int32_t*);

// A page step is in the parameter's own unit: 100 on the delay, held in tenths, moves it by 10.0,
// and 50 on the decay limit, held in hundredths, by 0.50. The line step is 1 for each trackbar.
struct TrackbarParam {
    int id;
    int32_t pageStep;
    Setter set;
};

const TrackbarParam kTrackbars[] = {
    {IDC_WIDTH_TRACKBAR, 10, &IConvoControl::SetResponseWidth},
    {IDC_DELAY_TRACKBAR, 100, &IConvoControl::SetResponseDelay},
    {IDC_DECAY_TRACKBAR, 50, &IConvoControl::SetDecayLimit},
    {IDC_HIGH_GAIN_TRACKBAR, 10, &IConvoControl::SetHighShelfGain},
    {IDC_LOW_GAIN_TRACKBAR, 10, &IConvoControl::SetLowShelfGain},
    {IDC_QUALITY_TRACKBAR, 1, &IConvoControl::SetQuality},
};

// A shelf filter's controls: the switch, the frequency box and its spinner,
// the gain trackbar and its text.
struct ShelfControls {
    int on;
    int freqEdit;
    int spinner;
    int gainTrackbar;
    int gainText;
    int32_t spinnerPageStep;
    // Members are called through pointers so that one loop serves both shelves. There is no gain
    // setter here because the gain trackbars are written through kTrackbars.
    Getter getOn;
    Setter setOn;
    Getter getFreq;
    Setter setFreq;
    Getter getGain;
};

const ShelfControls kShelves[] = {
    {IDC_LOW_SHELF_ON, IDC_LOW_FREQ_EDIT, IDC_LOW_FREQ_SPINNER, IDC_LOW_GAIN_TRACKBAR, IDC_LOW_GAIN_TEXT, 10,
     &IConvoControl::GetLowShelfOn, &IConvoControl::SetLowShelfOn, &IConvoControl::GetLowShelfFreq,
     &IConvoControl::SetLowShelfFreq, &IConvoControl::GetLowShelfGain},
    {IDC_HIGH_SHELF_ON, IDC_HIGH_FREQ_EDIT, IDC_HIGH_FREQ_SPINNER, IDC_HIGH_GAIN_TRACKBAR, IDC_HIGH_GAIN_TEXT, 100,
     &IConvoControl::GetHighShelfOn, &IConvoControl::SetHighShelfOn, &IConvoControl::GetHighShelfFreq,
     &IConvoControl::SetHighShelfFreq, &IConvoControl::GetHighShelfGain},
};

// The HRESULT is dropped. A getter that fails without writing yields 0, since value starts there.
int32_t Get(IConvoControl* control, Getter getter) {
    int32_t value = 0;
    (control->*getter)(&value);
    return value;
}

// A refresh of `id` (0 for all) covers the controls a, b and c.
bool Wants(int id, int a, int b = -1, int c = -1) { return id == 0 || id == a || id == b || id == c; }

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// A frequency box's text as a number: digits, thousands separators allowed,
// and nothing else but blanks.
bool ParseFrequency(const char* text, int32_t* value) {
    // Text without a digit is refused before CtlText_ParseInt runs, so an empty or blank box
    // leaves *value untouched.
    bool digits = false;
    for (const char* p = text; *p != '\0'; ++p) {
        digits = digits || (*p >= '0' && *p <= '9');
    }
    return digits && CtlText_ParseInt(text, value) == 0;
}

}  // namespace

CUnknown* GeneralPage::CreateInstance(IUnknown* outer, HRESULT* hr) {
    GeneralPage* page = new (std::nothrow) GeneralPage(outer);
    // *hr is written only when the allocation fails, and the caller then gets null.
    if (!page) {
        *hr = E_OUTOFMEMORY;
    }
    return page;
}

GeneralPage::GeneralPage(IUnknown* outer) : ConvoPage(outer, kGeneralKind) {}

void GeneralPage::InitControls() {
    // Ranges come before positions, so that a position is set against the range it belongs to.
    SetRanges(kRanges, sizeof kRanges / sizeof kRanges[0]);
    for (const ShelfControls& shelf : kShelves) {
        SendDlgItemMessageA(m_hwnd, shelf.spinner, SPM_SETBUDDY,
                            reinterpret_cast<WPARAM>(GetDlgItem(m_hwnd, shelf.freqEdit)), kFrequencyTextLimit);
        // A starting position only; RefreshShelves replaces it with the frequency the filter
        // holds.
        SetRangePosition(shelf.spinner, 2);
    }
}

// The impulse step must stay first: it may change decayMax_, which RefreshEnvelope uses further
// down. An id of 0 runs each step in full, while another id narrows the work to the controls that
// depend on it.
void GeneralPage::Refresh(int id) {
    if (Wants(id, IDC_IMPULSE_COMBO)) {
        RefreshImpulse();
    }
    RefreshResponse(id);
    RefreshShelfGains(id);
    RefreshEnvelope(id);
    RefreshFaders(id);
    RefreshShelves(id);
}

// The impulse's list and the decay limit's range, which its length sets.
void GeneralPage::RefreshImpulse() {
    RefreshImpulseCombo();
    // When the step is not due, decayMax_ keeps its last value and the file is not read again. An
    // impulse of 88,200 frames at 44,100 Hz gives 200, that is 2.00 seconds.
    if (ImpulseStepDue()) {
        ImpulseInfo info;
        decayMax_ = GetImpulseInfo(ImpulsePath(), &info) ? DecayLimitMax(ImpulseFrames(info), info.SampleRate)
                                                         : kNoImpulseDecayMax;
    }
    SendDlgItemMessageA(m_hwnd, IDC_DECAY_TRACKBAR, RCM_SETMIN, 0, 1);
    SendDlgItemMessageA(m_hwnd, IDC_DECAY_TRACKBAR, RCM_SETMAX, 1, decayMax_);
    control_->SetDecayLimit(std::clamp(Get(control_, &IConvoControl::GetDecayLimit), 1, decayMax_));
}

// Width, quality and delay.
void GeneralPage::RefreshResponse(int id) {
    // The formatting functions write up to kPageTextBytes without being told the buffer's size, so
    // the buffer must have at least that many.
    char text[kPageTextBytes];
    if (Wants(id, IDC_WIDTH_TRACKBAR, IDC_WIDTH_EDIT)) {
        const int32_t width = Get(control_, &IConvoControl::GetResponseWidth);
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(width));
        SetBoxText(IDC_WIDTH_EDIT, text);
        // When the trackbar itself caused the refresh it already stands where the user put it, so
        // only the box follows.
        if (id != IDC_WIDTH_TRACKBAR) {
            SetRangePosition(IDC_WIDTH_TRACKBAR, width);
        }
    }
    if (Wants(id, IDC_QUALITY_TRACKBAR)) {
        const int32_t quality = Get(control_, &IConvoControl::GetQuality);
        SetRangePosition(IDC_QUALITY_TRACKBAR, quality);
        SetDlgItemInt(m_hwnd, IDC_QUALITY_TEXT, static_cast<UINT>(quality), FALSE);
    }
    if (Wants(id, IDC_DELAY_TRACKBAR, IDC_DELAY_EDIT)) {
        // The box is rewritten also after it was typed into, so that it shows
        // the value held after clamping.
        const int32_t delay = Get(control_, &IConvoControl::GetResponseDelay);
        // The delay is held in tenths: 125 is shown as 12.5.
        FormatTenths(delay, text);
        SetBoxText(IDC_DELAY_EDIT, text);
        if (id != IDC_DELAY_TRACKBAR) {
            SetRangePosition(IDC_DELAY_TRACKBAR, delay);
        }
    }
}

void GeneralPage::RefreshShelfGains(int id) {
    for (const ShelfControls& shelf : kShelves) {
        if (Wants(id, shelf.gainTrackbar)) {
            const int32_t gain = Get(control_, shelf.getGain);
            SetRangePosition(shelf.gainTrackbar, gain);
            SetDecibelText(shelf.gainText, gain, kShelfGainFloor);
        }
    }
}

// The envelope switch and the decay limit.
void GeneralPage::RefreshEnvelope(int id) {
    char text[kPageTextBytes];
    if (Wants(id, IDC_APPLY_ENVELOPE)) {
        const bool on = Get(control_, &IConvoControl::GetApplyEnvelope) != 0;
        // The box is set from the filter only in a full refresh. When its own id is refreshed the
        // click has already changed it, and just the dependent controls need enabling or
        // disabling.
        if (id == 0) {
            CheckDlgButton(m_hwnd, IDC_APPLY_ENVELOPE, on ? BST_CHECKED : BST_UNCHECKED);
        }
        EnableWindow(GetDlgItem(m_hwnd, IDC_DECAY_TRACKBAR), on);
        EnableWindow(GetDlgItem(m_hwnd, IDC_DECAY_EDIT), on);
    }
    if (Wants(id, IDC_DECAY_TRACKBAR, IDC_DECAY_EDIT)) {
        // std::clamp needs its lower bound not above its upper one, and decayMax_ starts at 0,
        // hence the std::max. The limited value goes back to the filter, so with a 2.00 second
        // impulse a typed 9.99 becomes 200 in the filter and 2.00 in the box.
        const int32_t decay = std::clamp(Get(control_, &IConvoControl::GetDecayLimit), 1, std::max(decayMax_, 1));
        control_->SetDecayLimit(decay);
        FormatHundredths(decay, text);
        SetBoxText(IDC_DECAY_EDIT, text);
        if (id != IDC_DECAY_TRACKBAR) {
            SetRangePosition(IDC_DECAY_TRACKBAR, decay);
        }
    }
}

// The shelves' frequencies and switches.
void GeneralPage::RefreshShelves(int id) {
    for (const ShelfControls& shelf : kShelves) {
        const int32_t freq = Get(control_, shelf.getFreq);
        if (Wants(id, shelf.spinner)) {
            SetRangePosition(shelf.spinner, freq);
        }
        if (Wants(id, shelf.freqEdit)) {
            char grouped[kPageTextBytes];
            std::snprintf(grouped, sizeof grouped, "%ld", static_cast<long>(freq));
            // 12000 is shown as 12,000; ParseFrequency accepts the separators when the text is
            // read back.
            CtlText_GroupThousands(grouped);
            SetBoxText(shelf.freqEdit, grouped);
        }
    }
    for (const ShelfControls& shelf : kShelves) {
        if (Wants(id, shelf.on)) {
            const bool on = Get(control_, shelf.getOn) != 0;
            if (id == 0) {
                CheckDlgButton(m_hwnd, shelf.on, on ? BST_CHECKED : BST_UNCHECKED);
            }
            // The switch itself is not in this list, since it must stay usable to turn the shelf
            // on again.
            for (int control : {shelf.gainTrackbar, shelf.freqEdit, shelf.gainText, shelf.spinner}) {
                EnableWindow(GetDlgItem(m_hwnd, control), on);
            }
        }
    }
}

// Returns true when the page has dealt with the command, which includes a box whose text did not
// parse, and false when nothing was read or written.
bool GeneralPage::OnPageCommand(int id, int code) {
    // Without the filter's interface there is nothing to write to.
    if (!control_) {
        return false;
    }
    char text[MAX_PATH] = "";
    int32_t value = 0;
    switch (id) {
    case IDC_WIDTH_EDIT:
    case IDC_DELAY_EDIT:
    case IDC_DECAY_EDIT:
        // Leaving a box the user did not type into writes nothing: its text
        // may be older than the filter's value.
        if (code != EN_KILLFOCUS || !UserEdited(id)) {
            return false;
        }
        // The scale passed to the parser matches the unit the filter holds: 1 for the width, 10
        // for the delay and 100 for the decay limit. So 12.5 in the delay box becomes 125, and
        // 2.05 in the decay box becomes 205.
        GetDlgItemTextA(m_hwnd, id, text, sizeof text);
        // Text that is not a number changes nothing and the refresh puts the
        // value held back in the box; numbers out of range are clamped by the
        // filter to the nearest limit.
        if (ParseFixedPoint(text, id == IDC_WIDTH_EDIT ? 1 : id == IDC_DELAY_EDIT ? 10 : 100, &value)) {
            if (id == IDC_WIDTH_EDIT) {
                control_->SetResponseWidth(value);
            } else if (id == IDC_DELAY_EDIT) {
                control_->SetResponseDelay(value);
            } else {
                // The impulse's length is not considered here; RefreshEnvelope applies that
                // tighter bound afterwards.
                control_->SetDecayLimit(value);
            }
        }
        return true;
    case IDC_APPLY_ENVELOPE:
        control_->SetApplyEnvelope(Checked(m_hwnd, id));
        return true;
    default:
        break;
    }
    for (const ShelfControls& shelf : kShelves) {
        if (id == shelf.on) {
            (control_->*shelf.setOn)(Checked(m_hwnd, id));
            return true;
        }
        if (id == shelf.freqEdit) {
            // The same rule as for the boxes above: the text counts only on leaving the box, and
            // only if the user changed it.
            if (code != EN_KILLFOCUS || !UserEdited(id)) {
                return false;
            }
            GetDlgItemTextA(m_hwnd, id, text, sizeof text);
            if (ParseFrequency(text, &value)) {
                (control_->*shelf.setFreq)(value);
            }
            return true;
        }
    }
    return false;
}

// Trackbars report through WM_HSCROLL and spinners through WM_VSCROLL, so the message decides
// which table is searched. False leaves the message to the caller.
bool GeneralPage::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!control_ || (message != WM_HSCROLL && message != WM_VSCROLL)) {
        return false;
    }
    // A scroll message carries the sending control's handle in lParam, and the code in the low
    // word of wParam.
    const HWND control = reinterpret_cast<HWND>(lParam);
    const int id = GetDlgCtrlID(control);
    const int code = LOWORD(wParam);
    if (message == WM_HSCROLL) {
        for (const TrackbarParam& trackbar : kTrackbars) {
            if (id == trackbar.id) {
                (control_->*trackbar.set)(CtlTrackbar_HandleScroll(message, code, control, 1, trackbar.pageStep));
                // Refreshing after the setter shows the value as the filter holds it, including
                // any clamping.
                RefreshControls(id);
                return true;
            }
        }
        return false;
    }
    for (const ShelfControls& shelf : kShelves) {
        if (id != shelf.spinner) {
            continue;
        }
        int32_t current = Get(control_, shelf.getFreq);
        // A frequency typed into the box reaches the filter only when the box loses the focus. At
        // these two codes the spinner therefore starts from the box's text, if it parses, so that
        // typed digits are not overwritten by a step from the older value.
        if (code == CTL_SB_ENDSCROLL || code == SB_BEGINTRACK) {
            char text[10] = "";
            GetDlgItemTextA(m_hwnd, shelf.freqEdit, text, sizeof text);
            int32_t typed = 0;
            if (ParseFrequency(text, &typed)) {
                current = typed;
            }
        }
        (control_->*shelf.setFreq)(CtlSpinner_HandleScroll(message, code, control, 1, shelf.spinnerPageStep, current));
        // The box and the spinner have separate ids, so each needs its own refresh.
        RefreshControls(shelf.freqEdit);
        RefreshControls(shelf.spinner);
        return true;
    }
    return false;
}

// Nothing is needed here, because RefreshImpulse adapts the decay range to a new impulse.
void GeneralPage::OnImpulseChanged() {}
