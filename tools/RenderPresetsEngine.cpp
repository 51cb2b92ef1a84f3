#include "tools/RenderPresets.h"

#include "engine/ConvoEngine.h"
#include "filter/PackagedImpulse.h"
#include "filter/PresetStream.h"

#include <algorithm>
#include <cstring>

namespace {

// A preset stream in memory.
class BytesStream final : public PresetByteStream {
public:
    explicit BytesStream(std::vector<uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}

    HRESULT Read(void* buffer, uint32_t size, uint32_t* done) override {
        const size_t n = std::min<size_t>(size, bytes_.size() - position_);
        if (n > 0) {
            std::memcpy(buffer, bytes_.data() + position_, n);
        }
        position_ += n;
        *done = static_cast<uint32_t>(n);
        return S_OK;
    }
    HRESULT Write(const void* buffer, uint32_t size, uint32_t* done) override {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        *done = size;
        return S_OK;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

bool Packaging(const RenderOptions& options) { return options.PackageImpulse.value_or(0) != 0; }

}  // namespace

bool LoadPresetOption(ConvoEngine& engine, const RenderOptions& options, std::string* message) {
    if (!options.LoadPreset.empty() || !options.SavePreset.empty() || Packaging(options)) {
        engine.SetModuleFolder(OwnModuleFolder());
    }
    if (options.LoadPreset.empty()) {
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!ReadPresetFile(options.LoadPreset, &bytes, message)) {
        return false;
    }
    BytesStream stream(std::move(bytes));
    const HRESULT hr = PresetLoad(engine, engine.PackagedImpulse(), stream);
    if (FAILED(hr)) {
        *message = PresetLoadFailure(options, hr);
        return false;
    }
    return true;
}

bool SavePresetOption(ConvoEngine& engine, const RenderOptions& options, std::string* message) {
    if (Packaging(options) && PackageRecordImpulse(engine, engine.PackagedImpulse()) != 0) {
        *message = PackagingFailure(options);
        return false;
    }
    if (options.SavePreset.empty()) {
        return true;
    }
    BytesStream stream;
    const HRESULT hr = PresetSave(engine, engine.PackagedImpulsePath(), stream, true);
    if (FAILED(hr)) {
        *message = PresetSaveFailure(hr);
        return false;
    }
    return WritePresetFile(options.SavePreset, stream.Bytes(), message);
}
