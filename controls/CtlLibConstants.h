// Window classes, messages, notification codes and style bits of the control
// library, shared by the controls and the windows that host them.
#pragma once

#include <cstdint>

// Window class names.
#define CTL_TRACKBAR_CLASS "WvCtlLib_Trackbar_Class"
#define CTL_ENVELOPE_CLASS "WvCtlLib_Envelope_Class"
#define CTL_FADER_CLASS "WvCtlLib_Fader_Class"
#define CTL_SPINNER_CLASS "WvCtlLib_Spinner_Class"
#define CTL_STATIC_CLASS "WvCtlLib_Static_Class"

// Range-control messages of the fader, the trackbar and the spinner.
constexpr uint32_t RCM_GETPOS = 0x600;
constexpr uint32_t RCM_GETMIN = 0x601;
constexpr uint32_t RCM_GETMAX = 0x602;
constexpr uint32_t RCM_SETRANGE = 0x603;
constexpr uint32_t RCM_SETMIN = 0x604;
constexpr uint32_t RCM_SETMAX = 0x605;
constexpr uint32_t RCM_SETPOS = 0x606;

// Spinner messages.
constexpr uint32_t SPM_GETDRAGRANGE = 0x607;
constexpr uint32_t SPM_SETDRAGRANGE = 0x608;
constexpr uint32_t SPM_GETNOTIFYWND = 0x609;
constexpr uint32_t SPM_SETNOTIFYWND = 0x60A;
constexpr uint32_t SPM_SETSTYLE = 0x60B;
constexpr uint32_t SPM_GETBUDDY = 0x60C;
constexpr uint32_t SPM_SETBUDDY = 0x60D;

// Picture control messages.
constexpr uint32_t PCM_LOADBITMAP = 0x600;
constexpr uint32_t PCM_SETBITMAP = 0x601;
constexpr uint32_t PCM_SETDIB = 0x602;

// Scroll codes the range controls send in LOWORD(wParam) of WM_VSCROLL or
// WM_HSCROLL; 0..8 are the system's SB_* values.
constexpr int CTL_SB_LINEUP = 0;
constexpr int CTL_SB_LINEDOWN = 1;
constexpr int CTL_SB_PAGEUP = 2;
constexpr int CTL_SB_PAGEDOWN = 3;
constexpr int CTL_SB_THUMBPOSITION = 4;
constexpr int CTL_SB_THUMBTRACK = 5;
constexpr int CTL_SB_TOP = 6;
constexpr int CTL_SB_BOTTOM = 7;
constexpr int CTL_SB_ENDSCROLL = 8;
constexpr int SB_BEGINTRACK = 9;

// Fader and trackbar style bits.
constexpr uint32_t CTLS_VERTICAL = 0x0001;
constexpr uint32_t CTLS_THUMBMASK = 0x0030;
constexpr uint32_t CTLS_SHORTTHUMB = 0x0010;
constexpr uint32_t CTLS_TAPER = 0x0080;
constexpr uint32_t CTLS_FADERLOOKMASK = 0x0F00;
constexpr uint32_t CTLS_TRACKLOOKMASK = 0x0300;
constexpr uint32_t CTLS_FLAT = 0x0100;
constexpr uint32_t CTLS_BOXMASK = 0x0C00;
constexpr uint32_t CTLS_NOBOX = 0x0400;
constexpr uint32_t CTLS_SCALEMASK = 0xF000;

// Spinner style bits (CTLS_VERTICAL and CTLS_TAPER as above).
constexpr uint32_t SPS_GROWBY2 = 0x0002;
constexpr uint32_t SPS_STRIPMASK = 0x0030;
constexpr uint32_t SPS_TRANSIENTFOCUS = 0x4000;
constexpr uint32_t SPS_BITMAPGLYPHS = 0x8000;

// Picture control style bits.
constexpr uint32_t PCS_ALIGNMASK = 0x000F;
constexpr uint32_t PCS_NOPREFIX = 0x0080;
constexpr uint32_t PCS_FITDIB = 0x1000;
constexpr uint32_t PCS_UNCHANGED = 0x2000;
constexpr uint32_t PCS_SHRINK = 0x4000;
constexpr uint32_t PCS_FITWIDTH = 0x8000;

// Hit zones and mouse actions of the range controls.
constexpr int CTL_ZONE_NONE = -1;
constexpr int CTL_ZONE_THUMB = 5;

// Repeat timer of the zone actions.
constexpr uintptr_t CTL_REPEAT_TIMER = 42;
constexpr uint32_t CTL_REPEAT_MS = 250;

// Library colour indices: 0..24 system colours, 100..141 the configurable ones.
constexpr int CTL_COLOR_FIRST = 100;
constexpr int CTL_COLOR_LAST = 141;
constexpr int CTL_COLOR_COUNT = CTL_COLOR_LAST - CTL_COLOR_FIRST + 1;
constexpr int CTL_SYSCOLOR_COUNT = 25;

// Resource ids.
constexpr int CTL_IDB_PRODUCT = 100;
constexpr int CTL_IDC_VDRAG = 102;
constexpr int CTL_IDC_MOVE_OUTLINE = 103;
constexpr int CTL_IDC_MAGNIFIER = 104;
constexpr int CTL_IDC_HAND = 105;
constexpr int CTL_IDC_HAND_BOX = 106;
constexpr int CTL_IDC_MOVE = 107;
constexpr int CTL_IDC_HDRAG = 110;
constexpr int CTL_IDC_PENCIL = 112;
