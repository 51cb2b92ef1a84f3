// A pin: the connection protocol, media type queries, and the stream
// segment. A pin lives inside its filter; its references are the filter's.
// The peer and the media type are kept under the pin's connection lock, a
// leaf lock (see TransformFilter.h for the order of the layer's locks): the
// queries a peer makes from its streaming thread (ConnectedTo,
// ConnectionMediaType) take only that lock, never the filter lock, which
// Stop holds while it waits for the streaming thread.
#pragma once

#include "baseclasses/CritSec.h"
#include "baseclasses/MediaType.h"

#include <dshow.h>

class CBaseFilter;

class CBasePin : public IPin {
public:
    CBasePin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name, PIN_DIRECTION direction);
    virtual ~CBasePin();
    CBasePin(const CBasePin&) = delete;
    CBasePin& operator=(const CBasePin&) = delete;

    // IUnknown: the pin's own interfaces, the filter's reference count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object);

    // IPin
    HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // S_OK for a type the pin can connect with.
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    // The pin's preferred types: S_OK, or VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, CMediaType* type);
    virtual HRESULT SetMediaType(const CMediaType* type);
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT CompleteConnect(IPin* receivePin);
    virtual HRESULT BreakConnect();
    // Stopped to paused, and back; Run on entering the running state.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

    // Unlocked reads: the connection changes only while the filter is
    // stopped, by the thread that changes it.
    bool IsConnected() const { return m_Connected != nullptr; }
    IPin* GetConnected() const { return m_Connected; }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    const WCHAR* Name() const { return m_name; }
    CBaseFilter* Filter() const { return m_pFilter; }

protected:
    CBaseFilter* m_pFilter;
    CCritSec* m_pLock;
    IPin* m_Connected = nullptr;
    CMediaType m_mt;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0;
    double m_dRate = 1.0;

private:
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);
    HRESULT TryMediaTypes(IPin* receivePin, const CMediaType& partial, IPin* proposer);
    void SetConnection(IPin* peer);
    void ClearConnection();

    // Guards m_Connected and m_mt against readers on other threads; held for
    // a copy or a reference count only, never across a call to another pin.
    CCritSec m_csConnection;

    // Fixed storage: naming a pin never allocates, so no constructor throws.
    WCHAR m_name[MAX_PIN_NAME];
    PIN_DIRECTION m_dir;
};
