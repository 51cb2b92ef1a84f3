// A renderer that writes the audio it receives (16-bit PCM or 32-bit float,
// mono or stereo) to a WAVE file of a file format that stream carries, or of
// the stream's own format. The file is created when
// the graph leaves the stopped state and put in place at end of stream; a
// graph stopped before that leaves no file. End of stream is reported to the
// graph manager with EC_COMPLETE once the graph runs.
#pragma once

#include "baseclasses/BaseFilter.h"
#include "baseclasses/BaseInputPin.h"
#include "tools/RenderWave.h"

#include <atomic>
#include <string>

class WaveWriterFilter;

class WaveWriterPin : public CBaseInputPin {
public:
    WaveWriterPin(WaveWriterFilter* filter, CCritSec* lock);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    WaveWriterFilter* writer_;
};

class WaveWriterFilter : public CBaseFilter, public IAMFilterMiscFlags {
public:
    // The filter starts with one reference. The file is written in
    // fileFormat when the connection carries its stream format;
    // expectedFrames (the input's length) lets it grow into RF64.
    static WaveWriterFilter* Create(const std::string& path, const RenderFileFormat& fileFormat = {},
                                    uint64_t expectedFrames = 0);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
    // The graph manager counts renderers by this flag to know when the
    // whole graph has completed.
    ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;

    uint64_t FramesWritten() const { return framesWritten_.load(); }
    // True once the stream has ended and the file is complete.
    bool Completed() const;
    // Why the file could not be made, or empty.
    std::string Error() const;

private:
    friend class WaveWriterPin;
    WaveWriterFilter(const std::string& path, const RenderFileFormat& fileFormat, uint64_t expectedFrames);

    CCritSec lock_;
    mutable CCritSec streamLock_;  // the file, the result and the completion state
    const std::string path_;
    const RenderFileFormat fileFormat_;
    const uint64_t expectedFrames_;
    WaveWriterPin pin_;
    RenderWaveWriter file_;
    WORD blockAlign_ = 0;
    std::atomic<uint64_t> framesWritten_{0};
    bool ended_ = false;
    bool reported_ = false;
    HRESULT result_ = S_OK;
    std::string error_;
};
