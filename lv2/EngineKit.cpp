/*
 * Builds an engine kit, keeps it in step with the live settings and runs audio through it.
 * BuildEngineKit starts the engine, sizes the buffers from the layout it reports and ends with a
 * reset. For each chunk the input takes two paths: through the engine into the Wet queue and the
 * wet delay, and straight into a dry delay that makes up for the engine's latency. The two are
 * mixed with the ramped gains only at the end. FollowSettings and RunEngineKit both change the kit
 * without a lock, so they belong on one thread.
 */
#include "lv2/EngineKit.h"

#include "engine/ImpulsePreparation.h"
#include "soundfile/WaveFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Level changes glide over 20 ms.
uint32_t RampFrames(uint32_t rate) { return rate / 50; }

// The response delay as the engine applies it: whole processing positions,
// each Decimation frames; positive delays the wet signal, negative the dry.
int64_t DelayFrames(const EngineKit& kit, int32_t delay) {
    // Multiplying positions by Decimation gives frames again: 3 positions at a decimation of 2 are
    // 6 frames.
    return DelayPositions(kit.Rate, delay, kit.Decimation) * int64_t(kit.Decimation);
}

// The negative end of the range is negated because it delays the dry signal by that many frames.
// One length then serves both lines.
size_t LongestDelay(const EngineKit& kit) {
    const int64_t longest = std::max(DelayFrames(kit, kDelayRange.Max), -DelayFrames(kit, kDelayRange.Min));
    return static_cast<size_t>(longest);
}

// These must be the same fields FollowSettings copies into Built. One compared here but not copied
// would stay different and update the engine on every call.
bool SameQuickSettings(const ConvoParams& a, const ConvoParams& b) {
    return a.ResponseWidth == b.ResponseWidth && a.LowShelfOn == b.LowShelfOn && a.LowShelfFreq == b.LowShelfFreq &&
           a.LowShelfGain == b.LowShelfGain && a.HighShelfOn == b.HighShelfOn && a.HighShelfFreq == b.HighShelfFreq &&
           a.HighShelfGain == b.HighShelfGain;
}

}  // namespace

ConvoParams EngineSettings(const ConvoParams& settings) {
    ConvoParams p = settings;
    // RunChunk applies levels and delay itself; left in here, they would take effect twice.
    p.DryLevel = kLevelOff;
    p.WetLevel = 0;
    p.ResponseDelay = 0;
    p.ImpulsePackaged = 0;
    return p;
}

// The path is compared up to its terminator, but the envelope points as a whole array, so a
// difference beyond EnvelopePointCount also asks for a new kit.
bool NeedsNewKit(const ConvoParams& built, const ConvoParams& wanted) {
    // The decay limit shapes the impulse only while the envelope applies.
    return built.Quality != wanted.Quality || built.ApplyEnvelope != wanted.ApplyEnvelope ||
           (wanted.ApplyEnvelope != 0 && built.DecayLimit != wanted.DecayLimit) ||
           std::strncmp(built.ImpulseFile, wanted.ImpulseFile, kConvoPathBytes) != 0 ||
           built.EnvelopePointCount != wanted.EnvelopePointCount ||
           std::memcmp(built.EnvelopePoints, wanted.EnvelopePoints, sizeof built.EnvelopePoints) != 0;
}

