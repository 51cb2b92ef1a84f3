// Test filters built on the base layer, for tests that stream through the
// real filter graph manager: a source that sends given bytes, a renderer
// that records what arrives, and a pass-through transform.
#pragma once

#include "baseclasses/BaseFilter.h"
#include "baseclasses/BaseInputPin.h"
#include "baseclasses/BaseOutputPin.h"
#include "baseclasses/PosPassThru.h"
#include "baseclasses/TransformFilter.h"
#include "baseclasses/TransformPins.h"

#include <mmreg.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct SampleProps {
    bool timed = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool syncPoint = false;
    bool discontinuity = false;
    const AM_MEDIA_TYPE* mediaType = nullptr;  // a new format from this sample on
};

// Test-only class ids; the filters are never registered.
extern const CLSID CLSID_TestSource;
extern const CLSID CLSID_TestSink;
extern const CLSID CLSID_PassThrough;

class TestSourcePin;

// Offers one media type. With a stream set, a thread sends it in chunks as
// the filter leaves the stopped state, then end of stream; without one the
// test sends samples itself.
class TestSource : public CBaseFilter {
public:
    // buffers: what the source asks of the allocator it is offered.
    static TestSource* Create(const AM_MEDIA_TYPE& type, ALLOCATOR_PROPERTIES buffers);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    void SetStream(std::vector<BYTE> data, long chunkBytes);
    HRESULT Send(const BYTE* bytes, long size, const SampleProps& props = {});
    HRESULT SendEndOfStream();
    HRESULT SendBeginFlush();
    HRESULT SendEndFlush();
    HRESULT SendNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    IPin* Output();
    ALLOCATOR_PROPERTIES Negotiated();

private:
    TestSource(const AM_MEDIA_TYPE& type, ALLOCATOR_PROPERTIES buffers);
    ~TestSource() override;

    CCritSec lock_;
    TestSourcePin* pin_;
};

struct ReceivedSample {
    std::vector<BYTE> bytes;
    SampleProps props;
    long size = 0;
    bool carriesMediaType = false;
};

class TestSinkPin;

// A renderer: records every sample, end of stream and flush, and reports
// EC_COMPLETE once end of stream has arrived and the filter runs. It seeks
// by passing the host's calls upstream, as renderers do.
class TestSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    typedef std::function<bool(const AM_MEDIA_TYPE&)> Acceptor;
    // Runs on the streaming thread with the upstream output pin, as a
    // renderer calls upstream from there.
    typedef std::function<void(IPin* upstream)> StreamingCall;
    static TestSink* Create(Acceptor accept);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;

    IPin* Input();
    // Once `count` samples have arrived since the last flush, Receive waits
    // until a flush or a stop (at most 10 s): the stream is held mid-way.
    void HoldAfter(size_t count);
    // How many samples have arrived since the last flush, waiting up to
    // timeoutMs for at least `count`.
    size_t WaitForSamples(size_t count, DWORD timeoutMs);
    // Offers this allocator to upstream, and takes no other.
    void OfferAllocator(IMemAllocator* allocator);
    // Calls made on the streaming thread after a sample is recorded, and at
    // end of stream after EC_COMPLETE is posted (renderers then ask upstream
    // for the stop position). Set while the graph is stopped.
    void DuringReceive(StreamingCall call) { duringReceive_ = std::move(call); }
    void DuringEndOfStream(StreamingCall call) { duringEndOfStream_ = std::move(call); }
    // Calls made when a flush begins and when it ends, after it is recorded.
    void DuringBeginFlush(StreamingCall call) { duringBeginFlush_ = std::move(call); }
    void DuringEndFlush(StreamingCall call) { duringEndFlush_ = std::move(call); }
    std::vector<ReceivedSample> Samples();
    // The samples, and their bytes, since the last end of flush.
    std::vector<ReceivedSample> SamplesAfterFlush();
    std::vector<BYTE> BytesAfterFlush();
    std::vector<BYTE> Bytes();
    int EndOfStreams();
    int BeginFlushes();
    int EndFlushes();
    double SegmentRate();

private:
    friend class TestSinkPin;
    explicit TestSink(Acceptor accept);
    ~TestSink() override;
    void EndOfStreamArrived();
    void Record(ReceivedSample record);
    void ReleaseHold();

    CCritSec lock_;
    TestSinkPin* pin_;
    CPosPassThru position_;
    std::mutex record_;
    std::condition_variable arrived_;
    std::vector<ReceivedSample> samples_;
    size_t flushMark_ = 0;
    size_t holdAfter_ = 0;  // 0: no hold
    bool holdReleased_ = false;
    int endOfStreams_ = 0;
    int beginFlushes_ = 0;
    int endFlushes_ = 0;
    double rate_ = 0;
    bool completePending_ = false;
    StreamingCall duringReceive_;
    StreamingCall duringEndOfStream_;
    StreamingCall duringBeginFlush_;
    StreamingCall duringEndFlush_;
};

// Copies each sample; accepts MEDIATYPE_Audio with MEDIASUBTYPE_PCM only.
class PassThrough : public CTransformFilter {
public:
    // A referenced filter outside any module.
    static PassThrough* Create();
    // An unreferenced object for a class factory; null when memory is short.
    static PassThrough* New(IUnknown* outer, const AMOVIESETUP_FILTER* setup);

    const AMOVIESETUP_FILTER* GetSetupData() override { return setup_; }

    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

private:
    PassThrough(IUnknown* outer, const AMOVIESETUP_FILTER* setup);

    const AMOVIESETUP_FILTER* setup_;
};

// An audio media type with an 18-byte WAVEFORMATEX and consistent block
// sizes; the subtype follows the format tag.
CMediaType AudioMediaType(WORD tag, WORD channels, DWORD rate, WORD bits);
