// The preset stream: a 20-byte header, the 1236-byte parameter record byte
// for byte, and behind it, when the record says the impulse is packaged, the
// exact bytes of the packaged impulse file. IPersistStream on the filter is a
// thin adapter over these functions.
#pragma once

#include "filter/PackagedImpulse.h"
#include "params/ConvoControl.h"
#include "platform/PlatformTypes.h"

#include <cstdint>
#include <string>

struct PresetHeader {
    uint32_t TotalSize;  // the whole stream: kPresetBaseSize plus the packaged bytes
    GUID FormatId;       // IID_IConvoControl
};
static_assert(sizeof(PresetHeader) == 20, "PresetHeader is a 20-byte stored record");

constexpr uint32_t kPresetBaseSize = sizeof(PresetHeader) + sizeof(ConvoParams);
static_assert(kPresetBaseSize == 1256);

// Bytes moved between the stream and the packaged file in one step.
constexpr uint32_t kPresetCopyChunk = 2048;

// Reads the host's "Metrics" setting `key` clamped to minimum..maximum, or
// `defaultValue` (clamped) when it has none.
using PresetMetricReader = int32_t (*)(int32_t key, int32_t minimum, int32_t maximum, int32_t defaultValue);

// GetSizeMax's settings key in "Metrics" and the range it is clamped to.
constexpr int32_t kPresetSizeMetricKey = 6001;
constexpr int32_t kPresetSizeMetricMin = 512;
constexpr int32_t kPresetSizeMetricMax = 3000000;

// IStream's transfer contract: a success code may come with fewer bytes
// moved than asked (the end of the stream).
class PresetByteStream {
public:
    virtual HRESULT Read(void* buffer, uint32_t bytes, uint32_t* done) = 0;
    virtual HRESULT Write(const void* buffer, uint32_t bytes, uint32_t* done) = 0;

protected:
    ~PresetByteStream() = default;
};

// packagedFile is the object's own file behind the record's "~WVI.TMP".

// S_OK while there are unsaved changes, else S_FALSE.
HRESULT PresetIsDirty(ConvoControl& control);

// Reads a preset under the parameter lock. The record is taken only when all
// of it arrived, clamped to the setters' ranges; a packaged impulse is written to the object's packaged file,
// made then if it does not exist yet.
HRESULT PresetLoad(ConvoControl& control, PackagedImpulseFile& packaged, PresetByteStream& stream);

// Writes the preset under the parameter lock, with the packaged impulse when
// the record is packaged and the file exists. Dirty becomes 0 after a
// successful save with clearDirty, 1 without.
HRESULT PresetSave(ConvoControl& control, const std::string& packagedFile, PresetByteStream& stream, bool clearDirty);

// The stream size Save needs, or the "Metrics" entry 6001 in its place,
// clamped to kPresetSizeMetricMin..kPresetSizeMetricMax; read with readMetric.
uint32_t PresetGetSizeMax(ConvoControl& control, const std::string& packagedFile, PresetMetricReader readMetric);
