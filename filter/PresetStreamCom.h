// IPersistStream of the filter: the preset stream functions over a COM
// stream, with the filter's engine and its packaged impulse file.
#pragma once

#include "engine/ConvoEngine.h"
#include "filter/PresetStream.h"

#include <objidl.h>

class ConvoPersistStream final : public IPersistStream {
public:
    // outer is the filter, which hands this object out for IPersistStream;
    // readMetric reads the host setting that may stand in for the size.
    ConvoPersistStream(IUnknown* outer, ConvoEngine& engine, PresetMetricReader readMetric)
        : outer_(outer), engine_(engine), readMetric_(readMetric) {}
    ConvoPersistStream(const ConvoPersistStream&) = delete;
    ConvoPersistStream& operator=(const ConvoPersistStream&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return outer_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

    // The filter's class identifier.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

private:
    IUnknown* const outer_;
    ConvoEngine& engine_;
    const PresetMetricReader readMetric_;
};
