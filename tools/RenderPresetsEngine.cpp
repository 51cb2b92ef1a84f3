/*
 * Moves presets between files and an engine held in this process. Loading passes the file's bytes
 * through a memory stream to PresetLoad; saving lets PresetSave fill such a stream and then writes
 * its bytes out. The load call belongs first even with no preset to load, since it alone sets the
 * engine's module folder.
 */
#include "tools/RenderPresets.h"

#include "engine/ConvoEngine.h"
#include "filter/PackagedImpulse.h"
#include "filter/PresetStream.h"
#include "tools/PresetBytesStream.h"

namespace {

bool Packaging(const RenderOptions& options) { return options.PackageImpulse.value_or(0) != 0; }

}  // namespace

bool LoadPresetOption(ConvoEngine& engine, const RenderOptions& options, std::string* message) {
    // Packaging and saving are tested here as well because SavePresetOption does not set the
    // folder itself.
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
    PresetBytesStream stream(std::move(bytes));
    const HRESULT hr = PresetLoad(engine, engine.PackagedImpulse(), stream);
    if (FAILED(hr)) {
        *message = PresetLoadFailure(options, hr);
        return false;
    }
    return true;
}

bool SavePresetOption(ConvoEngine& engine, const RenderOptions& options, std::string* message) {
    // Packaging runs before the save, and also when no preset is saved.
    if (Packaging(options) && PackageRecordImpulse(engine, engine.PackagedImpulse()) != 0) {
        *message = PackagingFailure(options);
        return false;
    }
    if (options.SavePreset.empty()) {
        return true;
    }
    PresetBytesStream stream;
    const HRESULT hr = PresetSave(engine, engine.PackagedImpulsePath(), stream, true);
    if (FAILED(hr)) {
        *message = PresetSaveFailure(hr);
        return false;
    }
    return WritePresetFile(options.SavePreset, stream.Bytes(), message);
}
