// The conversion of a Halvora preset file (.kvp) into an LV2 preset bundle
// NAME.preset.lv2: the settings as the control ports' values, the impulse as
// the plug-in's state. A packaged impulse becomes a file inside the bundle;
// an unpackaged one is named by its absolute path.
#pragma once

#include <string>
#include <vector>

struct Lv2PresetRequest {
    std::string Input;      // the .kvp file
    std::string OutFolder;  // where NAME.preset.lv2 is made
    std::string Uri;        // empty: the preset file's own URI
    std::string Label;      // empty: the input's name without its extension
};

struct Lv2PresetResult {
    std::string Bundle;   // the folder written
    std::string Impulse;  // as the preset names it; empty for none
    std::vector<std::string> Warnings;
};

// The bundle's name for a preset file: its name without the extension, every
// byte but letters, digits, '-', '_' and '.' turned into '_'.
std::string Lv2PresetName(const std::string& input);

// Writes the bundle whole, or nothing: it is made in a temporary folder
// beside and renamed into place, and an existing file or folder of its name
// is never replaced. False with *message on failure.
bool WriteLv2PresetBundle(const Lv2PresetRequest& request, Lv2PresetResult* result, std::string* message);
