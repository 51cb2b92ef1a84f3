/*
 * Relays seeking and position calls made on one pin to the output pin that feeds the filter's
 * input. A caller gets one of the two interfaces through Answer; each later call wraps itself in a
 * lambda and hands it to Forward. Forward looks up the peer afresh, asks it for the same
 * interface, runs the lambda on that and drops both references. No position, rate or format is
 * kept here, so answers follow the present connection and can change after a reconnection.
 */
#include "baseclasses/PosPassThru.h"

#include "baseclasses/BasePin.h"
#include "baseclasses/Unknown.h"

// This is the owner's way to find these interfaces, not a full QueryInterface: IID_IUnknown gets
// E_NOINTERFACE here and stays the owner's business. CTransformOutputPin asks Answer before it
// turns to its base class.
HRESULT CPosPassThru::Answer(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IMediaSeeking)) {
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    }
    // IMediaPosition derives from IDispatch, so one pointer serves both ids. The cast matters: the
    // two bases have separate vtables, and a pointer to the wrong one would call the wrong
    // methods.
    if (IsEqualIID(iid, IID_IMediaPosition) || IsEqualIID(iid, IID_IDispatch)) {
        return GetInterface(static_cast<IMediaPosition*>(this), object);
    }
    return E_NOINTERFACE;
}

// Face must be the interface that iid names, because the pointer from QueryInterface is used as a
// Face with no further check.
template <typename Face, typename Call>
HRESULT CPosPassThru::Forward(REFIID iid, Call call) {
    IPin* peer = nullptr;
    // S_OK from ConnectedTo comes with a counted reference in peer, which has to be released once
    // the interface has been asked for.
    if (!m_input || m_input->ConnectedTo(&peer) != S_OK) {
        return VFW_E_NOT_CONNECTED;
    }
    Face* upstream = nullptr;
    HRESULT hr = peer->QueryInterface(iid, reinterpret_cast<void**>(&upstream));
    // The interface just obtained holds a reference of its own, so the pin's can go before the
    // result is tested; one release then serves both outcomes.
    peer->Release();
    if (FAILED(hr)) {
        return E_NOTIMPL;
    }
    // The upstream result goes back unchanged, success codes such as S_FALSE included.
    hr = call(upstream);
    upstream->Release();
    return hr;
}

// The argument is a whole method call: KV_SEEK(GetRate(rate)) becomes a lambda that returns
// up->GetRate(rate). Capturing by reference is enough because Forward runs the lambda before it
// returns.
#define KV_SEEK(call) return Forward<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* up) { return up->call; })
#define KV_POSITION(call) \
    return Forward<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* up) { return up->call; })

HRESULT STDMETHODCALLTYPE CPosPassThru::GetCapabilities(DWORD* capabilities) { KV_SEEK(GetCapabilities(capabilities)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::CheckCapabilities(DWORD* capabilities) {
    KV_SEEK(CheckCapabilities(capabilities));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::IsFormatSupported(const GUID* format) { KV_SEEK(IsFormatSupported(format)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::QueryPreferredFormat(GUID* format) { KV_SEEK(QueryPreferredFormat(format)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::GetTimeFormat(GUID* format) { KV_SEEK(GetTimeFormat(format)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::IsUsingTimeFormat(const GUID* format) { KV_SEEK(IsUsingTimeFormat(format)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::SetTimeFormat(const GUID* format) { KV_SEEK(SetTimeFormat(format)); }
// Without a peer or its interface the lambda does not run and *duration keeps its old value, so a
// caller must test the result before reading it.
HRESULT STDMETHODCALLTYPE CPosPassThru::GetDuration(LONGLONG* duration) { KV_SEEK(GetDuration(duration)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::GetStopPosition(LONGLONG* stop) { KV_SEEK(GetStopPosition(stop)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::GetCurrentPosition(LONGLONG* current) { KV_SEEK(GetCurrentPosition(current)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                          const GUID* sourceFormat) {
    KV_SEEK(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                     DWORD stopFlags) {
    KV_SEEK(SetPositions(current, currentFlags, stop, stopFlags));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
    KV_SEEK(GetPositions(current, stop));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    KV_SEEK(GetAvailable(earliest, latest));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::SetRate(double rate) { KV_SEEK(SetRate(rate)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::GetRate(double* rate) { KV_SEEK(GetRate(rate)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::GetPreroll(LONGLONG* preroll) { KV_SEEK(GetPreroll(preroll)); }

HRESULT STDMETHODCALLTYPE CPosPassThru::GetTypeInfoCount(UINT* count) { KV_POSITION(GetTypeInfoCount(count)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
    KV_POSITION(GetTypeInfo(index, locale, info));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                                      DISPID* ids) {
    KV_POSITION(GetIDsOfNames(iid, names, count, locale, ids));
}
// A DISPID means something only to the object that issued it. GetIDsOfNames and Invoke therefore
// both go to the same upstream interface.
HRESULT STDMETHODCALLTYPE CPosPassThru::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                               VARIANT* result, EXCEPINFO* exception, UINT* argument) {
    KV_POSITION(Invoke(id, iid, locale, flags, params, result, exception, argument));
}
// REFTIME is a double in seconds, while IMediaSeeking counts in its current time format: 2.5 here
// equals 25,000,000 there in 100 ns units. Nothing is converted between the two; each call stays
// on its own interface.
HRESULT STDMETHODCALLTYPE CPosPassThru::get_Duration(REFTIME* length) { KV_POSITION(get_Duration(length)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::put_CurrentPosition(REFTIME time) { KV_POSITION(put_CurrentPosition(time)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::get_CurrentPosition(REFTIME* time) { KV_POSITION(get_CurrentPosition(time)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::get_StopTime(REFTIME* time) { KV_POSITION(get_StopTime(time)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::put_StopTime(REFTIME time) { KV_POSITION(put_StopTime(time)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::get_PrerollTime(REFTIME* time) { KV_POSITION(get_PrerollTime(time)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::put_PrerollTime(REFTIME time) { KV_POSITION(put_PrerollTime(time)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::put_Rate(double rate) { KV_POSITION(put_Rate(rate)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::get_Rate(double* rate) { KV_POSITION(get_Rate(rate)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::CanSeekForward(LONG* can) { KV_POSITION(CanSeekForward(can)); }
HRESULT STDMETHODCALLTYPE CPosPassThru::CanSeekBackward(LONG* can) { KV_POSITION(CanSeekBackward(can)); }

#undef KV_SEEK
#undef KV_POSITION
