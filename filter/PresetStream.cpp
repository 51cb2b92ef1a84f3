#include "filter/PresetStream.h"

#include "filter/PackagedImpulse.h"
#include "params/LoadedParams.h"
#include "soundfile/ByteFile.h"

#include <algorithm>
#include <cstring>

namespace {

HRESULT ReadExact(PresetByteStream& stream, void* buffer, uint32_t bytes) {
    uint32_t done = 0;
    const HRESULT hr = stream.Read(buffer, bytes, &done);
    if (FAILED(hr)) {
        return hr;
    }
    return done == bytes ? S_OK : E_FAIL;
}

HRESULT WriteExact(PresetByteStream& stream, const void* buffer, uint32_t bytes) {
    uint32_t done = 0;
    const HRESULT hr = stream.Write(buffer, bytes, &done);
    if (FAILED(hr)) {
        return hr;
    }
    return done == bytes ? S_OK : E_FAIL;
}

// A stored record may come without terminators: cut every path at its last
// byte so no reader runs past a field.
void TerminatePaths(ConvoParams& record) {
    record.ImpulseFile[kConvoPathBytes - 1] = '\0';
    record.TestFile[kConvoPathBytes - 1] = '\0';
    record.RecordedFile[kConvoPathBytes - 1] = '\0';
    record.ImpulseOutputFile[kConvoPathBytes - 1] = '\0';
}

// The stream may hand over fewer bytes than asked; only a step that brings
// none ends the copy early.
HRESULT CopyStreamToFile(PresetByteStream& stream, ByteFile& file, uint32_t bytes) {
    uint8_t buffer[kPresetCopyChunk];
    while (bytes > 0) {
        const uint32_t want = std::min(bytes, kPresetCopyChunk);
        uint32_t done = 0;
        const HRESULT hr = stream.Read(buffer, want, &done);
        if (FAILED(hr)) {
            return hr;
        }
        if (done == 0 || done > want || !file.Write(buffer, done)) {
            return E_FAIL;
        }
        bytes -= done;
    }
    return S_OK;
}

HRESULT CopyFileToStream(ByteFile& file, uint32_t bytes, PresetByteStream& stream) {
    uint8_t buffer[kPresetCopyChunk];
    while (bytes > 0) {
        const uint32_t step = std::min(bytes, kPresetCopyChunk);
        if (!file.Read(buffer, step)) {
            return E_FAIL;
        }
        const HRESULT hr = WriteExact(stream, buffer, step);
        if (FAILED(hr)) {
            return hr;
        }
        bytes -= step;
    }
    return S_OK;
}

// Opens the packaged impulse for reading when the record says there is one;
// its size, or -1 when there is none or the file is missing.
int32_t OpenPackaged(const ConvoParams& record, const std::string& packagedFile, ByteFile& file) {
    if (record.ImpulsePackaged == 0 || packagedFile.empty() || !file.Open(packagedFile.c_str(), ByteFileMode::Read)) {
        return -1;
    }
    const int32_t size = file.Size();
    if (size < 0) {
        file.Close();
    }
    return size;
}

}  // namespace

HRESULT PresetIsDirty(ConvoControl& control) { return control.Dirty() != 0 ? S_OK : S_FALSE; }

HRESULT PresetLoad(ConvoControl& control, PackagedImpulseFile& packaged, PresetByteStream& stream) {
    ConvoParamsHold hold(control);

    PresetHeader header;
    HRESULT hr = ReadExact(stream, &header, sizeof header);
    if (FAILED(hr)) {
        return hr;
    }
    if (header.TotalSize < kPresetBaseSize || header.FormatId != IID_IConvoControl) {
        return E_FAIL;
    }

    ConvoParams record;
    hr = ReadExact(stream, &record, sizeof record);
    if (FAILED(hr)) {
        return hr;
    }
    TerminatePaths(record);
    ClampLoadedParams(record);
    hold.Params() = record;

    if (record.ImpulsePackaged == 0 || header.TotalSize == kPresetBaseSize) {
        return S_OK;
    }
    const std::string& packagedFile = packaged.Ensure();
    if (packagedFile.empty()) {
        return S_OK;
    }
    ByteFile file;
    if (!file.Open(packagedFile.c_str(), ByteFileMode::Create)) {
        return S_OK;
    }
    hr = CopyStreamToFile(stream, file, header.TotalSize - kPresetBaseSize);
    if (FAILED(hr)) {
        // Leave an empty file, never a half-written impulse; the file keeps
        // its name reserved for this object.
        file.Open(packagedFile.c_str(), ByteFileMode::Create);
        return hr;
    }
    control.SetImpulseFile(kPackagedImpulseName);
    return S_OK;
}

HRESULT PresetSave(ConvoControl& control, const std::string& packagedFile, PresetByteStream& stream, bool clearDirty) {
    ConvoParamsHold hold(control);
    const ConvoParams& record = hold.Params();

    ByteFile packaged;
    const int32_t packagedSize = OpenPackaged(record, packagedFile, packaged);
    PresetHeader header{kPresetBaseSize, IID_IConvoControl};
    if (packagedSize > 0) {
        header.TotalSize += static_cast<uint32_t>(packagedSize);
    }

    HRESULT hr = WriteExact(stream, &header, sizeof header);
    if (FAILED(hr)) {
        return hr;
    }
    hr = WriteExact(stream, &record, sizeof record);
    if (FAILED(hr)) {
        return hr;
    }
    if (packagedSize > 0) {
        // TotalSize already promised these bytes: a copy that fails makes
        // the preset unusable, so it fails the save.
        hr = CopyFileToStream(packaged, static_cast<uint32_t>(packagedSize), stream);
        if (FAILED(hr)) {
            return hr;
        }
    }
    hold.SetDirty(clearDirty ? 0 : 1);
    return S_OK;
}

uint32_t PresetGetSizeMax(ConvoControl& control, const std::string& packagedFile, PresetMetricReader readMetric) {
    int64_t size = kPresetBaseSize;
    {
        ConvoParamsHold hold(control);
        ByteFile packaged;
        const int32_t packagedSize = OpenPackaged(hold.Params(), packagedFile, packaged);
        if (packagedSize > 0) {
            size += packagedSize;
        }
    }
    const int32_t computed = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
    return static_cast<uint32_t>(
        readMetric(kPresetSizeMetricKey, kPresetSizeMetricMin, kPresetSizeMetricMax, computed));
}
