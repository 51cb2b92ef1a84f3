// A push source that streams an open WAVE file in its stream format (16-bit
// PCM or 32-bit float) as timed media samples of kRenderChunkFrames frames,
// from its own streaming thread, then delivers end-of-stream. It plays the
// file once.
#pragma once

#include "baseclasses/BaseFilter.h"
#include "baseclasses/BaseOutputPin.h"
#include "tools/RenderWave.h"

#include <atomic>
#include <string>
#include <thread>

class WaveSourceFilter;

class WaveSourcePin : public CBaseOutputPin {
public:
    WaveSourcePin(WaveSourceFilter* filter, CCritSec* lock);
    // A filter released without being stopped still ends its thread.
    ~WaveSourcePin() override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // Starts the streaming thread after committing the allocator; Inactive
    // decommits it (releasing a thread waiting for a buffer) and joins.
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    void Stream();
    void EndThread();

    WaveSourceFilter* source_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

class WaveSourceFilter : public CBaseFilter {
public:
    // Takes over an open reader. The filter starts with one reference.
    static WaveSourceFilter* Create(RenderWaveReader reader);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

    uint64_t FrameCount() const { return frameCount_; }
    uint64_t FramesDelivered() const { return delivered_.load(); }
    // The reason streaming was aborted, or empty.
    std::string Error() const;
    // After the end of stream: the input's shortfall warning, or empty.
    std::string Shortfall() const;

private:
    friend class WaveSourcePin;
    explicit WaveSourceFilter(RenderWaveReader reader);
    void Abort(HRESULT hr, const std::string& error);

    CCritSec lock_;
    RenderWaveReader reader_;
    const uint64_t frameCount_;
    WaveSourcePin pin_;
    std::atomic<uint64_t> delivered_{0};
    mutable CCritSec errorLock_;
    std::string error_;
    std::string shortfall_;
};
