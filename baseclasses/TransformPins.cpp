/*
 * Connects the two pins to their filter: connection steps run the base class's part and the
 * filter's hook, and streaming calls pass from the input pin through the filter to the output
 * side. The input pin notes the start of a pass before its own checks and ends passes when a flush
 * begins. The output pin sends seeking and quality messages the other way, looking up the input
 * pin's peer. Both pins use the filter's lock as their own, so holding m_pLock here means holding
 * the filter lock.
 */
#include "baseclasses/TransformPins.h"

#include "baseclasses/TransformFilter.h"

CTransformInputPin::CTransformInputPin(CTransformFilter* filter, const WCHAR* name)
    : CBaseInputPin(filter, filter->FilterLock(), name), m_pTransformFilter(filter) {}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) { return m_pTransformFilter->CheckInputType(type); }

HRESULT CTransformInputPin::SetMediaType(const CMediaType* type) {
    const HRESULT hr = CBaseInputPin::SetMediaType(type);
    // The filter hears of a type only after the base class has accepted it; the other connection
    // steps follow the same order.
    return FAILED(hr) ? hr : m_pTransformFilter->SetMediaType(PINDIR_INPUT, type);
}

HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
    const HRESULT hr = CBaseInputPin::CheckConnect(pin);
    return FAILED(hr) ? hr : m_pTransformFilter->CheckConnect(PINDIR_INPUT, pin);
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
    const HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
    return FAILED(hr) ? hr : m_pTransformFilter->CompleteConnect(PINDIR_INPUT, receivePin);
}

HRESULT CTransformInputPin::BreakConnect() {
    // The reverse of connecting: the filter's hook runs before the base class undoes its part, and
    // the hook's result is ignored.
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

// The pin's checks run with no lock held: a sample's new format may be
// checked with the filter downstream (QueryAccept).
HRESULT STDMETHODCALLTYPE CTransformInputPin::Receive(IMediaSample* sample) {
    // Noted before the checks, so a flush that begins during them still ends this pass. With
    // generation 7 noted and 8 after the flush, StreamGoesOn returns S_FALSE; noted afterwards,
    // the pass would carry 8 and go on.
    m_pTransformFilter->BeginPass();
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // Only S_OK goes on to the filter. Any other code, a success code such as S_FALSE included,
    // returns upstream without the sample being processed.
    return hr == S_OK ? m_pTransformFilter->Receive(sample) : hr;
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::EndOfStream() {
    m_pTransformFilter->BeginPass();
    const HRESULT hr = CBaseInputPin::EndOfStream();
    return hr == S_OK ? m_pTransformFilter->EndOfStream() : hr;
}

// BeginFlush must not wait for the streaming thread: that thread may be held
// downstream until the flush reaches there. It ends the pass in progress, so
// nothing from before the flush is processed or delivered after it.
HRESULT STDMETHODCALLTYPE CTransformInputPin::BeginFlush() {
    {
        CAutoLock lock(m_pLock);
        if (!IsConnected()) {
            return VFW_E_NOT_CONNECTED;
        }
        // The pin turns to flushing before the passes end. The other way round, a sample arriving
        // between the two steps could begin its pass in the new generation and outlast the flush.
        CBaseInputPin::BeginFlush();
        m_pTransformFilter->EndPasses();
    }
    // The filter lock is released by now, as this call goes to the filter downstream.
    return m_pTransformFilter->BeginFlush();
}

// New samples are taken only once the flush has ended downstream too.
HRESULT STDMETHODCALLTYPE CTransformInputPin::EndFlush() {
    {
        // The lock covers only the connection check and is dropped before the filter passes the
        // flush on.
        CAutoLock lock(m_pLock);
        if (!IsConnected()) {
            return VFW_E_NOT_CONNECTED;
        }
    }
    const HRESULT hr = m_pTransformFilter->EndFlush();
    // Runs even when the filter's EndFlush failed, so the pin does not stay in the flushing state;
    // the filter's code is still returned.
    CBaseInputPin::EndFlush();
    return hr;
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    CBaseInputPin::NewSegment(start, stop, rate);
    return m_pTransformFilter->NewSegment(start, stop, rate);
}

// The pin inherits IUnknown along more than one path, so the cast to IPin picks which one
// m_position uses as its owner. InputPin() is read once here; an input pin created later would not
// be noticed.
CTransformOutputPin::CTransformOutputPin(CTransformFilter* filter, const WCHAR* name)
    : CBaseOutputPin(filter, filter->FilterLock(), name),
      m_pTransformFilter(filter),
      m_position(static_cast<IPin*>(this), filter->InputPin()) {}

// IQualityControl and the seeking interfaces are answered here; other ids fall through to the base
// class.
HRESULT CTransformOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IQualityControl)) {
        return GetInterface(static_cast<IQualityControl*>(this), object);
    }
    if (SUCCEEDED(m_position.Answer(iid, object))) {
        return S_OK;
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CTransformOutputPin::Notify(IBaseFilter*, Quality quality) {
    // The message is passed on in this filter's name; the sender given by the caller is not used.
    IBaseFilter* self = m_pTransformFilter;
    if (m_pQualitySink) {
        return m_pQualitySink->Notify(self, quality);
    }
    IPin* upstream = nullptr;
    CTransformInputPin* input = m_pTransformFilter->InputPin();
    if (!input || input->ConnectedTo(&upstream) != S_OK) {
        return VFW_E_NOT_CONNECTED;
    }
    IQualityControl* control = nullptr;
    HRESULT hr = upstream->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&control));
    // The control interface has its own reference, so the pin's is released before the result is
    // tested.
    upstream->Release();
    if (FAILED(hr)) {
        return VFW_E_NOT_FOUND;
    }
    hr = control->Notify(self, quality);
    control->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CTransformOutputPin::SetSink(IQualityControl* sink) {
    // A null sink clears the old one, and messages go upstream again. As no reference is held,
    // whoever set the sink must clear it before the sink is destroyed.
    m_pQualitySink = sink;
    return S_OK;
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type) {
    CTransformInputPin* input = m_pTransformFilter->InputPin();
    // An output type is judged against the input's current type, so the input has to be connected
    // first; until then no output type is accepted.
    if (!input || !input->IsConnected()) {
        return E_UNEXPECTED;
    }
    return m_pTransformFilter->CheckTransform(&input->CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
    return m_pTransformFilter->GetMediaType(position, type);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* type) {
    const HRESULT hr = CBaseOutputPin::SetMediaType(type);
    return FAILED(hr) ? hr : m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, type);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
    const HRESULT hr = CBaseOutputPin::CheckConnect(pin);
    return FAILED(hr) ? hr : m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pin);
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
    const HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    return FAILED(hr) ? hr : m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, receivePin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    // As on the input side, the filter's hook comes first, while the base class has not yet undone
    // the connection.
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // The base class takes part in no way here: the sizes are wholly the derived filter's
    // decision, and its failure code is returned as it is.
    return m_pTransformFilter->DecideBufferSize(allocator, request);
}
