// Presets in the render tools: --load-preset is applied before the other
// options, --package and --save-preset after them, so a saved preset holds
// exactly what was rendered.
#pragma once

#include "platform/PlatformTypes.h"
#include "tools/RenderOptions.h"

#include <cstdint>
#include <string>
#include <vector>

class ConvoEngine;

// The bytes of a preset file; false with *message when it cannot be read.
bool ReadPresetFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* message);
// Writes a preset file whole, or leaves none.
bool WritePresetFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* message);

// The one-line reasons of the failures both tools report.
std::string PresetLoadFailure(const RenderOptions& options, HRESULT hr);
std::string PresetSaveFailure(HRESULT hr);
std::string PackagingFailure(const RenderOptions& options);

// The engine-only tool, on the engine directly. Loading also gives the
// engine its packaged impulse file beside the program when presets are used.
bool LoadPresetOption(ConvoEngine& engine, const RenderOptions& options, std::string* message);
bool SavePresetOption(ConvoEngine& engine, const RenderOptions& options, std::string* message);

#ifdef _WIN32
// The graph tool, through the filter's IPersistStream and IConvoPackaging.
bool LoadPresetOption(IUnknown* filter, const RenderOptions& options, std::string* message);
bool SavePresetOption(IUnknown* filter, const RenderOptions& options, std::string* message);
#endif
