// IConvoPresets over a control object: the two built-in presets.
#pragma once

#include "params/ConvoControl.h"

// IUnknown forwards to the owner's outer unknown.
class ConvoPresets : public IConvoPresets {
public:
    ConvoPresets(IUnknown* outer, IConvoControl& control) : outer_(outer), control_(control) {}
    virtual ~ConvoPresets() = default;
    ConvoPresets(const ConvoPresets&) = delete;
    ConvoPresets& operator=(const ConvoPresets&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetPresetCount(int32_t* out) override;
    // The name converted with the ANSI code page, cut to length - 1
    // characters and always terminated.
    HRESULT STDMETHODCALLTYPE GetPresetName(int32_t index, wchar_t* buffer, int32_t length) override;
    HRESULT STDMETHODCALLTYPE ApplyPreset(int32_t index) override;

private:
    IUnknown* const outer_;
    IConvoControl& control_;
};

// Platform part: converts zero-terminated ANSI text to wide text with the
// ANSI code page into out (capacity characters, terminator included, at
// least 1); text has at most 255 characters. Returns the characters
// written before the terminator.
int AnsiToWide(const char* text, wchar_t* out, int capacity);
