// The plug-in's control ports: one per setting of the parameter record a
// host user changes, in the record's own range, shown in friendly units
// (dB, ms, seconds, Hz). The Turtle description and the plug-in read this
// one table, so a range or a default is written down once.
#pragma once

#include "params/ConvoParams.h"

#include <cstddef>
#include <cstdint>

enum class PortUnit { None, Decibels, Percent, Milliseconds, Seconds, Hertz };

enum class PortKind {
    Continuous,
    Toggle,       // 0 or 1
    Enumeration,  // integer steps, each with a label
};

struct ControlPortSpec {
    const char* Symbol;
    const char* Name;
    int32_t ConvoParams::*Field;
    ParamRange Range;  // in the record's units
    int32_t Scale;     // record units per shown unit: 10 for tenths of a dB
    PortUnit Unit;
    PortKind Kind;
    bool Logarithmic;
    const char* OffLabel;  // the label of the range's minimum, or null
};

constexpr size_t kControlPortCount = 13;
extern const ControlPortSpec kControlPorts[kControlPortCount];

// The record value of a port's value: scaled, rounded to the nearest step
// and clamped to the field's range.
int32_t RecordValue(const ControlPortSpec& spec, float value);
// The port value a record value shows.
float PortValue(const ControlPortSpec& spec, int32_t record);

// Stores every port's value into its field of settings.
void ApplyControls(const float* const* values, ConvoParams* settings);
