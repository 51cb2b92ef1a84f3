// kvlv2preset: converts a Halvora preset file into an LV2 preset bundle
// that LV2 hosts list and apply to the Halvora plug-in.
#include "lv2/PresetTurtle.h"
#include "tools/Lv2PresetBundle.h"
#include "tools/RenderMain.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kProgram = "kvlv2preset";

std::string Usage() {
    return std::string("usage: ") + kProgram +
           " IN.kvp OUT_FOLDER [--uri URI] [--label TEXT]\n"
           "  writes OUT_FOLDER/NAME.preset.lv2 (NAME from IN.kvp's name): the settings as the\n"
           "  control ports' values and the impulse, a packaged one as a file in the bundle\n"
           "  --uri URI     the preset's URI [the preset file's own file: URI]\n"
           "  --label TEXT  the name hosts show [NAME]\n"
           "  -h, --help    this text\n"
           "exit status: 0 written, 1 failed (nothing written), 2 bad command line\n";
}

// The request, or false with *message.
bool ParseArguments(int argc, char** argv, Lv2PresetRequest* request, std::string* message) {
    // Options may stand before, between or after the two paths, and a repeated option keeps its
    // last value. The paths reach the request only at the end, but URI and label are stored as
    // they are read, so a request is complete only when true is returned.
    std::string files[2];
    int fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--uri" || arg == "--label") {
            if (i + 1 >= argc) {
                *message = arg + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so "--label -x" gives the label
            // "-x". Advancing i keeps the loop from reading it again as an argument of its own.
            const std::string value = argv[++i];
            // The colon is demanded as well, so a relative name such as "hall" is refused.
            if (arg == "--uri" && (!IsTurtleIri(value) || value.find(':') == std::string::npos)) {
                *message = "--uri: '" + value + "' is not an absolute URI";
                return false;
            }
            // Only --label can get here with an empty value, as an empty URI has no colon. Empty
            // means "not given" in the request, so it must not pass as a choice.
            if (value.empty()) {
                *message = arg + ": the text is empty";
                return false;
            }
            (arg == "--uri" ? request->Uri : request->Label) = value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            *message = "unknown option '" + arg + "'";
            // A lone "-" does not come here: it is one character long and counts as a path.
            return false;
        } else if (fileCount < 2) {
            files[fileCount++] = arg;
        } else {
            *message = "one preset and one folder, no more";
            return false;
        }
    }
    if (fileCount < 2) {
        *message = "IN.kvp and OUT_FOLDER are needed";
        return false;
    }
    request->Input = files[0];
    request->OutFolder = files[1];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for before anything is parsed, so it wins over mistakes elsewhere on the
    // line, even where "-h" stands as an option's value.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s", Usage().c_str());
            return RenderExitOk;
        }
    }
    Lv2PresetRequest request;
    std::string message;
    if (!ParseArguments(argc, argv, &request, &message)) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, message.c_str(), Usage().c_str());
        return RenderExitUsage;
    }
    Lv2PresetResult result;
    const bool written = WriteLv2PresetBundle(request, &result, &message);
    // Printed before the outcome is looked at, since a conversion that fails late may already have
    // gathered warnings.
    for (const std::string& warning : result.Warnings) {
        std::fprintf(stderr, "%s: warning: %s\n", kProgram, warning.c_str());
    }
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
        return RenderExitFailed;
    }
    // Standard output carries this line or the help text; warnings and errors go to standard
    // error.
    std::printf("%s: wrote %s (impulse %s)\n", kProgram, result.Bundle.c_str(),
                result.Impulse.empty() ? "none" : result.Impulse.c_str());
    return RenderExitOk;
}
