// A filter with one input and one output pin that turns each input sample
// into output. Derived filters supply the type checks, the output type, the
// buffer sizes and either Transform or their own Receive.
//
// Locks of the layer, in the order they are taken: a thread that holds one
// takes only locks further down the list.
//   1. The filter lock (FilterLock; CBaseFilter's m_pLock, shared with the
//      pins): state changes, connection and allocator negotiation, flushing,
//      the control calls of IBaseFilter.
//   2. The receive lock (ReceiveLock): the streaming path. Receive and
//      EndOfStream run under it; Pause and Stop take it (after the filter
//      lock) for StartStreaming and StopStreaming, and EndFlush to wait out
//      a sample in progress.
//   3. Leaf locks, held for a copy or a reference count only and never
//      across a call to another object: each pin's connection lock (its peer
//      and media type, CBasePin) and a derived filter's own locks.
//
// A thread that holds the receive lock never takes the filter lock. The
// streaming path gets buffers, delivers and passes end of stream downstream
// with the receive lock held, and on that thread downstream calls back into
// the output pin: ConnectedTo, QueryPinInfo and ConnectionMediaType; the
// stop position and any other seeking, through its CPosPassThru; quality
// messages, through its Notify. All of these take leaf locks only; those that
// go on upstream find the input pin's peer through ConnectedTo.
//
// Stop holds the filter lock and waits for the receive lock, so it first
// frees the streaming thread from every wait: the filter is marked stopped
// (a new sample or end of stream is refused) and both pins' allocators are
// decommitted (GetBuffer returns); the graph manager has already stopped the
// filters downstream, so a delivery in progress returns too. Only then does
// Stop wait for the sample or end of stream in progress and stop streaming.
#pragma once

#include "baseclasses/BaseFilter.h"
#include "baseclasses/MediaType.h"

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
    // receive lock, when both pins are connected (only then can samples flow).
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }

    virtual HRESULT CheckConnect(PIN_DIRECTION, IPin*) { return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return S_OK; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }

    // Called by the input pin under the receive lock, after its checks.
    virtual HRESULT Receive(IMediaSample* sample);
    virtual HRESULT EndOfStream();
    // Called by the input pin under the filter lock; passed downstream.
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    CCritSec* FilterLock() { return &m_csFilter; }
    CCritSec* ReceiveLock() { return &m_csReceive; }
    CTransformInputPin* InputPin() const { return m_pInput; }
    CTransformOutputPin* OutputPin() const { return m_pOutput; }

protected:
    // Copies times, flags and media times of `in` to a new output sample.
    HRESULT InitializeOutputSample(IMediaSample* in, IMediaSample** out);

    CCritSec m_csFilter;
    CCritSec m_csReceive;
    CTransformInputPin* m_pInput = nullptr;
    CTransformOutputPin* m_pOutput = nullptr;

private:
    bool m_bStreaming = false;
};
