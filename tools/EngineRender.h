// Streams a WAVE file through a convolution engine the way the filter does:
// the input in chunks, each offered until it is used up,
// every filled output buffer written out, then the tail drained.
#pragma once

#include "engine/ConvoEngine.h"
#include "tools/RenderMain.h"
#include "tools/RenderWave.h"

#include <functional>
#include <string>

// Frames per chunk of the engine-only tool: no graph to feed, so chunks far
// smaller than the media samples keep its four buffers (two read, two
// written, in flight) near the engine's own size.
constexpr uint32_t kEngineChunkFrames = 65536;

// Called after each input chunk with the input frames read so far.
using RenderProgress = std::function<void(uint64_t framesRead)>;

// The engine must have been started with the reader's format. False with
// *message when the engine fails, makes no progress, or the output cannot be
// written; the writer is then left unfinished.
bool RenderWithEngine(ConvoEngine& engine, RenderWaveReader& reader, RenderWaveWriter& writer,
                      const RenderProgress& progress, std::string* message);

// The whole render of the engine-only tool: an engine with the filter's
// defaults and the options' parameters, options.Input to options.Output.
RenderOutcome RenderFileWithEngine(const RenderOptions& options);
