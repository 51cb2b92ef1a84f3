/*
 * Moves whole preset files between disk and memory and words the messages for presets that cannot
 * be loaded, saved or packaged. The bytes are not interpreted here, so a readable file with the
 * wrong content passes ReadPresetFile.
 */
#include "tools/RenderPresets.h"

#include "tools/RenderMain.h"

#include <cstdio>
#include <fstream>
#include <iterator>

bool ReadPresetFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* message) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // is_open tells a file that could not be opened from an empty one, which counts as read and
    // gives no bytes.
    if (!in.bad() && in.is_open()) {
        return true;
    }
    *message = "cannot read the preset '" + path + "'";
    return false;
}

bool WritePresetFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* message) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing writes out what is still buffered, so the test after it also sees a failure
        // there.
        out.close();
        if (out) {
            return true;
        }
    }
    std::remove(path.c_str());
    *message = "cannot write the preset '" + path + "'";
    return false;
}

std::string PresetLoadFailure(const RenderOptions& options, HRESULT hr) {
    return "'" + options.LoadPreset + "' is not a complete Halvora preset (" + HResultText(hr) + ")";
}

std::string PresetSaveFailure(HRESULT hr) { return "cannot save the preset (" + HResultText(hr) + ")"; }

std::string PackagingFailure(const RenderOptions& options) {
    return "cannot package the impulse '" + options.Impulse + "' into the preset: only a readable WAVE file can be";
}
