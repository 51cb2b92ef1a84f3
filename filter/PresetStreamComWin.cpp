/*
 * Adapts the filter's IPersistStream to the preset stream functions. Load and Save wrap the
 * caller's IStream for the length of one call and pass it on with the engine, which serves as the
 * parameter control and supplies the packaged impulse file.
 */
#include "filter/PresetStreamCom.h"

#include "platform/ComGuard.h"
#include "filter/PresetStream.h"
#include "params/ClassIds.h"

namespace {

// Holds no reference of its own, so it must not outlive the call that was given the stream.
class ComStreamBytes final : public PresetByteStream {
public:
    explicit ComStreamBytes(IStream* stream) : stream_(stream) {}

    HRESULT Read(void* buffer, uint32_t bytes, uint32_t* done) override {
        // Starts at zero, so a call that fails without setting the count reports no bytes moved.
        ULONG moved = 0;
        const HRESULT hr = stream_->Read(buffer, bytes, &moved);
        *done = moved;
        return hr;
    }
    HRESULT Write(const void* buffer, uint32_t bytes, uint32_t* done) override {
        ULONG moved = 0;
        const HRESULT hr = stream_->Write(buffer, bytes, &moved);
        *done = moved;
        return hr;
    }

private:
    IStream* const stream_;
};

}  // namespace

HRESULT STDMETHODCALLTYPE ConvoPersistStream::GetClassID(CLSID* classId) {
    if (classId == nullptr) {
        return E_POINTER;
    }
    *classId = CLSID_ConvoFilter;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoPersistStream::IsDirty() { return PresetIsDirty(engine_); }

HRESULT STDMETHODCALLTYPE ConvoPersistStream::Load(IStream* stream) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    return ComGuard([&] {
        ComStreamBytes bytes(stream);
        // The result is kept until the pages are notified, even on failure: PresetLoad may already
        // have replaced the record when copying the packaged impulse fails.
        const HRESULT hr = PresetLoad(engine_, engine_.PackagedImpulse(), bytes);
        // The record was copied in whole: open pages refresh from it.
        engine_.NotifyParamsChanged();
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE ConvoPersistStream::Save(IStream* stream, BOOL clearDirty) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    return ComGuard([&] {
        ComStreamBytes bytes(stream);
        // Any nonzero BOOL counts as true, not just TRUE.
        return PresetSave(engine_, engine_.PackagedImpulsePath(), bytes, clearDirty != FALSE);
    });
}

HRESULT STDMETHODCALLTYPE ConvoPersistStream::GetSizeMax(ULARGE_INTEGER* size) {
    if (size == nullptr) {
        return E_POINTER;
    }
    return ComGuard([&] {
        // Writing QuadPart sets all 64 bits, so the high half is zero for this 32-bit size.
        size->QuadPart = PresetGetSizeMax(engine_, engine_.PackagedImpulsePath(), readMetric_);
        return S_OK;
    });
}
