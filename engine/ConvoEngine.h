// The convolution engine: the object behind the filter's control interface
// (the parameter record comes from ConvoControl) with the state that turns a
// stream into the reverberated stream. A preparation builds the impulse
// spectrum and the buffers from a parameter snapshot; the block operations
// collect input into blocks of B positions, convolve each block in one FFT
// round trip with overlap-add, run the shelving filters, mix wet and dry with
// width and delay, and drain the tail at end of stream.
//
// Threads: the control methods may be called from any thread. StartEngine,
// StopEngine and the block operations run on the graph's threads and never
// overlap one another; they hold the parameter lock only to copy the record
// after a change (a call with nothing changed takes no lock).
// A stereo stream on a machine of two cores or more has a worker thread, from
// StartEngine to StopEngine, that convolves the right channel of each large
// block while the calling thread convolves the left one.
#pragma once

#include "engine/AlignedFloats.h"
#include "engine/ChannelWorker.h"
#include "engine/Fft.h"
#include "engine/LatencyMode.h"
#include "engine/PartitionedConvolver.h"
#include "engine/ShelvingFilters.h"
#include "params/ConvoControl.h"
#include "platform/PlatformTypes.h"
#include "soundfile/PackagedImpulseFile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum ProcessMode : int32_t {
    ProcessDiscontinuity = 0,  // the input follows a break; processed like ProcessContinuous
    ProcessContinuous = 1,
    ProcessDrain = 2,  // end of stream: no input, emit the remaining tail
};

// What the last preparation built. All zero before the first.
struct EngineLayout {
    bool Prepared = false;
    bool ImpulseLoaded = false;  // the impulse source was found and described itself
    uint32_t Channels = 0;       // of the stream, 1 or 2
    uint32_t SampleRate = 0;     // Rs, of the stream
    uint32_t Decimation = 0;     // d: the processing rate is Rs / d
    uint32_t Truncation = 0;     // t
    bool MonoMix = false;        // a stereo stream is mixed to one wet channel
    bool StereoProcessing = false;
    uint32_t Skip = 0;              // input samples passed over after each frame read
    uint32_t ImpulseTotal = 0;      // frames of the source, at most kMaxImpulseFrames
    uint32_t ImpulseKept = 0;       // n: frames read after the decay limit
    bool ImpulseTruncated = false;  // the decay limit shortened it (the envelope applies)
    uint32_t ImpulseRate = 0;       // Ri
    uint32_t ImpulseFrames = 0;     // L: kept length at the stream rate
    uint32_t FftSize = 0;           // N
    uint32_t BlockSize = 0;         // B = N / 2
    uint32_t SpectrumFloats = 0;    // floats of each spectrum buffer
    uint32_t FadeLength = 0;        // impulse positions faded out before B (qualities 1 to 4)
    bool StereoImpulse = false;     // the right channel has a spectrum of its own
    bool TrueStereo = false;        // four paths: left and right input, each to both outputs
    float DryGain = 0.0f;
    float WetGain = 0.0f;  // includes ImpulseNorm
    float ImpulseNorm = 0.0f;
    float WidthFactor = 0.0f;
    int32_t ResponseWidth = 0;
    uint32_t DelayFrames = 0;  // D, in block positions
    bool WetDelayed = false;   // the delay line holds the wet signal, else the dry one
    LatencyMode Latency = LatencyBlock;
    uint32_t PartitionPositions = 0;  // P: positions per tick of the low- and zero-latency modes
};

// The block position of the stream. A full preparation resets it; a quick
// update keeps it, except DelayPos.
struct StreamState {
    uint32_t InCount = 0;   // positions collected into the current block
    uint32_t OutPos = 0;    // next position of the processed block to emit
    uint32_t BlockOut = 0;  // positions to emit from a processed block
    bool BlockPending = false;
    bool Draining = false;
    bool FinalBlockDone = false;
    // Drain: positions still to pass through the delay line after the final
    // block, so the delayed signal leaves it whole.
    uint64_t DelayFlush = 0;
    uint32_t DelayPos = 0;
    // Low and zero latency: BlockOut counts the positions of the current
    // tick whose output is ready, TailLeft those still due after the input.
    uint32_t TailLeft = 0;
};

// The longest impulse used, in frames; longer ones are cut.
constexpr uint32_t kMaxImpulseFrames = 0x7FFFF;