std::unique_ptr<EngineKit> BuildEngineKit(const ConvoParams& settings, uint32_t channels, uint32_t rate) {
    std::unique_ptr<EngineKit> kit(new (std::nothrow) EngineKit);
    if (!kit)
        return nullptr;
    // Built keeps the plug-in's settings, not the engine's altered copy, because NeedsNewKit and
    // FollowSettings compare it with plug-in settings.
    kit->Built = settings;
    kit->Channels = channels;
    kit->Rate = rate;
    const ConvoParams engineSettings = EngineSettings(settings);
    kit->Engine.SetParams(&engineSettings);
    // 64 frames behind the input at every quality and rate: a host's
    // period of 64 frames or more never waits for a long block.
    kit->Engine.SetLatencyMode(LatencyLow);

    WAVEFORMATEX format = MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, static_cast<uint16_t>(channels), rate, 32);
    if (FAILED(kit->Engine.StartEngine(&format, &format)))
        return nullptr;
    const EngineLayout& layout = kit->Engine.Layout();
    // Decimation and Latency must be stored before the buffers are sized: LongestDelay depends on
    // the first, and the queue and dry line on the second.
    kit->Decimation = layout.Decimation;
    kit->Latency = kit->Engine.LatencyFrames();
    kit->ImpulseLoaded = layout.ImpulseLoaded;

    try {
        kit->EngineIn.assign(size_t(kKitChunkFrames + 1) * channels, 0.0f);
        kit->EngineOut.assign(size_t(kKitChunkFrames + 1 + kit->Latency) * channels, 0.0f);
        // Holds the initial silence plus one full EngineOut: with a latency of 64 that is 64 +
        // 4161 = 4225 frames.
        kit->Wet.Build(channels, size_t(kKitChunkFrames) + 1 + 2 * size_t(kit->Latency));
        const size_t longest = LongestDelay(*kit);
        for (uint32_t c = 0; c < channels; ++c) {
            kit->WetDelay[c].Build(longest);
            // The dry line needs the latency on top, since RunEngineKit adds it to every dry
            // delay.
            kit->DryDelay[c].Build(kit->Latency + longest);
            kit->Wet1[c].assign(kKitChunkFrames, 0.0f);
            kit->Dry1[c].assign(kKitChunkFrames, 0.0f);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ResetEngineKit(*kit);
    return kit;
}

void ResetEngineKit(EngineKit& kit) {
    kit.Engine.ResetStream();
    // This silence delays the wet path by exactly the latency added to the dry delay; a different
    // count would put the two out of line.
    kit.Wet.Reset(kit.Latency);
    for (uint32_t c = 0; c < kit.Channels; ++c) {
        kit.WetDelay[c].Clear();
        kit.DryDelay[c].Clear();
    }
    kit.Carried = false;
}

void FollowSettings(EngineKit& kit, const ConvoParams& settings, OutputLevels& levels) {
    if (!SameQuickSettings(kit.Built, settings)) {
        ConvoParams& b = kit.Built;
        b.ResponseWidth = settings.ResponseWidth;
        b.LowShelfOn = settings.LowShelfOn;
        b.LowShelfFreq = settings.LowShelfFreq;
        b.LowShelfGain = settings.LowShelfGain;
        b.HighShelfOn = settings.HighShelfOn;
        b.HighShelfFreq = settings.HighShelfFreq;
        b.HighShelfGain = settings.HighShelfGain;
        // The kit owns its engine: the settings go straight into a quick
        // update, past the parameter record and its lock, which keeps the
        // settings the kit was built with and reports no change.
        const ConvoParams engineSettings = EngineSettings(b);
        kit.Engine.PrepareEngine(engineSettings);
    }
    // At 48000 Hz a change glides over 48000 / 50 = 960 frames.
    levels.Dry.MoveTo(LevelToGain(settings.DryLevel), RampFrames(kit.Rate));
    levels.Wet.MoveTo(LevelToGain(settings.WetLevel), RampFrames(kit.Rate));
}

namespace {

void RunChunk(EngineKit& kit, size_t wetDelay, size_t dryDelay, const float* const* in, float* const* out,
              uint32_t frames, OutputLevels& levels) {
    const uint32_t channels = kit.Channels;
    float* engineIn = kit.EngineIn.data();
    // A frame left from the last call already sits at the front of EngineIn, so the new frames go
    // behind it.
    const size_t carried = kit.Carried ? 1 : 0;
    if (channels == 2) {
        const float* __restrict left = in[0];
        const float* __restrict right = in[1];
        float* __restrict to = engineIn + 2 * carried;
        for (uint32_t i = 0; i < frames; ++i) {
            to[2 * i] = left[i];
            to[2 * i + 1] = right[i];
        }
    } else {
        std::copy(in[0], in[0] + frames, engineIn + carried);
    }
    const uint32_t total = static_cast<uint32_t>(carried + frames);
    // At a decimation of 2 the count is rounded down to even: 5 frames feed 4 and carry 1, and 5
    // more make 6, which all go in.
    uint32_t fed = kit.Decimation == 2 ? total & ~1u : total;
    // Goes in as the room in EngineOut, in frames, and is read afterwards as the number the engine
    // wrote.
    uint32_t written = static_cast<uint32_t>(kit.EngineOut.size() / channels);
    if (fed > 0 &&
        SUCCEEDED(kit.Engine.ProcessBlock(ProcessContinuous, engineIn, &fed, kit.EngineOut.data(), &written))) {
        // Push does not check for room, so the count is limited here.
        kit.Wet.Push(kit.EngineOut.data(), std::min<size_t>(written, kit.Wet.RoomFrames()));
    }
    kit.Carried = total > fed;
    if (kit.Carried) {
        std::copy(engineIn + size_t(fed) * channels, engineIn + size_t(fed + 1) * channels, engineIn);
    }

    // The queue starts with the latency in silence and the engine trails by
    // no more: it always holds this chunk.
    float* wet[2] = {kit.Wet1[0].data(), channels == 2 ? kit.Wet1[1].data() : nullptr};
    float* dry[2] = {kit.Dry1[0].data(), channels == 2 ? kit.Dry1[1].data() : nullptr};
    const size_t queued = std::min<size_t>(frames, kit.Wet.Frames());
    kit.Wet.PopPlanar(wet, queued);
    for (uint32_t c = 0; c < channels; ++c) {
        // Fills nothing while the queue holds the whole chunk. After a failed engine call it can
        // run short, and the remainder becomes silence.
        std::fill(wet[c] + queued, wet[c] + frames, 0.0f);
        kit.WetDelay[c].Process(wet[c], wet[c], frames, wetDelay);
        // The input of every channel is copied here before the mixing below writes any output,
        // which is what lets in and out be the same buffers.
        kit.DryDelay[c].Process(in[c], dry[c], frames, dryDelay);
    }
    // With both ramps at rest the gains are constants, so each channel is mixed in a plain loop of
    // its own.
    if (levels.Dry.Settled() && levels.Wet.Settled()) {
        const float dryGain = levels.Dry.Target();
        const float wetGain = levels.Wet.Target();
        for (uint32_t c = 0; c < channels; ++c) {
            const float* w = wet[c];
            const float* d = dry[c];
            float* o = out[c];
            for (uint32_t i = 0; i < frames; ++i)
                o[i] = wetGain * w[i] + dryGain * d[i];
        }
        return;
    }
    // Each ramp advances once per frame, not per channel, so both channels get the same gain and
    // the glide keeps its length.
    for (uint32_t i = 0; i < frames; ++i) {
        const float dryGain = levels.Dry.Next();
        const float wetGain = levels.Wet.Next();
        for (uint32_t c = 0; c < channels; ++c)
            out[c][i] = wetGain * wet[c][i] + dryGain * dry[c][i];
    }
}

}  // namespace

void RunEngineKit(EngineKit& kit, const ConvoParams& settings, const float* const* in, float* const* out,
                  uint32_t frames, OutputLevels& levels) {
    if (!kit.PriorityFollowed) {
        kit.Engine.FollowCallerPriority();
        kit.PriorityFollowed = true;
    }
    const int64_t delay = DelayFrames(kit, settings.ResponseDelay);
    // With a latency of 64, a delay of 480 frames gives wet 480 and dry 64; one of -480 gives wet
    // 0 and dry 544.
    const size_t wetDelay = delay > 0 ? size_t(delay) : 0;
    const size_t dryDelay = kit.Latency + (delay < 0 ? size_t(-delay) : 0);
    // A block of 10000 frames runs as 4096, 4096 and 1808; the queue, delay lines and ramps carry
    // on from one chunk to the next.
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(frames - done, kKitChunkFrames);
        const float* chunkIn[2] = {in[0] + done, kit.Channels == 2 ? in[1] + done : nullptr};
        float* chunkOut[2] = {out[0] + done, kit.Channels == 2 ? out[1] + done : nullptr};
        RunChunk(kit, wetDelay, dryDelay, chunkIn, chunkOut, n, levels);
        done += n;
    }
}
