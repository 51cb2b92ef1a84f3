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
    if (!outcome.Summary.empty()) std::printf("%s\n", outcome.Summary.c_str());
    if (!outcome.Message.empty()) std::fprintf(stderr, "%s: %s\n", program, outcome.Message.c_str());
    return outcome.Exit;
}

std::string HResultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

RenderOutcome RenderFailure(std::string message, int exit) {
    RenderOutcome outcome;
    outcome.Exit = exit;
    outcome.Message = std::move(message);
    return outcome;
}

RenderOutcome RenderSuccess(const RenderOptions& options, const RenderFileFormat& format, uint64_t inputFrames,
                            uint64_t outputFrames, int32_t status) {
    RenderOutcome outcome;
    const double rate = format.Rate;
    char text[200];
    std::snprintf(text, sizeof text, ": %s, %.2f s (input %.2f s + tail %.2f s)", DescribeFileFormat(format).c_str(),
                  outputFrames / rate, inputFrames / rate, (double(outputFrames) - double(inputFrames)) / rate);
    outcome.Summary = "wrote " + options.Output + text;
    if (status == StatusImpulseNotFound) {
        outcome.Exit = RenderExitImpulseNotFound;
        outcome.Message = "warning: impulse " + options.Impulse +
                          " was not found or is not an impulse: the output holds the dry signal only";
    }
    return outcome;
}
