/*
 * Carries a render tool from its command line to its exit status. RenderToolMain parses the
 * options, stops early on a usage error or a help request, and otherwise calls the given render
 * function and prints the RenderOutcome it returns. The remaining functions print nothing: they
 * build outcomes and the texts that go into them.
 */
#include "tools/RenderMain.h"

#include "params/ConvoParams.h"
#include "tools/RenderWave.h"

#include <cstdio>
#include <utility>

int RenderToolMain(int argc, const char* const* argv, const char* program, bool withDll, RenderFunction render) {
    RenderOptions options;
    std::string message;
    if (!ParseRenderOptions(argc, argv, &options, &message)) {
        std::fprintf(stderr, "%s: %s\n%s", program, message.c_str(), RenderUsage(program, withDll).c_str());
        return RenderExitUsage;
    }
    if (options.Help) {
        std::fputs(RenderUsage(program, withDll).c_str(), stdout);
        return RenderExitOk;
    }
    if (!withDll && !options.Dll.empty()) {
        std::fprintf(stderr, "%s: --dll: this tool runs the engine itself and loads no DLL\n", program);
        return RenderExitUsage;
    }
    const RenderOutcome outcome = render(options);
    // Standard output may be the rendered stream itself.
    if (!outcome.Summary.empty())
        std::fprintf(options.Output == "-" ? stderr : stdout, "%s\n", outcome.Summary.c_str());
    if (!outcome.Message.empty())
        std::fprintf(stderr, "%s: %s\n", program, outcome.Message.c_str());
    return outcome.Exit;
}

std::string HResultText(HRESULT hr) {
    // The text takes ten characters and the terminator, so 16 bytes are enough.
    char text[16];
    // HRESULT is a 32-bit value, whatever width long has.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(hr)));
    return text;
}

RenderOutcome RenderFailure(std::string message, int exit) {
    RenderOutcome outcome;
    outcome.Exit = exit;
    outcome.Message = std::move(message);
    return outcome;
}

bool RendersDryWithoutImpulse(const RenderOptions& options) {
    // Only the command line counts here: a dry level that came from a loaded preset is not looked
    // at.
    return options.DryLevel && *options.DryLevel > kLevelOff;
}

std::string ImpulseNotFound(IConvoControl* control, const RenderOptions& options) {
    int32_t packaged = 0;
    control->GetImpulsePackaged(&packaged);
    char path[kConvoPathBytes] = {};
    control->GetImpulseFile(path);
    const std::string impulse = packaged != 0 ? "packaged in " + options.LoadPreset : std::string("'") + path + "'";
    if (RendersDryWithoutImpulse(options)) {
        return "warning: the impulse " + impulse +
               " was not found or is not an impulse: the output holds the dry "
               "signal only";
    }
    return "the impulse " + impulse +
           " was not found or is not an impulse: nothing written (--dry LEVEL "
           "renders the dry signal alone)";
}

RenderOutcome SavePresetOnly(const RenderOptions& options) {
    RenderOutcome outcome;
    outcome.Summary = "saved the preset " + options.SavePreset;
    return outcome;
}

RenderOutcome RenderSuccess(const RenderOptions& options, const RenderFileFormat& format, uint64_t inputFrames,
                            uint64_t outputFrames, const std::string& impulseWarning, const std::string& inputWarning) {
    RenderOutcome outcome;
    const double rate = format.Rate;
    char text[200];
    // The tail is a difference of doubles, since the unsigned counts would wrap if the output were
    // the shorter one. At 48000 Hz, 96000 input and 144000 output frames read "3.00 s (input 2.00
    // s + tail 1.00 s)".
    std::snprintf(text, sizeof text, ": %s, %.2f s (input %.2f s + tail %.2f s)", DescribeFileFormat(format).c_str(),
                  outputFrames / rate, inputFrames / rate, (double(outputFrames) - double(inputFrames)) / rate);
    outcome.Summary = "wrote " + options.Output + text;
    // An input warning alone leaves the exit status at RenderExitOk.
    if (!impulseWarning.empty())
        outcome.Exit = RenderExitImpulseNotFound;
    outcome.Message = inputWarning;
    // Message holds both warnings, the input's first, with a line break only when there are two.
    if (!impulseWarning.empty())
        outcome.Message += (inputWarning.empty() ? "" : "\n") + impulseWarning;
    return outcome;
}
