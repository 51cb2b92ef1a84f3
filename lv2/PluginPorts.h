// The port indices of the two variants: the audio ports first (two inputs
// and two outputs for stereo, one each for mono), then the control ports in
// table order, the latency report and the two atom ports of patch messages.
#pragma once

#include "lv2/ControlPorts.h"

#include <cstdint>

// The plug-in URIs and the parameter hosts set by patch messages.
#define KV_LV2_URI "urn:korventa:halvora"
#define KV_LV2_STEREO_URI KV_LV2_URI ":stereo"
#define KV_LV2_MONO_URI KV_LV2_URI ":mono"
#define KV_LV2_IMPULSE_URI KV_LV2_URI "#impulse"

struct PluginPorts {
    uint32_t Channels;

    uint32_t Input(uint32_t channel) const { return channel; }
    uint32_t Output(uint32_t channel) const { return Channels + channel; }
    uint32_t FirstControl() const { return 2 * Channels; }
    uint32_t Latency() const { return FirstControl() + static_cast<uint32_t>(kControlPortCount); }
    uint32_t Control() const { return Latency() + 1; }
    uint32_t Notify() const { return Latency() + 2; }
    uint32_t Count() const { return Latency() + 3; }
};
