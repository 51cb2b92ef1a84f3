// The system's Open and Save As dialogs with the plug-in's additions: the
// remembered folder and file type per purpose, a combo box of recently used
// folders and a summary preview (Open), and an extension kept in step with the
// chosen file type (Save As).
#pragma once

#include <windows.h>

// The dialog style: the system's choice follows its major version
// (explorer style above 3); tests may force either.
enum class FileDialogStyle { System, Explorer, OldStyle };
void ForceFileDialogStyle(FileDialogStyle style);

// Runs the dialog. path (260 characters) holds the initial file name and
// receives the chosen path; filter is a list of description and pattern pairs;
// lastDirKey names the remembered folder ("ImpulseLastDir", ...); filterIndex
// (may be null) receives the chosen type. 0 when a file was chosen; otherwise
// the dialog's extended error, or -1 for a cancel (settings then stay as they
// were).
int PromptOpenFile(HWND owner, char* path, const char* title, const char* filter, const char* lastDirKey,
                   int* filterIndex);
int PromptSaveFile(HWND owner, char* path, const char* title, const char* filter, const char* lastDirKey,
                   int* filterIndex);

// Shows the summary of the file at path (null for none) in the Information
// group of an Open dialog: title, author, copyright, comments and picture.
void PreviewSummary(HWND dialog, const char* path);