class ConvoEngine : public ConvoControl {
public:
    explicit ConvoEngine(IUnknown* outer);
    ~ConvoEngine() override;

    // Takes the stream's channels and rate from the input format (the output
    // has the same format), takes a snapshot and runs a full preparation.
    // Status 0 on failure, else StatusProcessing or StatusImpulseNotFound.
    HRESULT StartEngine(const WAVEFORMATEX* in, const WAVEFORMATEX* out);
    // Releases every streaming buffer; S_OK.
    HRESULT StopEngine();
    // The latency mode of the streams started from now on; the running
    // stream keeps its own. Any thread. E_INVALIDARG for an unknown mode.
    HRESULT SetLatencyMode(int32_t mode);
    LatencyMode RequestedLatencyMode() const { return static_cast<LatencyMode>(requestedLatency_.load()); }
    // Frames by which the output may trail the input: the running stream's
    // (block mode B x d, low latency 64, zero latency d - 1), or without a
    // stream the requested mode's when it does not depend on the impulse
    // (0 for block mode). Any thread.
    uint32_t LatencyFrames() const;
    // Back to the start of a stream, as a stop and a new start would leave
    // it (nothing collected, no tail, no delay or tone history, not
    // draining), but the prepared impulse stays: a flush needs no reload.
    void ResetStream();
    // Full preparation when a rebuild was requested or none exists yet,
    // otherwise a quick update of gains, width, delay and tone. S_OK or
    // E_OUTOFMEMORY.
    HRESULT PrepareEngine(const ConvoParams& snapshot);
    // Low and zero latency: the background thread takes the calling
    // thread's real-time priority (see PartitionWorker). Nothing in block
    // mode or before a stream.
    void FollowCallerPriority() { partitioned_.FollowCallerPriority(); }

    // Interleaved float frames. On entry *inFrames (may be null when
    // draining) is the input available and *outFrames the output room; on
    // return they hold the frames consumed and written. S_FALSE when the
    // call had no input and there was nothing collected, pending or left to
    // drain; a preparation's failure otherwise.
    HRESULT ProcessBlock(int32_t mode, const float* in, uint32_t* inFrames, float* out, uint32_t* outFrames);
    // The same for 16-bit frames; the output is truncated and clamped.
    HRESULT ProcessBlockPcm16(int32_t mode, const int16_t* in, uint32_t* inFrames, int16_t* out, uint32_t* outFrames);

    // The folder of the plug-in module: gives this object its own packaged
    // impulse file there (or in the user's temporary folder when the module's
    // folder is not writable).
    void SetModuleFolder(const std::string& folder) { packagedImpulse_.SetFolder(folder); }
    // The file behind the record's "~WVI.TMP": this object's packaged impulse.
    // Read and changed under the parameter lock; empty until first needed.
    const std::string& PackagedImpulsePath() const { return packagedImpulse_.Path(); }
    PackagedImpulseFile& PackagedImpulse() { return packagedImpulse_; }

    const EngineLayout& Layout() const { return layout_; }
    const StreamState& Stream() const { return stream_; }
    // Bytes held by the streaming buffers.
    size_t BufferBytes() const;
    // The two channels of each block are convolved on two threads.
    bool ChannelsInParallel() const;

private:
    struct FftContextFree {
        void operator()(FftContext* context) const { FftFreeContext(context); }
    };
    enum Channel { Left = 0, Right = 1 };

    // The rebuild request is cleared before the snapshot is copied: a
    // request raised in between stays set, one raised after the copy comes
    // with ParamsChanged. Returns ParamsChanged.
    int32_t TakeSnapshot(ConvoParams* snapshot, bool* rebuild);
    HRESULT Prepare(const ConvoParams& snapshot, bool rebuild);
    HRESULT FullPreparation(const ConvoParams& p);
    // The steps of a full preparation, in order.
    void ChooseProcessing(const ConvoParams& p);
    // Returns the impulse's channel count (1 for the substitute).
    uint32_t MeasureImpulse(const ConvoParams& p, const char* path);
    HRESULT SizeTransforms(uint32_t channels);
    HRESULT AllocateStreamBuffers();
    void ReadImpulse(const ConvoParams& p, const char* path, uint32_t channels);
    void NormalizeAndCut(const ConvoParams& p);
    HRESULT PrepareSpectra(const ConvoParams& p);
    HRESULT QuickUpdate(const ConvoParams& p);
    HRESULT AllocateDelayLines();
    void ApplyDelay(const ConvoParams& p);
    // The stereo width and the tone shelves from the record.
    void ApplyWidthAndTone(const ConvoParams& p);
    void ReleaseBuffers();
    HRESULT ConcludePreparation(HRESULT hr);

