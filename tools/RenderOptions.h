// The command line shared by the render tools:
//   <program> [options] --impulse FILE INPUT.wav OUTPUT.wav
// Values are given in friendly units (dB, ms, s, Hz) and converted to the
// parameter record's (tenths of a dB, tenths of a ms, hundredths of a s).
// A parameter that is not given keeps the filter's default, but for the
// quality: offline the best one costs little, so the tools render at
// kRenderDefaultQuality unless an option or a loaded preset says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr int32_t kRenderDefaultQuality = 5;

struct RenderOptions {
    std::string Input;
    std::string Output;
    std::string Impulse;
    std::string Dll;         // the Windows tool's DLL path; empty: the registered filter
    std::string LoadPreset;  // a preset applied before the other options
    std::string SavePreset;  // where the settings are saved, after the other options
    bool Help = false;

    std::optional<int32_t> DryLevel;        // tenths of a dB, -800 (off)..200
    std::optional<int32_t> WetLevel;        // tenths of a dB, -800 (off)..200
    std::optional<int32_t> ResponseWidth;   // 0..100
    std::optional<int32_t> ResponseDelay;   // tenths of a ms, -5000..5000
    std::optional<int32_t> Quality;         // 1..5
    std::optional<int32_t> ApplyEnvelope;   // 0 or 1
    std::optional<int32_t> DecayLimit;      // hundredths of a second, 1..1200
    std::optional<int32_t> LowShelfOn;      // 0 or 1
    std::optional<int32_t> LowShelfFreq;    // Hz, 20..15000
    std::optional<int32_t> LowShelfGain;    // tenths of a dB, -150..150
    std::optional<int32_t> HighShelfOn;     // 0 or 1
    std::optional<int32_t> HighShelfFreq;   // Hz, 20..20000
    std::optional<int32_t> HighShelfGain;   // tenths of a dB, -150..150
    std::optional<int32_t> PackageImpulse;  // 1: the impulse is packaged into the preset
    int32_t Latency = 0;                    // the engine's latency mode: 0 block, 1 low, 2 zero
};

// Parses argv[1..argc-1]. On a bad command line returns false with a one-line
// reason in *message. --help sets Help and skips the other checks.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options, std::string* message);

// The usage text; the --dll option is listed for the Windows tool only.
std::string RenderUsage(const char* program, bool withDll);
