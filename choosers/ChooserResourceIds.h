// Resource and control ids of the file dialog templates, the progress dialog
// and the message texts; shared by the resource script and the code.
#pragma once

// Dialog templates.
#define IDD_PROGRESS 114
#define IDD_OPEN_CHILD 1556
#define IDD_OPEN_OLD 1557
#define IDD_SAVE_OLD 1571

// Controls the Open templates add to the system's dialog.
#define IDC_CHILD_HELP 9
#define IDC_INFO_GROUP 100
#define IDC_INFO_TITLE 101
#define IDC_INFO_AUTHOR 102
#define IDC_INFO_COPYRIGHT 103
#define IDC_INFO_COMMENTS 104
#define IDC_INFO_PICTURE 105
#define IDC_MRU_FOLDERS 110

// The progress dialog's controls.
#define IDC_PROGRESS_BAR 100
#define IDC_PROGRESS_TEXT 101

// Message texts shown by ShowMessage.
#define IDS_SHORT_RECORDING 64284
#define IDS_NO_MEMORY 64285
#define IDS_WRITE_ERROR 64286
#define IDS_NOT_TEST_FILE 64287
#define IDS_SECOND_SPIKE_LOW 64288
#define IDS_END_SPIKE_MISSING 64289
#define IDS_SPIKES_MISALIGNED 64290
#define IDS_FIRST_SPIKE_LOW 64291
#define IDS_RECOVERY_DONE 64292
#define IDS_TEST_READ_ERROR 64293
#define IDS_RECORDED_READ_ERROR 64294
#define IDS_SILENT_RECORDING 64295
#define IDS_LONG_RECORDING 64296
#define IDS_FILES_MISSING 64297
#define IDS_RECORDED_NOT_FOUND 64298
#define IDS_TEST_NOT_FOUND 64299
#define IDS_RATES_DIFFER 64302
#define IDS_OUTPUT_FOLDER_MISSING 64303
