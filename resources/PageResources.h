// Resource and control ids of the property pages and the About box. Shared by
// the resource scripts and the page code; plain #defines so the resource
// compiler reads them too.
#pragma once

// Dialog templates.
#define IDD_GENERAL_PAGE 101
#define IDD_ENVELOPE_PAGE 102
#define IDD_RECOVER_PAGE 103
#define IDD_ABOUT 110
#define IDD_SUMMARY_PAGE 115

// Bitmap shown in the About box and as the picture of an impulse without one.
#define IDB_HALVORA 100

// Page titles.
#define IDS_TITLE_GENERAL 1
#define IDS_TITLE_ENVELOPE 2
#define IDS_TITLE_RECOVER 3
#define IDS_TITLE_SUMMARY 4

// Status texts.
#define IDS_STATUS_LOADING 109
#define IDS_STATUS_INITIALIZING 110
#define IDS_STATUS_STOPPING 111
#define IDS_STATUS_PROCESSING 112
#define IDS_STATUS_PREPARING 113
#define IDS_STATUS_NOT_FOUND 114
// What the status line says of an impulse the filter could not use, or of
// a path the system cannot take, and what the graph says when it is left out.
#define IDS_STATUS_NOT_IMPULSE 5030
#define IDS_STATUS_PATH_TOO_LONG 5031
#define IDS_GRAPH_TOO_LONG 5032

// Menu, dialog and display texts of the pages.
#define IDS_MENU_PRESETS 5000
#define IDS_MENU_HELP 5001
#define IDS_MENU_ABOUT 5002
#define IDS_IMPULSE_IN_PRESET 5003
#define IDS_OPEN_IMPULSE_TITLE 5004
#define IDS_IMPULSE_FILTER 5005
#define IDS_ABOUT_PLUGIN_LINE 5006
#define IDS_PRODUCT_NAME 5007
#define IDS_ABOUT_VERSION 5008
#define IDS_ABOUT_TITLE 5009
#define IDS_OPEN_RECORDED_TITLE 5010
#define IDS_WAVE_FILTER 5011
#define IDS_OPEN_SWEEP_TITLE 5012
#define IDS_DEST_FILE_TITLE 5013
#define IDS_ATTRIBUTES_FORMAT 5014
#define IDS_HOVER_FORMAT 5015
#define IDS_DB_OFF 5016

// Controls shared by the pages.
#define IDC_STATUS 141
#define IDC_IMPULSE_COMBO 1500
#define IDC_IMPULSE_LABEL 169
#define IDC_BROWSE_IMPULSE 131
#define IDC_DRY_FADER 123
#define IDC_DRY_TEXT 125
#define IDC_DRY_LABEL 167
#define IDC_WET_FADER 127
#define IDC_WET_TEXT 128
#define IDC_WET_LABEL 168
#define IDC_QUALITY_TRACKBAR 130
#define IDC_QUALITY_TEXT 153

// General page.
#define IDC_WIDTH_LABEL 165
#define IDC_WIDTH_TRACKBAR 116
#define IDC_WIDTH_EDIT 117
#define IDC_DELAY_LABEL 166
#define IDC_DELAY_TRACKBAR 118
#define IDC_DELAY_EDIT 119
#define IDC_APPLY_ENVELOPE 120
#define IDC_DECAY_TRACKBAR 121
#define IDC_DECAY_EDIT 122
#define IDC_LOW_SHELF_ON 184
#define IDC_LOW_FREQ_EDIT 135
#define IDC_LOW_FREQ_SPINNER 136
#define IDC_LOW_GAIN_TRACKBAR 139
#define IDC_LOW_GAIN_TEXT 147
#define IDC_HIGH_SHELF_ON 133
#define IDC_HIGH_FREQ_EDIT 137
#define IDC_HIGH_FREQ_SPINNER 138
#define IDC_HIGH_GAIN_TRACKBAR 124
#define IDC_HIGH_GAIN_TEXT 149

// Envelope and Summary pages.
#define IDC_ENVELOPE_EDITOR 164
#define IDC_AXIS_END_TEXT 144
#define IDC_HOVER_TEXT 157
#define IDC_RESET_ENVELOPE 185
#define IDC_PACKAGE_IMPULSE 132
#define IDC_ATTRIBUTES_LABEL 171
#define IDC_ATTRIBUTES_TEXT 160
#define IDC_AUTHOR_LABEL 175
#define IDC_AUTHOR_TEXT 163
#define IDC_COPYRIGHT_LABEL 176
#define IDC_COPYRIGHT_TEXT 162
#define IDC_COMMENTS_LABEL 173
#define IDC_COMMENTS_TEXT 159
#define IDC_PICTURE 142

// Recover page.
#define IDC_RECOVER_HEADER 1509
#define IDC_RECORDED_LABEL 152
#define IDC_RECORDED_EDIT 156
#define IDC_BROWSE_RECORDED 182
#define IDC_TEST_FILE_LABEL 145
#define IDC_TEST_FILE_COMBO 1501
#define IDC_BROWSE_TEST_FILE 180
#define IDC_OUTPUT_LABEL 148
#define IDC_OUTPUT_EDIT 151
#define IDC_BROWSE_OUTPUT 179
#define IDC_REMOVE_LOW_FREQS 183
#define IDC_RECOVER_IMPULSE 181
#define IDC_MODE_LABEL 146
#define IDC_MODE_NO_SPIKES 1503
#define IDC_MODE_AUTO_SPIKES 1504
#define IDC_MODE_END_SPIKES 1505
#define IDC_NOTE_END_SPIKES 1506
#define IDC_NOTE_AUTO_SPIKES 1507
#define IDC_NOTE_NO_SPIKES 1508

// About box.
#define IDC_ABOUT_BITMAP 1099
#define IDC_ABOUT_PLUGIN 1100
#define IDC_ABOUT_VERSION 1101
#define IDC_ABOUT_EXTRA 1102
