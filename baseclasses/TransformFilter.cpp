/*
 * Runs samples through a filter with one input and one output pin, and starts and stops that
 * streaming. A sample gets an output buffer with its stamps, is transformed under the processing
 * lock and is delivered with the lock released. A generation counter links the two sides: a stop
 * or flush raises it, and the streaming path compares it with the value noted when its pass began.
 * Derived filters may replace Receive and still use the same helpers.
 */
#include "baseclasses/TransformFilter.h"

#include "baseclasses/TransformPins.h"

#include <new>

// The base is constructed before m_csFilter, so its constructor may keep this address but must not
// lock through it.
CTransformFilter::CTransformFilter(IUnknown* outer, REFCLSID clsid) : CBaseFilter(outer, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
    delete m_pInput;
    delete m_pOutput;
}

// Any index creates both pins, even one that then yields null. The input pin must come first,
// because the output pin's constructor reads InputPin() for its seeking object. If the second
// allocation fails, the input pin is kept and the next call tries again.
CBasePin* CTransformFilter::GetPin(int n) {
    if (!m_pInput) {
        m_pInput = new (std::nothrow) CTransformInputPin(this, L"XForm In");
        if (!m_pInput) {
            return nullptr;
        }
    }
    if (!m_pOutput) {
        m_pOutput = new (std::nothrow) CTransformOutputPin(this, L"XForm Out");
        if (!m_pOutput) {
            return nullptr;
        }
    }
    if (n == 0) {
        return m_pInput;
    }
    return n == 1 ? m_pOutput : nullptr;
}

HRESULT STDMETHODCALLTYPE CTransformFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) {
        const HRESULT hr = CBaseFilter::Pause();
        if (FAILED(hr)) {
            return hr;
        }
        // With a pin unconnected the filter still pauses, but StartStreaming is not called and
        // m_bStreaming stays false.
        if (m_pInput && m_pInput->IsConnected() && m_pOutput && m_pOutput->IsConnected()) {
            CAutoLock processing(&m_csProcessing);
            const HRESULT started = StartStreaming();
            if (FAILED(started)) {
                // Undoes the base class's pause. As m_bStreaming is still false, StopStreaming is
                // not called for a start that failed.
                CBaseFilter::Stop();
                return started;
            }
            m_bStreaming = true;
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTransformFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) {
        return S_OK;
    }
    // The pins go inactive first: that decommits the allocators and so frees
    // a pass that waits for a buffer; the passes end, and the processing
    // lock waits out the work in progress, never a delivery, before
    // streaming stops.
    const HRESULT hr = CBaseFilter::Stop();
    EndPasses();
    CAutoLock processing(&m_csProcessing);
    // StopStreaming runs only to match a StartStreaming that succeeded; its result is ignored.
    if (m_bStreaming) {
        StopStreaming();
        m_bStreaming = false;
    }
    return hr;
}

// Stands in for filters that override Receive instead. With the default Receive, it makes each
// sample that reaches it fail.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* in, IMediaSample** out) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const bool timed = in->GetTime(&start, &stop) == S_OK;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(out, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr)) {
        return hr;
    }
    IMediaSample* sample = *out;
    // Flags are written whether set or not, and null pointers clear the times, because a buffer
    // from the allocator may have been used before.
    sample->SetTime(timed ? &start : nullptr, timed ? &stop : nullptr);
    sample->SetSyncPoint(in->IsSyncPoint() == S_OK);
    sample->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
    sample->SetPreroll(in->IsPreroll() == S_OK);
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    if (in->GetMediaTime(&mediaStart, &mediaStop) == S_OK) {
        sample->SetMediaTime(&mediaStart, &mediaStop);
    }
    return S_OK;
}

HRESULT CTransformFilter::StreamGoesOn() const {
    if (IsStopped()) {
        return VFW_E_WRONG_STATE;
    }
    // If a pass began at generation 4 and a flush raises it to 5, the result is S_FALSE. Only
    // equality is tested, so wrapping round to 0 does no harm.
    return m_generation == m_passGeneration ? S_OK : S_FALSE;
}

HRESULT CTransformFilter::DeliverOutput(IMediaSample* out) {
    const HRESULT goesOn = StreamGoesOn();
    return goesOn == S_OK ? m_pOutput->Deliver(out) : goesOn;
}

HRESULT CTransformFilter::DeliverEndOfStream() {
    const HRESULT goesOn = StreamGoesOn();
    return goesOn == S_OK ? m_pOutput->DeliverEndOfStream() : goesOn;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample) {
    IMediaSample* out = nullptr;
    // This can wait for a free buffer, so it comes before the processing lock; Stop would
    // otherwise wait behind it.
    HRESULT hr = InitializeOutputSample(sample, &out);
    if (FAILED(hr)) {
        return hr;
    }
    HRESULT transformed = E_UNEXPECTED;
    {
        CAutoLock processing(&m_csProcessing);
        // The filter may have stopped or flushed during the wait for the buffer, so the pass is
        // checked again under the lock.
        hr = StreamGoesOn();
        if (hr == S_OK) {
            transformed = Transform(sample, out);
        }
    }
    if (hr == S_OK) {
        // Transform's S_FALSE drops the sample.
        hr = transformed == S_OK ? DeliverOutput(out) : transformed == S_FALSE ? S_OK : transformed;
    }
    // Reached for delivered, dropped and failed samples alike, which returns the buffer's
    // reference in each case.
    out->Release();
    return hr;
}

HRESULT CTransformFilter::EndOfStream() { return m_pOutput ? DeliverEndOfStream() : S_OK; }

HRESULT CTransformFilter::BeginFlush() { return m_pOutput ? m_pOutput->DeliverBeginFlush() : S_OK; }

HRESULT CTransformFilter::EndFlush() { return m_pOutput ? m_pOutput->DeliverEndFlush() : S_OK; }

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return m_pOutput ? m_pOutput->DeliverNewSegment(start, stop, rate) : S_OK;
}
