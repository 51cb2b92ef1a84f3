// One prepared impulse as the audio thread runs it: the engine, the buffers
// around it and the plug-in's own delay lines, every one of them allocated
// by BuildEngineKit off the audio thread. RunEngineKit then only moves
// samples.
//
// The engine convolves wet only, at 0 dB, with no delay: the levels (ramped
// in the plug-in, so that a change is heard without a step), the dry signal
// and the response delay are applied here, with the engine's own gain and
// delay arithmetic, so the output equals the engine's with the same
// settings, shifted by the low-latency mode's 64 frames. The audio thread
// takes no lock in the engine: nothing changes its parameter record after
// BuildEngineKit, and the live settings go in by quick updates.
#pragma once

#include "engine/ConvoEngine.h"
#include "lv2/DelayLine.h"
#include "lv2/FrameRing.h"
#include "lv2/LevelRamp.h"
#include "params/ConvoParams.h"

#include <cstdint>
#include <memory>
#include <vector>

// Frames given to the engine in one call; longer host blocks are cut.
constexpr uint32_t kKitChunkFrames = 4096;

struct EngineKit {
    StandaloneOwner Owner;
    ConvoEngine Engine{&Owner};
    ConvoParams Built{};  // the settings it was prepared with
    uint32_t Channels = 0;
    uint32_t Rate = 0;
    uint32_t Decimation = 1;
    uint32_t Latency = 0;  // frames the engine's output trails its input
    bool ImpulseLoaded = false;

    std::vector<float> EngineIn;   // interleaved, one chunk and a carried frame
    std::vector<float> EngineOut;  // interleaved, one chunk and the latency
    FrameRing Wet;                 // the engine's output, behind the latency in silence
    DelayLine WetDelay[2];
    DelayLine DryDelay[2];                // the latency and the response delay
    std::vector<float> Wet1[2], Dry1[2];  // one chunk of each channel, delayed
    // At the halved processing rate the engine takes frames in pairs: an odd
    // frame waits for the next call.
    bool Carried = false;
    // The engine's background thread follows the audio thread's priority
    // from the kit's first run.
    bool PriorityFollowed = false;
};

// The settings the engine of a kit runs with.
ConvoParams EngineSettings(const ConvoParams& settings);
// Whether two settings need different kits (impulse, quality, envelope).
bool NeedsNewKit(const ConvoParams& built, const ConvoParams& wanted);

// Prepares a kit (loading the impulse named by settings); null when memory
// is short or the engine cannot start.
std::unique_ptr<EngineKit> BuildEngineKit(const ConvoParams& settings, uint32_t channels, uint32_t rate);

// Back to the start of a stream: silence in every line, nothing carried.
void ResetEngineKit(EngineKit& kit);

// The gains of the output, kept by the plug-in across kits.
struct OutputLevels {
    LevelRamp Dry;
    LevelRamp Wet;
};

// Takes the settings a live kit can follow without a new one: width and
// shelves go to the engine (its quick update, which allocates and locks
// nothing with wet only and no delay), levels to the ramps. The delay is read by
// RunEngineKit.
void FollowSettings(EngineKit& kit, const ConvoParams& settings, OutputLevels& levels);

// frames of each channel in to out (the buffers may be the same).
void RunEngineKit(EngineKit& kit, const ConvoParams& settings, const float* const* in, float* const* out,
                  uint32_t frames, OutputLevels& levels);
