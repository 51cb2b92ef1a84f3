/*
 * Carries presets between files and a filter through COM. Each direction queries IPersistStream,
 * creates a stream on global memory and passes the preset through it. The steps share one HRESULT
 * and each runs only while it is a success, so the single check at the end reports the first
 * failure.
 */
#include "tools/RenderPresets.h"

#include "filter/PackagedImpulseControl.h"
#include "tools/ComRef.h"

#include <objidl.h>

bool LoadPresetOption(IUnknown* filter, const RenderOptions& options, std::string* message) {
    if (options.LoadPreset.empty()) {
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!ReadPresetFile(options.LoadPreset, &bytes, message)) {
        return false;
    }
    ComRef<IPersistStream> persist;
    ComRef<IStream> stream;
    HRESULT hr = filter->QueryInterface(IID_IPersistStream, persist.outVoid());
    // TRUE makes the stream own its memory, which is freed with the last reference to it.
    if (SUCCEEDED(hr))
        hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.out());
    ULONG written = 0;
    if (SUCCEEDED(hr))
        hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER start = {};
    // Writing left the position at the end, and Load reads from the current position, so without
    // the rewind it would find no bytes.
    if (SUCCEEDED(hr))
        hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr))
        hr = persist->Load(stream.get());
    if (FAILED(hr)) {
        *message = PresetLoadFailure(options, hr);
        return false;
    }
    return true;
}

bool SavePresetOption(IUnknown* filter, const RenderOptions& options, std::string* message) {
    if (options.PackageImpulse.value_or(0) != 0) {
        ComRef<IConvoPackaging> packaging;
        // Compared with S_OK, so S_FALSE, a success code, also counts as a packaging failure.
        if (FAILED(filter->QueryInterface(IID_IConvoPackaging, packaging.outVoid())) ||
            packaging->PackageIntoPreset() != S_OK) {
            *message = PackagingFailure(options);
            return false;
        }
    }
    if (options.SavePreset.empty()) {
        return true;
    }
    ComRef<IPersistStream> persist;
    ComRef<IStream> stream;
    HRESULT hr = filter->QueryInterface(IID_IPersistStream, persist.outVoid());
    if (SUCCEEDED(hr))
        hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.out());
    if (SUCCEEDED(hr))
        hr = persist->Save(stream.get(), TRUE);
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(hr))
        hr = GetHGlobalFromStream(stream.get(), &memory);
    STATSTG stat = {};
    // The length comes from the stream because the global block can be larger than what was
    // written to it.
    if (SUCCEEDED(hr))
        hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) {
        *message = PresetSaveFailure(hr);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
    // Copied while the block is locked, as the memory still belongs to the stream.
    const std::vector<uint8_t> copy(bytes, bytes + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
    return WritePresetFile(options.SavePreset, copy, message);
}
