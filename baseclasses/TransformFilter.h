// A filter with one input and one output pin that turns each input sample
// into output. Derived filters supply the type checks, the output type, the
// buffer sizes and either Transform or their own Receive.
//
// Locks of the layer, in the order they are taken: a thread that holds one
// takes only locks further down the list.
//   1. The filter lock (FilterLock; CBaseFilter's m_pLock, shared with the
//      pins): state changes, connection and allocator negotiation, the
//      control calls of IBaseFilter.
//   2. The processing lock (ProcessingLock): the filter's own streaming
//      work. The streaming path holds it for the checks of state and
//      flushing and for the work on the filter's state (an engine call
//      filling an output buffer, the stamps of a sample); Pause and Stop
//      take it (after the filter lock) for StartStreaming and StopStreaming,
//      so StopStreaming never overlaps that work, and EndFlush resets the
//      streaming state under it.
//   3. Leaf locks, held for a copy or a reference count only and never
//      across a call to another object: each pin's connection lock (its peer
//      and media type, CBasePin) and a derived filter's own locks.
//
// No lock that Stop or a control call may wait for is held across a call to
// another filter: samples, end of stream, flushes, new segments, seeking and
// quality messages go downstream or upstream with none held, a sample's new
// format is checked with downstream (QueryAccept) with none held, and
// buffers are asked of the allocator with none held. The filter lock is held
// across calls to the peer pin only while a connection is made or broken,
// which the pins refuse unless the filter is stopped, so no streaming thread
// is in the filter then. A thread that holds the processing lock never takes
// the filter lock. Calls that come back from downstream on the streaming
// thread (ConnectedTo, QueryPinInfo and ConnectionMediaType; the stop
// position and any other seeking, through the output pin's CPosPassThru;
// quality messages, through its Notify) take leaf locks only; those that go
// on upstream find the input pin's peer through ConnectedTo.
//
// A sample's or end of stream's pass through the filter begins when the
// input pin takes it (BeginPass) and ends when the filter stops or a flush
// begins (EndPasses). The streaming path checks that its pass goes on
// (StreamGoesOn) each time it takes the processing lock and before each
// call downstream, and ends the pass otherwise, so nothing of a stopped or
// flushed stream is processed, and no call downstream made for it, after
// the check; an output sample stays referenced until its delivery returns.
// A delivery already under way when the filter stops or a flush begins
// reaches a filter downstream that is stopped or flushing as well: the graph
// stops the filters downstream first, BeginFlush is passed downstream before
// the flush can end, and upstream ends a flush only once its streaming
// thread, the one delivering, has returned.
//
// Stop holds the filter lock: it marks the filter stopped and decommits both
// pins' allocators (a wait for a buffer returns), ends the passes, then
// waits for the processing lock, that is for the work in progress and never
// for a call downstream, and stops streaming.
#pragma once

#include "baseclasses/BaseFilter.h"
#include "baseclasses/MediaType.h"

#include <atomic>

class CTransformInputPin;
class CTransformOutputPin;

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(IUnknown* outer, REFCLSID clsid);
    ~CTransformFilter() override;

    int GetPinCount() override { return 2; }
    // Creates both pins on first use (input first).
    CBasePin* GetPin(int n) override;

    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;

    // Fills `out` from `in`: S_OK delivers it, S_FALSE drops it.
    virtual HRESULT Transform(IMediaSample* in, IMediaSample* out);
    virtual HRESULT CheckInputType(const CMediaType* type) = 0;
    virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    virtual HRESULT GetMediaType(int position, CMediaType* type) = 0;

    // Called on leaving the stopped state and on returning to it, under the
    // processing lock, when both pins are connected (only then can samples
    // flow).
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }

    virtual HRESULT CheckConnect(PIN_DIRECTION, IPin*) { return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return S_OK; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }

    // Called by the input pin after its checks, with no lock held: each
    // takes the processing lock for its own work and delivers with the lock
    // released, while StreamGoesOn.
    virtual HRESULT Receive(IMediaSample* sample);
    virtual HRESULT EndOfStream();
    // Called by the input pin with no lock held; passed downstream. A filter
    // that resets its streaming state at the end of a flush does so under
    // the processing lock before it passes the flush on.
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // Called by the input pin as a sample or end of stream arrives, before
    // its checks.
    void BeginPass() { m_passGeneration = m_generation; }
    // Called by the input pin as a flush begins, and by Stop.
    void EndPasses() { ++m_generation; }

    CCritSec* FilterLock() { return &m_csFilter; }
    CCritSec* ProcessingLock() { return &m_csProcessing; }
    CTransformInputPin* InputPin() const { return m_pInput; }
    CTransformOutputPin* OutputPin() const { return m_pOutput; }

protected:
    // Copies times, flags and media times of `in` to a new output sample.
    HRESULT InitializeOutputSample(IMediaSample* in, IMediaSample** out);
    // S_OK while the current pass goes on; VFW_E_WRONG_STATE once the filter
    // has stopped, S_FALSE once a flush has begun (or the filter stopped and
    // started again) since the pass began: the pass then ends with that
    // code, the streaming state and the engine untouched.
    HRESULT StreamGoesOn() const;
    // Delivers `out` unless the pass has ended (StreamGoesOn's code then).
    HRESULT DeliverOutput(IMediaSample* out);
    // Passes end of stream downstream unless the pass has ended.
    HRESULT DeliverEndOfStream();

    CCritSec m_csFilter;
    CCritSec m_csProcessing;
    CTransformInputPin* m_pInput = nullptr;
    CTransformOutputPin* m_pOutput = nullptr;

private:
    bool m_bStreaming = false;
    std::atomic<unsigned> m_generation{0};
    // The streaming thread's own: the generation its pass began in.
    unsigned m_passGeneration = 0;
};
