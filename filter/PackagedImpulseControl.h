// The filter's private packaging interface: how the Envelope page and tools
// package the impulse into the preset and find the object's packaged file.
#pragma once

#include "engine/ConvoEngine.h"
#include "platform/PlatformTypes.h"

// Fixed for ever, like the control interface's.
// {C1582332-035A-4FF5-89D6-511B5A6512B4}
inline constexpr IID IID_IConvoPackaging = {
    0xc1582332, 0x035a, 0x4ff5, {0x89, 0xd6, 0x51, 0x1b, 0x5a, 0x65, 0x12, 0xb4}};

struct IConvoPackaging : public IUnknown {
    // Packages the WAVE file ImpulseFile names into the object's packaged
    // file and switches the record to it. S_OK, also when the impulse already
    // is packaged; S_FALSE when no impulse is chosen; E_FAIL when packaging
    // failed, the record unchanged.
    virtual HRESULT STDMETHODCALLTYPE PackageIntoPreset() = 0;
    // The full path of the object's packaged impulse file, into a 260-byte
    // buffer; E_FAIL (empty text) when the object has none.
    virtual HRESULT STDMETHODCALLTYPE GetPackagedImpulsePath(char* out) = 0;
};

// IConvoPackaging over the filter's engine; its IUnknown forwards to the
// filter.
class ConvoPackaging final : public IConvoPackaging {
public:
    ConvoPackaging(IUnknown* outer, ConvoEngine& engine) : outer_(outer), engine_(engine) {}
    ConvoPackaging(const ConvoPackaging&) = delete;
    ConvoPackaging& operator=(const ConvoPackaging&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return outer_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

    HRESULT STDMETHODCALLTYPE PackageIntoPreset() override;
    HRESULT STDMETHODCALLTYPE GetPackagedImpulsePath(char* out) override;

private:
    IUnknown* const outer_;
    ConvoEngine& engine_;
};
