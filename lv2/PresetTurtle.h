// The Turtle of an LV2 preset of Halvora: every control port's value and,
// as the plug-in's state, its impulse, which every LV2 host lists and
// applies. One preset serves both variants: their control ports share the
// symbols.
#pragma once

#include "lv2/ControlValues.h"

#include <string>

struct PresetDescription {
    std::string Uri;  // empty: the preset file's own URI, as lilv names saved presets
    std::string Label;
    ControlValueArray Values{};
    // The impulse as a URI reference: relative to the bundle for a file
    // inside it, a file: URI otherwise; empty for none.
    std::string Impulse;
};

// Whether text can stand between < and > in Turtle as it is.
bool IsTurtleIri(const std::string& text);
// A file: URI of an absolute path, the bytes outside the unreserved ones and
// '/' percent-encoded.
std::string FileUri(const std::string& absolutePath);

// The preset file, named fileName in its bundle.
std::string PresetTurtle(const PresetDescription& preset);
// The bundle's manifest.ttl for the preset in fileName.
std::string PresetManifest(const PresetDescription& preset, const std::string& fileName);
