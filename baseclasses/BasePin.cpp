/*
 * Carries out the connection handshake between two pins and answers queries about its outcome.
 * Connect, on an output pin, picks candidate media types and passes each to AttemptConnection,
 * which calls the peer's ReceiveConnection; both sides run CheckConnect, CheckMediaType,
 * SetMediaType and CompleteConnect. A failed attempt is undone through ClearConnection and
 * BreakConnect. Connection changes happen under the filter lock and with the filter stopped, and
 * m_csConnection covers the moment the peer or type is written.
 */
#include "baseclasses/BasePin.h"

#include "baseclasses/BaseFilter.h"
#include "baseclasses/EnumMediaTypes.h"

#include <cstring>

CBasePin::CBasePin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name, PIN_DIRECTION direction)
    : m_pFilter(filter), m_pLock(lock), m_dir(direction) {
    // Copies at most MAX_PIN_NAME characters, terminator included, so a longer name is cut.
    lstrcpynW(m_name, name, MAX_PIN_NAME);
}

CBasePin::~CBasePin() {
    if (m_Connected) {
        m_Connected->Release();
    }
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryInterface(REFIID iid, void** object) {
    return NonDelegatingQueryInterface(iid, object);
}

// The pin has no count of its own. Whoever holds a pin keeps its filter alive, and the filter's
// lifetime decides the pin's.
ULONG STDMETHODCALLTYPE CBasePin::AddRef() { return m_pFilter->AddRef(); }

ULONG STDMETHODCALLTYPE CBasePin::Release() { return m_pFilter->Release(); }

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPin)) {
        return GetInterface(static_cast<IPin*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// GUID_NULL in any of the three fields acts as a wildcard, which makes the type a partial one that
// Connect must complete by enumeration.
static bool FullySpecified(const AM_MEDIA_TYPE& type) {
    return !IsEqualGUID(type.majortype, GUID_NULL) && !IsEqualGUID(type.subtype, GUID_NULL) &&
           !IsEqualGUID(type.formattype, GUID_NULL);
}

HRESULT STDMETHODCALLTYPE CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    if (!receivePin) {
        return E_POINTER;
    }
    if (m_dir != PINDIR_OUTPUT) {
        return E_UNEXPECTED;
    }
    CAutoLock lock(m_pLock);
    if (m_Connected) {
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!m_pFilter->IsStopped()) {
        return VFW_E_NOT_STOPPED;
    }
    // An exact type gets one attempt whose own error is returned. With a partial or missing type
    // the candidates are enumerated and individual errors give way to VFW_E_NO_ACCEPTABLE_TYPES.
    if (type && FullySpecified(*type)) {
        const CMediaType exact(*type);
        return AttemptConnection(receivePin, &exact);
    }
    const CMediaType partial = type ? CMediaType(*type) : CMediaType();
    // This pin proposes its own types first: an output pin knows what it
    // produces; the receiving pin's preferences are the second choice.
    if (SUCCEEDED(TryMediaTypes(receivePin, partial, this))) {
        return S_OK;
    }
    if (SUCCEEDED(TryMediaTypes(receivePin, partial, receivePin))) {
        return S_OK;
    }
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

// Walks the proposer's types in order and stops at the first that fits the partial type and
// connects. The proposer may be either pin, but the attempt always runs from this pin to
// receivePin.
HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType& partial, IPin* proposer) {
    IEnumMediaTypes* types = nullptr;
    if (FAILED(proposer->EnumMediaTypes(&types)) || !types) {
        return VFW_E_NO_ACCEPTABLE_TYPES;
    }
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* candidate = nullptr;
    ULONG fetched = 0;
    while (FAILED(result) && types->Next(1, &candidate, &fetched) == S_OK && fetched == 1) {
        // The copy is taken before the enumerator's structure is freed, as the attempt below still
        // needs the type.
        const CMediaType type(*candidate);
        DeleteMediaType(candidate);
        if (MediaTypeMatchesPartial(type, partial) && SUCCEEDED(AttemptConnection(receivePin, &type))) {
            result = S_OK;
        }
    }
    types->Release();
    return result;
}

// Local checks come first, so a type this pin refuses never reaches the peer. Each failing exit
// calls BreakConnect to drop what CheckConnect acquired.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(type);
    if (hr != S_OK) {
        BreakConnect();
        // CheckMediaType may refuse with a success code such as S_FALSE. It is turned into an
        // error here, or callers testing SUCCEEDED would take the attempt for a connection.
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    }
    hr = SetMediaType(type);
    if (SUCCEEDED(hr)) {
        // The peer and type are in place before ReceiveConnection, so the peer can already call
        // ConnectedTo and ConnectionMediaType on this pin during the handshake.
        SetConnection(receivePin);
        hr = receivePin->ReceiveConnection(this, type);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(receivePin);
            if (SUCCEEDED(hr)) {
                return S_OK;
            }
            // The peer has already recorded the connection at this point, so it must be told to
            // drop it. The code below cleans up this side only.
            receivePin->Disconnect();
        }
    }
    ClearConnection();
    BreakConnect();
    return hr;
}

