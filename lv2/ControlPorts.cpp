/*
 * Converts between the numbers a host puts on the control ports and the integers of a parameter
 * record. One table ties each port to a record field through a member pointer, a range and a
 * scale, and the functions work from its rows alone. ApplyControls walks the table and sends each
 * connected port through RecordValue; PortValue goes the other way.
 */
#include "lv2/ControlPorts.h"

#include <cmath>

// The row order is the port order: slot i of the values given to ApplyControls belongs to row i,
// so moving a row changes which setting a port drives.
const ControlPortSpec kControlPorts[kControlPortCount] = {
    {"dry_level", "Dry level", &ConvoParams::DryLevel, kLevelRange, 10, PortUnit::Decibels, PortKind::Continuous, false,
     "Off"},
    {"wet_level", "Wet level", &ConvoParams::WetLevel, kLevelRange, 10, PortUnit::Decibels, PortKind::Continuous, false,
     "Off"},
    {"width", "Response width", &ConvoParams::ResponseWidth, kWidthRange, 1, PortUnit::Percent, PortKind::Continuous,
     false, nullptr},
    {"delay", "Response delay", &ConvoParams::ResponseDelay, kDelayRange, 10, PortUnit::Milliseconds,
     PortKind::Continuous, false, nullptr},
    {"quality", "Quality", &ConvoParams::Quality, kQualityRange, 1, PortUnit::None, PortKind::Enumeration, false,
     nullptr},
    {"envelope", "Envelope", &ConvoParams::ApplyEnvelope, kSwitchRange, 1, PortUnit::None, PortKind::Toggle, false,
     nullptr},
    {"decay_limit", "Decay limit", &ConvoParams::DecayLimit, kDecayLimitRange, 100, PortUnit::Seconds,
     PortKind::Continuous, false, nullptr},
    {"low_shelf", "Low shelf", &ConvoParams::LowShelfOn, kSwitchRange, 1, PortUnit::None, PortKind::Toggle, false,
     nullptr},
    {"low_shelf_freq", "Low shelf frequency", &ConvoParams::LowShelfFreq, kLowShelfFreqRange, 1, PortUnit::Hertz,
     PortKind::Continuous, true, nullptr},
    {"low_shelf_gain", "Low shelf gain", &ConvoParams::LowShelfGain, kShelfGainRange, 10, PortUnit::Decibels,
     PortKind::Continuous, false, nullptr},
    {"high_shelf", "High shelf", &ConvoParams::HighShelfOn, kSwitchRange, 1, PortUnit::None, PortKind::Toggle, false,
     nullptr},
    {"high_shelf_freq", "High shelf frequency", &ConvoParams::HighShelfFreq, kHighShelfFreqRange, 1, PortUnit::Hertz,
     PortKind::Continuous, true, nullptr},
    {"high_shelf_gain", "High shelf gain", &ConvoParams::HighShelfGain, kShelfGainRange, 10, PortUnit::Decibels,
     PortKind::Continuous, false, nullptr},
};

int32_t RecordValue(const ControlPortSpec& spec, float value) {
    // A host may send anything: NaN counts as 0, infinities as the ends.
    const double scaled = std::isnan(value) ? 0.0 : std::round(double(value) * spec.Scale);
    // Clamping comes before the cast, since converting a double outside the range of int32_t is
    // undefined. With scale 10, 12.34 becomes 123.4, then 123 if the range allows it.
    if (scaled <= spec.Range.Min)
        return spec.Range.Min;
    if (scaled >= spec.Range.Max)
        return spec.Range.Max;
    return static_cast<int32_t>(scaled);
}

// Record 33 at scale 10 shows 3.3, and RecordValue's rounding absorbs the float error on the way
// back to 33.
float PortValue(const ControlPortSpec& spec, int32_t record) { return float(double(record) / spec.Scale); }

void ApplyControls(const float* const* values, ConvoParams* settings) {
    for (size_t i = 0; i < kControlPortCount; ++i) {
        // An unconnected port leaves its field as it was.
        if (values[i] != nullptr) {
            settings->*kControlPorts[i].Field = RecordValue(kControlPorts[i], *values[i]);
        }
    }
}
