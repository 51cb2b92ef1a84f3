// Messages, notifications and point layout of the envelope editor control,
// for the control itself and the windows that host it.
#pragma once

#include <cstdint>

// The class the filter registers for the Envelope page's dialog; the
// library's own class is CTL_ENVELOPE_CLASS.
#define CTL_CONVO_ENVELOPE_CLASS "WvConvoEnvelope"

// One curve point in the control's own units, as ENVM_GETPOINTS and
// ENVM_SETPOINTS exchange it.
struct EnvelopeEditorPoint {
    int32_t Time;
    int32_t Level;
};

// Messages. "redraw" in wParam: non-zero repaints the control at once.
constexpr uint32_t ENVM_RESET = 0x600;        // wParam redraw
constexpr uint32_t ENVM_SETCAPACITY = 0x601;  // wParam redraw, lParam 2..4095
constexpr uint32_t ENVM_GETCAPACITY = 0x602;
constexpr uint32_t ENVM_GETPOINTS = 0x603;  // wParam points in buffer, lParam buffer
constexpr uint32_t ENVM_SETPOINTS = 0x604;  // wParam count, lParam points
constexpr uint32_t ENVM_GETLEVELMIN = 0x606;
constexpr uint32_t ENVM_SETLEVELMIN = 0x607;  // wParam redraw, lParam value
constexpr uint32_t ENVM_GETLEVELMAX = 0x608;
constexpr uint32_t ENVM_SETLEVELMAX = 0x609;
constexpr uint32_t ENVM_GETTIMEMIN = 0x60A;
constexpr uint32_t ENVM_SETTIMEMIN = 0x60B;
constexpr uint32_t ENVM_GETTIMEMAX = 0x60C;
constexpr uint32_t ENVM_SETTIMEMAX = 0x60D;
constexpr uint32_t ENVM_SETBACKDROP = 0x60E;   // lParam HBITMAP, owned by the control from then on
constexpr uint32_t ENVM_SETMINPOINTS = 0x60F;  // wParam redraw, lParam count
constexpr uint32_t ENVM_GETMINPOINTS = 0x610;
constexpr uint32_t ENVM_LOCKPOINT = 0x611;         // wParam 1 lock / 0 unlock, lParam index
constexpr uint32_t ENVM_SETCHANGETARGET = 0x612;   // wParam quiet flag, lParam HWND
constexpr uint32_t ENVM_SETPOINTLEVELMIN = 0x613;  // wParam index, lParam level
constexpr uint32_t ENVM_SETPOINTLEVELMAX = 0x614;
constexpr uint32_t ENVM_SETPOINTTIMEMIN = 0x615;  // wParam index, lParam time
constexpr uint32_t ENVM_SETPOINTTIMEMAX = 0x616;
constexpr uint32_t ENVM_CLEARPOINTBOUNDS = 0x617;   // wParam index
constexpr uint32_t ENVM_SETHOVERTARGET = 0x618;     // lParam HWND
constexpr uint32_t ENVM_SETDIAGONAL = 0x619;        // wParam flag
constexpr uint32_t ENVM_SETGRIDCOLOR = 0x61A;       // lParam COLORREF
constexpr uint32_t ENVM_SETBKCOLOR = 0x61B;         // lParam COLORREF, for the whole class
constexpr uint32_t ENVM_SETLEVELDIVISIONS = 0x61C;  // lParam n
constexpr uint32_t ENVM_SETTIMEDIVISIONS = 0x61D;   // lParam n
constexpr uint32_t ENVM_SETLEVELONLYDRAG = 0x61E;   // wParam flag
constexpr uint32_t ENVM_SETREADONLY = 0x61F;        // wParam flag
constexpr uint32_t ENVM_NORMALIZE = 0x620;
constexpr uint32_t ENVM_SETLIMITMODE = 0x621;    // wParam flag
constexpr uint32_t ENVM_SETLIMIT = 0x622;        // lParam time
constexpr uint32_t ENVM_SETLIMITTARGET = 0x623;  // lParam HWND
constexpr uint32_t ENVM_GETLIMIT = 0x624;        // lParam int32_t* or null

// Notifications, posted to their targets with wParam 0.
constexpr uint32_t ENVN_CHANGED = 0x612;       // lParam: index words (low, high), or -1 after Escape
constexpr uint32_t ENVN_HOVER = 0x618;         // lParam: time in the low word, level in the high word
constexpr uint32_t ENVN_LIMITCHANGED = 0x623;  // lParam: the new limit time

// Grid style bits of the control window.
constexpr uint32_t ENVS_GRIDMASK = 0x7000;
constexpr uint32_t ENVS_NOGRID = 0x1000;
constexpr uint32_t ENVS_CENTERLINES = 0x2000;