// The reference is taken before the lock, which keeps the call into the peer outside it.
// m_Connected must be empty beforehand, since an old pointer is not released here.
void CBasePin::SetConnection(IPin* peer) {
    peer->AddRef();
    CAutoLock lock(&m_csConnection);
    m_Connected = peer;
}

void CBasePin::ClearConnection() {
    IPin* peer = nullptr;
    {
        CAutoLock lock(&m_csConnection);
        peer = m_Connected;
        m_Connected = nullptr;
        m_mt.Clear();
    }
    // Released after the lock is gone, because Release enters the peer's filter and may run code
    // of unknown length.
    if (peer) {
        peer->Release();
    }
}

// The receiving half of AttemptConnection, called by the connecting pin. It repeats the state
// checks for its own filter, since the two filters stop independently.
HRESULT STDMETHODCALLTYPE CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    if (m_Connected) {
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!m_pFilter->IsStopped()) {
        return VFW_E_NOT_STOPPED;
    }
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType offered(*type);
    if (CheckMediaType(&offered) != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Both the peer and the type are set before CompleteConnect, so overrides can rely on them.
    SetConnection(connector);
    hr = SetMediaType(&offered);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(connector);
    }
    if (FAILED(hr)) {
        ClearConnection();
        BreakConnect();
    }
    return hr;
}

// Ends this side only; the other pin needs its own Disconnect. S_FALSE means there was no
// connection.
HRESULT STDMETHODCALLTYPE CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!m_pFilter->IsStopped()) {
        return VFW_E_NOT_STOPPED;
    }
    if (!m_Connected) {
        return S_FALSE;
    }
    // BreakConnect comes first so that overrides can still reach the peer through m_Connected. The
    // connection is cleared even if it fails, and the failure is then returned.
    const HRESULT hr = BreakConnect();
    ClearConnection();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectedTo(IPin** pin) {
    if (!pin) {
        return E_POINTER;
    }
    CAutoLock lock(&m_csConnection);
    *pin = m_Connected;
    if (!m_Connected) {
        return VFW_E_NOT_CONNECTED;
    }
    // Taken under the lock, so the peer cannot be released between reading the pointer and adding
    // the caller's reference.
    m_Connected->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) {
        return E_POINTER;
    }
    CAutoLock lock(&m_csConnection);
    if (!m_Connected) {
        // Zeroed so that the caller can free the structure as usual even after the error.
        std::memset(type, 0, sizeof *type);
        return VFW_E_NOT_CONNECTED;
    }
    // CopyMediaType duplicates the format block, which the caller must free.
    return CopyMediaType(type, &m_mt);
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) {
        return E_POINTER;
    }
    info->pFilter = m_pFilter;
    m_pFilter->AddRef();
    lstrcpynW(info->achName, m_name, MAX_PIN_NAME);
    info->dir = m_dir;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) {
        return E_POINTER;
    }
    *direction = m_dir;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryId(LPWSTR* id) {
    if (!id) {
        return E_POINTER;
    }
    // The terminator is counted: a name of 5 characters needs (5 + 1) * 2 = 12 bytes with the
    // 2-byte WCHAR. The caller frees the string with CoTaskMemFree.
    const size_t bytes = (lstrlenW(m_name) + 1) * sizeof(WCHAR);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(*id, m_name, bytes);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) {
        return E_POINTER;
    }
    const CMediaType offered(*type);
    // Errors from CheckMediaType also become S_FALSE, as the question here is just yes or no.
    return CheckMediaType(&offered) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) {
        return E_POINTER;
    }
    *types = CEnumMediaTypes::Create(this);
    return *types ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_tStart = start;
    m_tStop = stop;
    m_dRate = rate;
    return S_OK;
}

// The default offers no preferred types, so Connect falls through to the receiving pin's list.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }

// A sample's new format is set on the streaming thread while the peer may
// ask for the connection's type.
HRESULT CBasePin::SetMediaType(const CMediaType* type) {
    CAutoLock lock(&m_csConnection);
    return m_mt.Set(*type);
}

// Two pins of the same direction cannot connect. Overrides that acquire something here must give
// it back in BreakConnect, which runs when this check fails as well.
HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION other;
    const HRESULT hr = pin->QueryDirection(&other);
    if (FAILED(hr)) {
        return hr;
    }
    return other == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }

HRESULT CBasePin::BreakConnect() { return S_OK; }
