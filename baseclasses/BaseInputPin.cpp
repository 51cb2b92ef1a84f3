/*
 * Receives samples from an upstream pin and decides whether each may be processed. Receive and
 * EndOfStream share CheckStreaming, which looks at the connection, the filter state and the
 * flushing flag. The allocator comes from GetAllocator or NotifyAllocator, is held with one
 * reference, is decommitted in Inactive and is released by BreakConnect or the destructor.
 */
#include "baseclasses/BaseInputPin.h"

#include "baseclasses/BaseFilter.h"

CBaseInputPin::CBaseInputPin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name)
    : CBasePin(filter, lock, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator) {
        m_pAllocator->Release();
    }
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IMemInputPin)) {
        return GetInterface(static_cast<IMemInputPin*>(this), object);
    }
    return CBasePin::NonDelegatingQueryInterface(iid, object);
}

// Creates the system memory allocator on first request and keeps it, so later calls return the
// same object until NotifyAllocator replaces it or BreakConnect drops it. The caller receives its
// own reference.
HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    if (!m_pAllocator) {
        const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                            reinterpret_cast<void**>(&m_pAllocator));
        if (FAILED(hr)) {
            *allocator = nullptr;
            return hr;
        }
    }
    *allocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

// Pins of this layer never write into the samples they receive, so the
// read-only promise needs no keeping.
HRESULT STDMETHODCALLTYPE CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
    if (!allocator) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    // The upstream pin often hands back the allocator this pin offered, so the reference is added
    // before the old one is released.
    allocator->AddRef();
    if (m_pAllocator) {
        m_pAllocator->Release();
    }
    m_pAllocator = allocator;
    return S_OK;
}

// CBaseOutputPin ignores this result and keeps its zeroed request, raising the alignment to 1.
HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

// S_FALSE is a success code, so callers must compare with S_OK; a FAILED test would let samples
// through during a flush. The connection and state errors take precedence over flushing.
HRESULT CBaseInputPin::CheckStreaming() {
    if (!IsConnected()) {
        return VFW_E_NOT_CONNECTED;
    }
    if (m_pFilter->IsStopped()) {
        return VFW_E_WRONG_STATE;
    }
    return m_bFlushing ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::Receive(IMediaSample* sample) {
    if (!sample) {
        return E_POINTER;
    }
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) {
        return hr;
    }
    // A sample may announce a new format for itself and what follows.
    AM_MEDIA_TYPE* changed = nullptr;
    // S_OK means a type is attached; an unchanged format gives S_FALSE. The returned structure
    // belongs to this method, which copies it into type before freeing it.
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        const CMediaType type(*changed);
        DeleteMediaType(changed);
        // The type is checked before it is stored, so a refused format leaves the connection's
        // current type in place.
        if (CheckMediaType(&type) != S_OK) {
            return VFW_E_INVALIDMEDIATYPE;
        }
        const HRESULT set = SetMediaType(&type);
        if (FAILED(set)) {
            return set;
        }
    }
    return S_OK;
}

// Receive is virtual, so each sample passes through the derived pin's version. The count covers
// only samples that returned S_OK: if the third of five returns S_FALSE, the loop ends with
// *processed at 2 and returns S_FALSE. A count of zero returns S_OK.
HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
    if (!samples || !processed) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    *processed = 0;
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK) {
            break;
        }
        ++*processed;
    }
    return hr;
}

// S_OK announces that Receive may block, so upstream must not assume a quick return.
HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndOfStream() { return CheckStreaming(); }

// Sets the flag without the filter lock, so it takes effect even while another thread holds that
// lock. From then on CheckStreaming gives S_FALSE until EndFlush or Active clears it.
HRESULT STDMETHODCALLTYPE CBaseInputPin::BeginFlush() {
    m_bFlushing = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndFlush() {
    m_bFlushing = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

// Clears a flush left open when the filter stopped, which would otherwise make the new session
// refuse every sample.
HRESULT CBaseInputPin::Active() {
    m_bFlushing = false;
    return S_OK;
}

// The upstream pin commits the allocator it negotiated; decommitting it here
// as well releases an upstream thread that waits for a buffer while the
// graph stops from the downstream end.
HRESULT CBaseInputPin::Inactive() {
    if (m_pAllocator) {
        m_pAllocator->Decommit();
    }
    return S_OK;
}
