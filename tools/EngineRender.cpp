#include "tools/EngineRender.h"

#include "tools/ProgressLine.h"
#include "tools/RenderControl.h"
#include "tools/RenderPresets.h"

#include <vector>

namespace {

HRESULT Process(ConvoEngine& engine, int32_t mode, const float* in, uint32_t* inFrames, float* out,
                uint32_t* outFrames) {
    return engine.ProcessBlock(mode, in, inFrames, out, outFrames);
}

HRESULT Process(ConvoEngine& engine, int32_t mode, const int16_t* in, uint32_t* inFrames, int16_t* out,
                uint32_t* outFrames) {
    return engine.ProcessBlockPcm16(mode, in, inFrames, out, outFrames);
}

std::string EngineError(HRESULT hr) { return "the engine failed (" + HResultText(hr) + ")"; }

template <typename Sample>
bool Render(ConvoEngine& engine, RenderWaveReader& reader, RenderWaveWriter& writer, const RenderProgress& progress,
            std::string* message) {
    const uint32_t channels = reader.Format().nChannels;
    std::vector<Sample> in(RenderChunkFrames * channels), out(RenderChunkFrames * channels);
    uint64_t framesRead = 0;
    int32_t mode = ProcessDiscontinuity;  // the source flags its first sample so
    while (const uint32_t frames = reader.Read(in.data(), RenderChunkFrames)) {
        framesRead += frames;
        const Sample* source = in.data();
        uint32_t remaining = frames;
        for (;;) {
            uint32_t consumed = remaining, written = RenderChunkFrames;
            const HRESULT hr = Process(engine, mode, source, &consumed, out.data(), &written);
            mode = ProcessContinuous;
            if (FAILED(hr)) {
                *message = EngineError(hr);
                return false;
            }
            if (written > 0 && !writer.Write(out.data(), written, message)) return false;
            if (consumed >= remaining) break;
            if (consumed == 0 && written == 0) {
                *message = "the engine made no progress";
                return false;
            }
            source += consumed * channels;
            remaining -= consumed;
        }
        if (progress) progress(framesRead);
    }
    if (reader.Failed()) {
        *message = "reading the input failed";
        return false;
    }
    reader.Close();
    for (;;) {
        uint32_t none = 0, written = RenderChunkFrames;
        const HRESULT hr = Process(engine, ProcessDrain, nullptr, &none, out.data(), &written);
        if (FAILED(hr)) {
            *message = EngineError(hr);
            return false;
        }
        if (written > 0 && !writer.Write(out.data(), written, message)) return false;
        if (hr == S_FALSE) return true;
        // Every drain call short of the last has a fresh buffer to fill.
        if (written == 0) {
            *message = "the engine made no progress draining the tail";
            return false;
        }
    }
}

}  // namespace

bool RenderWithEngine(ConvoEngine& engine, RenderWaveReader& reader, RenderWaveWriter& writer,
                      const RenderProgress& progress, std::string* message) {
    return reader.Format().wFormatTag == WAVE_FORMAT_PCM ? Render<int16_t>(engine, reader, writer, progress, message)
                                                         : Render<float>(engine, reader, writer, progress, message);
}

RenderOutcome RenderFileWithEngine(const RenderOptions& options) {
    std::string message;
    RenderWaveReader reader;
    if (!reader.Open(options.Input.c_str(), &message)) return RenderFailure(message);
    const WAVEFORMATEX format = reader.Format();

    StandaloneOwner owner;
    ConvoEngine engine(&owner);
    engine.SetParams(&BuiltInPresets[0].Params);  // what a new filter starts with
    if (!LoadPresetOption(engine, options, &message)) return RenderFailure(message);
    if (!ApplyRenderOptions(&engine, options, &message)) return RenderFailure(message, RenderExitUsage);
    if (!SavePresetOption(engine, options, &message)) return RenderFailure(message);
    const HRESULT started = engine.StartEngine(&format, &format);
    if (FAILED(started)) return RenderFailure(EngineError(started));
    int32_t status = StatusIdle;
    engine.GetStatus(&status);

    RenderWaveWriter writer;
    if (!writer.Create(options.Output.c_str(), reader.FileFormat(), &message)) return RenderFailure(message);
    ProgressLine progress(options.Input, reader.FrameCount());
    if (!RenderWithEngine(engine, reader, writer, [&](uint64_t done) { progress.Update(done); }, &message)) {
        return RenderFailure(message);
    }
    engine.StopEngine();
    if (!writer.Finish(&message)) return RenderFailure(message);
    progress.Finish(true);
    return RenderSuccess(options, reader.FileFormat(), reader.FrameCount(), writer.FramesWritten(), status);
}
