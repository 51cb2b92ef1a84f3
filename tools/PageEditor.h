// kvpages: Halvora's own property pages without a host of one's own. The
// filter comes from the registered server or a DLL file, loads a preset or
// starts from the defaults, optionally streams a file while the pages are
// open, and its settings are saved as a preset when the frame closes with OK.
#pragma once

#include <string>

struct PageEditorOptions {
    std::string Dll;          // empty: the registered server
    std::string LoadPreset;   // empty: the defaults
    std::string Impulse;      // an impulse file chosen over the preset's
    std::string SavePreset;   // written when the frame closes with OK
    std::string Play;         // a WAVE file streamed through the filter meanwhile
    std::string Screenshots;  // a folder: capture every page and the About box, then close
    bool Help = false;
};

// False with a one-line reason on a bad command line.
bool ParsePageEditorOptions(int argc, const char* const* argv, PageEditorOptions* options, std::string* message);
std::string PageEditorUsage();

// 0 when the frame ran (and the preset was saved when asked), 1 on failure,
// with the reason in *message.
int RunPageEditor(const PageEditorOptions& options, std::string* message);
