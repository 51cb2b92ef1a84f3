// The way back from a parameter record to the control ports: the value each
// port shows for a record, as a preset written from the record sets it.
#pragma once

#include "lv2/ControlPorts.h"

#include <array>
#include <string>

using ControlValueArray = std::array<float, kControlPortCount>;

// Every port's value in table order, through the table's scales.
ControlValueArray ControlValues(const ConvoParams& settings);

// A port's value as a Turtle decimal with the places its steps need, so that
// a host reading it back gets the record's step exactly.
std::string ControlDecimal(const ControlPortSpec& spec, float value);