    // E_POINTER for a missing count or a missing buffer with frames to
    // move, E_UNEXPECTED before StartEngine; S_OK otherwise.
    HRESULT CheckBlockCall(const void* in, const uint32_t* inFrames, const void* out, const uint32_t* outFrames) const;
    // The block operations for float and 16-bit samples.
    template <typename Sample>
    HRESULT ProcessSamples(int32_t mode, const Sample* in, uint32_t* inFrames, Sample* out, uint32_t* outFrames);
    template <typename Sample>
    void RunBlockLoop(const Sample* in, size_t inSamples, Sample* out, size_t outSamples);
    // Input samples that must be present for one more block position.
    size_t InputPerPosition() const;
    bool ReadableInputLeft(size_t inSamples) const;
    // Positions the input holds for the current block, at most its room.
    size_t ReadablePositions(size_t inSamples) const;
    template <typename Sample>
    void ReadInput(const Sample* in, size_t inSamples);
    // Drain: the collected positions, zero-padded, become the final block.
    void FinishFinalBlock();
    // Drain: a silent block that pushes the delay line's content out.
    void FlushDelayBlock();
    uint64_t DrainPositions() const;
    bool DrainLeft() const;
    void ConvolveBlock();
    // Positions of the processed block the output has room for.
    size_t WritablePositions(size_t outSamples) const;
    // The general writer: wet and dry with delay and width.
    template <typename Sample>
    void WriteOutput(Sample* out, size_t outSamples);
    // n positions from OutPos into out, not past the delay line's wrap.
    template <typename Sample>
    void MixRun(Sample* out, size_t n);
    // Stereo wet only, no delay, width 50: the same output as plain copies.
    template <typename Sample>
    void WriteOutputCopy(Sample* out, size_t outSamples);
    bool CopyOnlyWriter() const;

    // True stereo: the paths from the left input to the right output and
    // from the right input to the left one, loaded and prepared as the
    // others; the block convolution on the four spectra.
    HRESULT PrepareCrossPaths(const ConvoParams& p, const char* path);
    double CrossPathsNorm() const;
    void CutCrossPaths();
    void PrepareTrueStereoSpectra();
    void ConvolveTrueStereo();

    // The low- and zero-latency modes: the prepared impulse into partitions
    // in place of the block spectrum, and the stream in ticks of P positions.
    HRESULT PreparePartitions(float* left, float* right);
    template <typename Sample>
    void RunTickLoop(const Sample* in, size_t inSamples, Sample* out, size_t outSamples);
    bool TickLoopIdle(uint32_t offered) const;
    // Zero positions after the input's end, and its tail positions to emit.
    void PadFinalTick(uint32_t positions);
    void ConvolveTick(uint32_t from, uint32_t n);

    uint32_t streamChannels_ = 0;
    uint32_t streamRate_ = 0;
    PackagedImpulseFile packagedImpulse_;

    EngineLayout layout_;
    StreamState stream_;
    ShelvingFilters shelves_;
    std::unique_ptr<FftContext, FftContextFree> fft_;
    ChannelWorker worker_;

    AlignedFloats spectrum_[2];  // [Right] stays empty when the impulse is mono
    const float* spectrumUsed_[2] = {nullptr, nullptr};
    AlignedFloats work_[2];
    AlignedFloats overlap_[2];
    AlignedFloats dryBlock_[2];
    AlignedFloats delayLine_[2];
    PartitionedConvolver partitioned_;
    AlignedFloats cross_[2];  // true stereo: [Left] left in to right out, [Right] right in to left out
    std::atomic<int32_t> requestedLatency_{LatencyBlock};
    static constexpr uint32_t kNoStream = UINT32_MAX;
    std::atomic<uint32_t> streamLatencyFrames_{kNoStream};  // of the last preparation, until StopEngine
    uint32_t PreparedLatencyFrames() const;
    LatencyMode streamLatency_ = LatencyBlock;  // taken at StartEngine

    // Per-call cursors into the caller's buffers, in samples.
    size_t inIndex_ = 0;
    size_t outIndex_ = 0;
};
