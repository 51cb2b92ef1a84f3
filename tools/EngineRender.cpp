#include "tools/EngineRender.h"

#include "tools/ProgressLine.h"
#include "tools/RenderControl.h"
#include "tools/RenderPresets.h"
#include "tools/StepThread.h"

#include <future>
#include <utility>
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

// The file stages around the engine, double-buffered: the next chunk is read
// while the current one is convolved, and each output buffer is written
// while the engine fills the other, on threads of their own, so that the
// files hide behind the convolution. Writes go out one at a time, in order.
template <typename Sample>
class ChunkStages {
public:
    ChunkStages(RenderWaveReader& reader, RenderWaveWriter& writer, uint32_t channels)
        : reader_(reader), writer_(writer) {
        for (int i = 0; i < 2; ++i) {
            in_[i].resize(size_t(kEngineChunkFrames) * channels);
            out_[i].resize(size_t(kEngineChunkFrames) * channels);
        }
        StartRead();
    }
    // The next chunk read and its frames (0 at the end); the one after is
    // then being read.
    const Sample* NextChunk(uint32_t* frames) {
        *frames = reading_.get();
        const Sample* chunk = in_[readInto_].data();
        if (*frames > 0) {
            readInto_ ^= 1;
            StartRead();
        }
        return chunk;
    }

    // The buffer for the engine's next output.
    Sample* Output() { return out_[fill_].data(); }
    // Writes frames of Output(), which then becomes the other buffer once
    // that one's write is done. False, with the message of a failed write.
    bool Write(uint32_t frames, std::string* message) {
        if (!Finish(message))
            return false;
        const Sample* buffer = out_[fill_].data();
        writing_ = writes_.Post([this, buffer, frames] { return writer_.Write(buffer, frames, &writeMessage_); });
        fill_ ^= 1;
        return true;
    }
    // Waits for the write in flight; false when it failed.
    bool Finish(std::string* message) {
        if (writing_.valid() && !writing_.get()) {
            *message = writeMessage_;
            return false;
        }
        return true;
    }

private:
    void StartRead() {
        Sample* buffer = in_[readInto_].data();
        reading_ = reads_.Post([this, buffer] { return reader_.Read(buffer, kEngineChunkFrames); });
    }

    RenderWaveReader& reader_;
    RenderWaveWriter& writer_;
    std::vector<Sample> in_[2], out_[2];
    int readInto_ = 0;
    int fill_ = 0;
    std::string writeMessage_;
    // After the buffers, so that they are destroyed before them: their
    // destructors run the steps in flight, which use them, to their end.
    // Reads and writes each have a thread, so that neither waits behind the
    // other.
    StepThread reads_;
    StepThread writes_;
    std::future<uint32_t> reading_;
    std::future<bool> writing_;
};

template <typename Sample>
bool Render(ConvoEngine& engine, RenderWaveReader& reader, RenderWaveWriter& writer, const RenderProgress& progress,
            std::string* message) {
    const uint32_t channels = reader.Format().nChannels;
    ChunkStages<Sample> stages(reader, writer, channels);
    uint64_t framesRead = 0;
    int32_t mode = ProcessDiscontinuity;  // the source flags its first sample so
    for (;;) {
        uint32_t frames = 0;
        const Sample* source = stages.NextChunk(&frames);
        if (frames == 0)
            break;
        framesRead += frames;
        uint32_t remaining = frames;
        for (;;) {
            uint32_t consumed = remaining, written = kEngineChunkFrames;
            const HRESULT hr = Process(engine, mode, source, &consumed, stages.Output(), &written);
            mode = ProcessContinuous;
            if (FAILED(hr)) {
                *message = EngineError(hr);
                return false;
            }
            if (written > 0 && !stages.Write(written, message))
                return false;
            if (consumed >= remaining)
                break;
            if (consumed == 0 && written == 0) {
                *message = "the engine made no progress";
                return false;
            }
            source += consumed * channels;
            remaining -= consumed;
        }
        if (progress)
            progress(framesRead);
    }
    if (reader.Failed()) {
        *message = "reading the input failed";
        return false;
    }
    reader.Close();
    for (;;) {
        uint32_t none = 0, written = kEngineChunkFrames;
        const HRESULT hr = Process(engine, ProcessDrain, nullptr, &none, stages.Output(), &written);
        if (FAILED(hr)) {
            *message = EngineError(hr);
            return false;
        }
        if (written > 0 && !stages.Write(written, message))
            return false;
        if (hr == S_FALSE)
            return stages.Finish(message);
        // Every drain call short of the last has a fresh buffer to fill.
        if (written == 0) {
            *message = "the engine made no progress draining the tail";
            return false;
        }
    }
}

// The preset of --load-preset, the options over it and the preset of
// --save-preset, in that order: RenderExitOk, or the failure to report.
RenderOutcome ConfigureFromOptions(ConvoEngine& engine, const RenderOptions& options) {
    std::string message;
    if (!LoadPresetOption(engine, options, &message))
        return RenderFailure(message);
    if (!ApplyRenderOptions(&engine, options, &message))
        return RenderFailure(message, RenderExitUsage);
    if (!SavePresetOption(engine, options, &message))
        return RenderFailure(message);
    return {};
}

}  // namespace

bool RenderWithEngine(ConvoEngine& engine, RenderWaveReader& reader, RenderWaveWriter& writer,
                      const RenderProgress& progress, std::string* message) {
    return reader.Format().wFormatTag == WAVE_FORMAT_PCM ? Render<int16_t>(engine, reader, writer, progress, message)
                                                         : Render<float>(engine, reader, writer, progress, message);
}

RenderOutcome RenderFileWithEngine(const RenderOptions& options) {
    std::string message;
    StandaloneOwner owner;
    ConvoEngine engine(&owner);
    engine.SetParams(&kBuiltInPresets[0].Params);  // what a new filter starts with
    if (options.Input.empty()) {
        RenderOutcome configured = ConfigureFromOptions(engine, options);
        return configured.Exit != RenderExitOk ? configured : SavePresetOnly(options);
    }
    RenderWaveReader reader;
    if (!reader.Open(options.Input.c_str(), &message))
        return RenderFailure(message);
    const WAVEFORMATEX format = reader.Format();

    RenderOutcome configured = ConfigureFromOptions(engine, options);
    if (configured.Exit != RenderExitOk)
        return configured;
    engine.SetLatencyMode(options.Latency);
    const HRESULT started = engine.StartEngine(&format, &format);
    if (FAILED(started))
        return RenderFailure(EngineError(started));
    int32_t status = StatusIdle;
    engine.GetStatus(&status);
    std::string impulseWarning;
    if (status == StatusImpulseNotFound) {
        impulseWarning = ImpulseNotFound(&engine, options);
        if (!RendersDryWithoutImpulse(options))
            return RenderFailure(impulseWarning, RenderExitImpulseNotFound);
    }

    RenderWaveWriter writer;
    if (!writer.Create(options.Output.c_str(), reader.FileFormat(), &message, reader.FrameCount())) {
        return RenderFailure(message);
    }
    ProgressLine progress(options.Input, reader.FrameCount());
    if (!RenderWithEngine(
            engine, reader, writer, [&](uint64_t done) { progress.Update(done); }, &message)) {
        return RenderFailure(message);
    }
    engine.StopEngine();
    if (!writer.Finish(&message))
        return RenderFailure(message);
    progress.Finish(true);
    return RenderSuccess(options, reader.FileFormat(), reader.FramesRead(), writer.FramesWritten(), impulseWarning,
                         reader.Shortfall());
}
