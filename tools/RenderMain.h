// What the render tools share around the render itself: the command line,
// the messages and the exit status.
#pragma once

#include "platform/PlatformTypes.h"
#include "tools/RenderOptions.h"
#include "tools/RenderSampleFormat.h"

#include <cstdint>
#include <string>

enum RenderExit : int {
    RenderExitOk = 0,
    RenderExitFailed = 1,           // nothing written
    RenderExitUsage = 2,            // bad command line
    RenderExitImpulseNotFound = 3,  // written, but it holds the dry signal only
};

struct RenderOutcome {
    int Exit = RenderExitOk;
    std::string Message;  // the error, or the warning of RenderExitImpulseNotFound
    std::string Summary;  // what was written
};

using RenderFunction = RenderOutcome (*)(const RenderOptions& options);

// Parses the command line, runs render and reports: the summary on stdout,
// the one-line error or warning on stderr. Returns the exit status.
int RenderToolMain(int argc, const char* const* argv, const char* program, bool withDll, RenderFunction render);

// "0x80004005" and the like.
std::string HResultText(HRESULT hr);

RenderOutcome RenderFailure(std::string message, int exit = RenderExitFailed);
// A finished render: the summary, and the warning when no impulse was found
// (engine status StatusImpulseNotFound).
RenderOutcome RenderSuccess(const RenderOptions& options, const RenderFileFormat& format, uint64_t inputFrames,
                            uint64_t outputFrames, int32_t status);
