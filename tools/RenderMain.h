// What the render tools share around the render itself: the command line,
// the messages and the exit status.
#pragma once

#include "params/ConvoControl.h"
#include "platform/PlatformTypes.h"
#include "tools/RenderOptions.h"
#include "tools/RenderSampleFormat.h"

#include <cstdint>
#include <string>

enum RenderExit : int {
    RenderExitOk = 0,
    RenderExitFailed = 1,  // nothing written
    RenderExitUsage = 2,   // bad command line
    // The impulse was not found: nothing written (an earlier file is kept),
    // or, when --dry asked for the dry signal, the dry signal alone.
    RenderExitImpulseNotFound = 3,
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

// Without its impulse a render writes nothing, unless --dry asked for the dry
// signal (a level above off on the command line): then it renders that alone.
bool RendersDryWithoutImpulse(const RenderOptions& options);
// The error (or, for a dry render, the warning) of a missing impulse, naming
// the path the record holds, or the preset that packaged it.
std::string ImpulseNotFound(IConvoControl* control, const RenderOptions& options);

// --save-preset without files: the preset is all that is written.
RenderOutcome SavePresetOnly(const RenderOptions& options);

// A finished render: the summary, the warning of a dry render without its
// impulse (exit RenderExitImpulseNotFound) and the input's shortfall warning.
RenderOutcome RenderSuccess(const RenderOptions& options, const RenderFileFormat& format, uint64_t inputFrames,
                            uint64_t outputFrames, const std::string& impulseWarning, const std::string& inputWarning);
