/*
 * Negotiates an allocator while connecting, then hands out its buffers and passes samples to the
 * downstream pin. CheckConnect obtains the peer's IMemInputPin, which CompleteConnect needs in
 * order to choose the allocator. Active commits that allocator and Inactive decommits it;
 * BreakConnect releases both pointers. Samples travel through IMemInputPin, while end of stream,
 * flushes and segments go through the connected IPin.
 */
#include "baseclasses/BaseOutputPin.h"

CBaseOutputPin::CBaseOutputPin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name)
    : CBasePin(filter, lock, name, PINDIR_OUTPUT) {}

// Inside a destructor the call resolves to this class's BreakConnect, not a derived override.
CBaseOutputPin::~CBaseOutputPin() { BreakConnect(); }

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) {
        return hr;
    }
    // Connect may try several media types and each attempt comes through here, so an interface
    // still held is released before the pointer is overwritten.
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    return FAILED(hr) ? E_NOINTERFACE : S_OK;
}

// Runs after the peer has accepted the connection. A failure here makes AttemptConnection
// disconnect the peer again.
HRESULT CBaseOutputPin::CompleteConnect(IPin*) { return DecideAllocator(); }

// Also called after attempts that failed early, so either pointer may still be null. Clearing both
// makes a second call harmless.
HRESULT CBaseOutputPin::BreakConnect() {
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return S_OK;
}

// The request is passed by value, so changes DecideBufferSize makes for one allocator do not carry
// over to the next offer. The allocator is kept, with a reference of its own, only after it has
// been sized and the input pin has accepted it.
HRESULT CBaseOutputPin::OfferAllocator(IMemAllocator* allocator, ALLOCATOR_PROPERTIES request) {
    HRESULT hr = DecideBufferSize(allocator, &request);
    if (SUCCEEDED(hr)) {
        hr = m_pInputPin->NotifyAllocator(allocator, FALSE);
    }
    if (SUCCEEDED(hr)) {
        m_pAllocator = allocator;
        m_pAllocator->AddRef();
    }
    return hr;
}

// The downstream pin's own allocator is tried first; when it has none or its
// buffers cannot be sized, a system memory allocator is offered instead.
HRESULT CBaseOutputPin::DecideAllocator() {
    ALLOCATOR_PROPERTIES request = {};
    // The result is ignored because a pin may have no requirements. The request then stays all
    // zero and the next step turns the alignment 0 into 1.
    m_pInputPin->GetAllocatorRequirements(&request);
    if (request.cbAlign == 0) {
        request.cbAlign = 1;
    }
    IMemAllocator* allocator = nullptr;
    HRESULT hr = m_pInputPin->GetAllocator(&allocator);
    if (SUCCEEDED(hr)) {
        hr = OfferAllocator(allocator, request);
        // Drops the reference from GetAllocator. After a successful offer OfferAllocator holds its
        // own, so the allocator survives.
        allocator->Release();
        if (SUCCEEDED(hr)) {
            return hr;
        }
    }
    allocator = nullptr;
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          reinterpret_cast<void**>(&allocator));
    if (FAILED(hr)) {
        return hr;
    }
    hr = OfferAllocator(allocator, request);
    allocator->Release();
    return hr;
}

// Buffers can be obtained only from a committed allocator, so this must succeed before the first
// GetDeliveryBuffer.
HRESULT CBaseOutputPin::Active() { return m_pAllocator ? m_pAllocator->Commit() : VFW_E_NO_ALLOCATOR; }

HRESULT CBaseOutputPin::Inactive() { return m_pAllocator ? m_pAllocator->Decommit() : VFW_E_NO_ALLOCATOR; }

// The allocator's GetBuffer can wait until a buffer is free, unless the flags ask it not to.
// Decommitting the allocator ends that wait with an error.
HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
    if (!m_pAllocator) {
        *sample = nullptr;
        return VFW_E_NO_ALLOCATOR;
    }
    return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

// The result is the downstream pin's own: S_FALSE means it wants no more samples for now, so
// callers should test for S_OK.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    return m_pInputPin ? m_pInputPin->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream() { return m_Connected ? m_Connected->EndOfStream() : VFW_E_NOT_CONNECTED; }

HRESULT CBaseOutputPin::DeliverBeginFlush() { return m_Connected ? m_Connected->BeginFlush() : VFW_E_NOT_CONNECTED; }

HRESULT CBaseOutputPin::DeliverEndFlush() { return m_Connected ? m_Connected->EndFlush() : VFW_E_NOT_CONNECTED; }

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return m_Connected ? m_Connected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}
