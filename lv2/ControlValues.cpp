/*
 * Turns a parameter record into port values through the control table, and prints such values as
 * decimal text.
 */
#include "lv2/ControlValues.h"

#include <cstdio>

ControlValueArray ControlValues(const ConvoParams& settings) {
    ControlValueArray values{};
    for (size_t i = 0; i < kControlPortCount; ++i) {
        values[i] = PortValue(kControlPorts[i], settings.*kControlPorts[i].Field);
    }
    return values;
}

std::string ControlDecimal(const ControlPortSpec& spec, float value) {
    // Turtle reads "5" as an integer, "5.0" as a decimal: always a point.
    int places = 1;
    // Scales 1 and 10 give one place; 100 passes the loop once and gives two.
    for (int32_t scale = spec.Scale; scale > 10; scale /= 10) {
        ++places;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", places, double(value));
    return text;
}
