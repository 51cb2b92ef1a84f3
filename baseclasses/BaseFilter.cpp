/*
 * Moves a filter between stopped, paused and running by walking its pins through GetPinCount and
 * GetPin, which derived filters supply. Stop, Pause and Run hold the filter lock and write m_State
 * after the pins have been told, so a pin callback still sees the old state. Run from stopped goes
 * through Pause, so pins get Active before Run. The clock is held with a reference that the
 * destructor gives back. Events go to the sink that JoinFilterGraph obtained from the graph.
 */
#include "baseclasses/BaseFilter.h"

#include "baseclasses/BasePin.h"
#include "baseclasses/EnumPins.h"

#include <new>

CBaseFilter::CBaseFilter(IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(outer), m_pLock(lock), m_clsid(clsid) {}

CBaseFilter::~CBaseFilter() {
    if (m_pClock) {
        m_pClock->Release();
    }
}

// IMediaFilter and IPersist are bases of IBaseFilter, so the first three answers share one
// inheritance branch, while IAMovieSetup is a branch of its own. Other ids, IUnknown included, go
// to CUnknown.
HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IBaseFilter)) {
        return GetInterface(static_cast<IBaseFilter*>(this), object);
    }
    if (IsEqualIID(iid, IID_IMediaFilter)) {
        return GetInterface(static_cast<IMediaFilter*>(this), object);
    }
    if (IsEqualIID(iid, IID_IPersist)) {
        return GetInterface(static_cast<IPersist*>(this), object);
    }
    if (IsEqualIID(iid, IID_IAMovieSetup)) {
        return GetInterface(static_cast<IAMovieSetup*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetClassID(CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    *clsid = m_clsid;
    return S_OK;
}

// Returns the first pin failure but still ends stopped. If pin 0 succeeds and pins 1 and 2 fail,
// both are called, pin 1's code is returned and m_State is State_Stopped. A filter already stopped
// calls no pin.
HRESULT STDMETHODCALLTYPE CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        // Every connected pin is told, even after one of them fails.
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Inactive();
                if (FAILED(hr) && SUCCEEDED(result)) {
                    result = hr;
                }
            }
        }
    }
    m_State = State_Stopped;
    return result;
}

// Pins are activated only when leaving the stopped state; coming from running just changes
// m_State. The first pin that fails ends the walk and m_State stays State_Stopped.
HRESULT STDMETHODCALLTYPE CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Active();
                if (FAILED(hr)) {
                    return hr;
                }
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(m_pLock);
    m_tStart = start;
    if (m_State == State_Stopped) {
        // Pause takes m_pLock again on the same thread, so the lock must be re-entrant. Pause is
        // virtual, so a derived filter's override runs here too.
        const HRESULT hr = Pause();
        if (FAILED(hr)) {
            return hr;
        }
    }
    // Reached from paused or just after Pause above. A call while already running updates m_tStart
    // without calling the pins.
    if (m_State != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Run(start);
                if (FAILED(hr)) {
                    return hr;
                }
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

// The timeout is ignored, because the transitions here finish inside Stop, Pause and Run and there
// is no pending state to wait for.
HRESULT STDMETHODCALLTYPE CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state) {
        return E_POINTER;
    }
    *state = m_State;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    CAutoLock lock(m_pLock);
    // The new clock is referenced before the old one is released. If both are the same object, the
    // opposite order could drop its last reference. Null removes the clock.
    if (clock) {
        clock->AddRef();
    }
    if (m_pClock) {
        m_pClock->Release();
    }
    m_pClock = clock;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (!clock) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *clock = m_pClock;
    // The caller owns this reference. With no clock set the caller gets null and S_OK.
    if (m_pClock) {
        m_pClock->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::EnumPins(IEnumPins** pins) {
    if (!pins) {
        return E_POINTER;
    }
    *pins = CEnumPins::Create(this);
    return *pins ? S_OK : E_OUTOFMEMORY;
}

// Ids are pin names, the same text CBasePin::QueryId hands out. The comparison is case-sensitive
// and the first match in GetPin order wins.
HRESULT STDMETHODCALLTYPE CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* candidate = GetPin(i);
        if (candidate && lstrcmpW(candidate->Name(), id) == 0) {
            // A pin forwards its count to its filter, so this reference keeps the whole filter
            // alive.
            candidate->AddRef();
            *pin = candidate;
            return S_OK;
        }
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) {
        return E_POINTER;
    }
    lstrcpynW(info->achName, m_name, MAX_FILTER_NAME);
    info->pGraph = m_pGraph;
    // The caller must release pGraph when it is not null.
    if (m_pGraph) {
        m_pGraph->AddRef();
    }
    return S_OK;
}

// A null graph means the filter is leaving. The old sink is cleared first, so a graph without
// IMediaEventSink leaves no pointer to the previous one. A null name is stored as empty and a long
// one is cut to fit m_name.
HRESULT STDMETHODCALLTYPE CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    CAutoLock lock(m_pLock);
    m_pGraph = graph;
    m_pSink = nullptr;
    if (graph) {
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
            m_pSink = sink;
            // QueryInterface added a reference; giving it back leaves m_pSink as weak as m_pGraph.
            sink->Release();
        }
    }
    lstrcpynW(m_name, name ? name : L"", MAX_FILTER_NAME);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

// S_FALSE tells the caller that the filter has no setup data and nothing was registered, which is
// not an error.
HRESULT STDMETHODCALLTYPE CBaseFilter::Register() {
    const AMOVIESETUP_FILTER* setup = GetSetupData();
    return setup ? RegisterFilterSetup(*setup, true) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Unregister() {
    const AMOVIESETUP_FILTER* setup = GetSetupData();
    return setup ? RegisterFilterSetup(*setup, false) : S_FALSE;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    if (!m_pSink) {
        return E_NOTIMPL;
    }
    // EC_COMPLETE names the filter that completed, as the graph manager
    // counts renderers by it.
    if (code == EC_COMPLETE && param2 == 0) {
        // The cast to IBaseFilter matters: with several base classes, the plain this pointer can
        // have a different address from the interface the graph knows.
        param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    }
    return m_pSink->Notify(code, param1, param2);
}
