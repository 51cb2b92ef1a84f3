/*
 * Serves the built-in preset table through COM, with identity and reference counting left to the
 * outer object. An index is checked before the table is read, and applying a preset hands its
 * whole record to the control object.
 */
#include "params/ConvoPresets.h"

HRESULT STDMETHODCALLTYPE ConvoPresets::QueryInterface(REFIID iid, void** object) {
    return outer_->QueryInterface(iid, object);
}
ULONG STDMETHODCALLTYPE ConvoPresets::AddRef() { return outer_->AddRef(); }
ULONG STDMETHODCALLTYPE ConvoPresets::Release() { return outer_->Release(); }

HRESULT STDMETHODCALLTYPE ConvoPresets::GetPresetCount(int32_t* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = kBuiltInPresetCount;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoPresets::GetPresetName(int32_t index, wchar_t* buffer, int32_t length) {
    if (index < 0 || index >= kBuiltInPresetCount) {
        return E_INVALIDARG;
    }
    // AnsiToWide needs room for at least the terminator, so a length of 0 is refused here.
    if (buffer == nullptr || length <= 0) {
        return E_POINTER;
    }
    AnsiToWide(kBuiltInPresets[index].Name, buffer, length);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoPresets::ApplyPreset(int32_t index) {
    if (index < 0 || index >= kBuiltInPresetCount) {
        return E_INVALIDARG;
    }
    return control_.SetParams(&kBuiltInPresets[index].Params);
}
