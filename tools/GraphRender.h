// The Windows render: a graph in the system's filter graph manager of our
// WAVE source, Halvora and our WAVE writer, run to EC_COMPLETE.
#pragma once

#include "tools/RenderMain.h"

// Halvora comes from options.Dll through its DllGetClassObject when a path is
// given (no registration needed), otherwise from the registered server.
RenderOutcome RenderFileThroughGraph(const RenderOptions& options);
