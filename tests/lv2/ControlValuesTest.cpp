// The way from a parameter record to the control ports' values, in the
// units the ports show: dB for levels and shelf gains (the record holds
// tenths), ms for the delay (tenths), seconds for the decay limit
// (hundredths), Hz and percent and steps as stored.
#include "lv2/ControlValues.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Expected {
    const char* Name;
    ConvoParams Record;
    // dry, wet, width, delay, quality, envelope, decay, low on, low Hz, low dB, high on, high Hz, high dB
    float Ports[kControlPortCount];
};

ConvoParams Record(int32_t dry, int32_t wet, int32_t width, int32_t delay, int32_t quality, int32_t envelope,
                   int32_t decay, int32_t lowOn, int32_t lowFreq, int32_t lowGain, int32_t highOn, int32_t highFreq,
                   int32_t highGain) {
    ConvoParams p = kBuiltInPresets[0].Params;
    p.DryLevel = dry;
    p.WetLevel = wet;
    p.ResponseWidth = width;
    p.ResponseDelay = delay;
    p.Quality = quality;
    p.ApplyEnvelope = envelope;
    p.DecayLimit = decay;
    p.LowShelfOn = lowOn;
    p.LowShelfFreq = lowFreq;
    p.LowShelfGain = lowGain;
    p.HighShelfOn = highOn;
    p.HighShelfFreq = highFreq;
    p.HighShelfGain = highGain;
    return p;
}

const Expected kCases[] = {
    {"both levels off, everything at its minimum",
     Record(-800, -800, 0, -5000, 1, 0, 1, 0, 20, -150, 0, 20, -150),
     {-80.0f, -80.0f, 0.0f, -500.0f, 1.0f, 0.0f, 0.01f, 0.0f, 20.0f, -15.0f, 0.0f, 20.0f, -15.0f}},
    {"everything at its maximum, envelope and shelves on",
     Record(200, 200, 100, 5000, 5, 1, 1200, 1, 15000, 150, 1, 20000, 150),
     {20.0f, 20.0f, 100.0f, 500.0f, 5.0f, 1.0f, 12.0f, 1.0f, 15000.0f, 15.0f, 1.0f, 20000.0f, 15.0f}},
    {"steps between: tenths of dB and ms, hundredths of s",
     Record(-63, -1, 37, 123, 3, 1, 37, 1, 120, -45, 0, 6000, 25),
     {-6.3f, -0.1f, 37.0f, 12.3f, 3.0f, 1.0f, 0.37f, 1.0f, 120.0f, -4.5f, 0.0f, 6000.0f, 2.5f}},
    {"a negative delay, shelves off, envelope off",
     Record(0, -799, 50, -7, 2, 0, 140, 0, 50, 0, 0, 5000, 0),
     {0.0f, -79.9f, 50.0f, -0.7f, 2.0f, 0.0f, 1.4f, 0.0f, 50.0f, 0.0f, 0.0f, 5000.0f, 0.0f}},
};

TEST(Lv2ControlValues, ShowTheRecordInThePortsUnits) {
    const char* const symbols[kControlPortCount] = {
        "dry_level",  "wet_level",       "width",          "delay",          "quality",
        "envelope",   "decay_limit",     "low_shelf",      "low_shelf_freq", "low_shelf_gain",
        "high_shelf", "high_shelf_freq", "high_shelf_gain"};
    for (const Expected& c : kCases) {
        SCOPED_TRACE(c.Name);
        const ControlValueArray values = ControlValues(c.Record);
        for (size_t i = 0; i < kControlPortCount; ++i) {
            ASSERT_STREQ(kControlPorts[i].Symbol, symbols[i]);
            EXPECT_FLOAT_EQ(values[i], c.Ports[i]) << symbols[i];
        }
    }
}

// Ports -> record -> ports: every step of every port comes back as the same
// step, and a value between steps lands on the nearest one.
TEST(Lv2ControlValues, RoundTripThroughTheRecord) {
    for (size_t i = 0; i < kControlPortCount; ++i) {
        const ControlPortSpec& spec = kControlPorts[i];
        SCOPED_TRACE(spec.Symbol);
        for (int32_t step = spec.Range.Min; step <= spec.Range.Max; ++step) {
            float port[kControlPortCount];
            const float* ports[kControlPortCount] = {};
            // Half a step off towards zero still rounds to the step.
            port[i] = float((step - 0.4 * (step > 0 ? 1 : step < 0 ? -1 : 0)) / spec.Scale);
            ports[i] = &port[i];
            ConvoParams record = kBuiltInPresets[0].Params;
            ApplyControls(ports, &record);
            ASSERT_EQ(record.*spec.Field, step);
            const ControlValueArray back = ControlValues(record);
            ASSERT_EQ(back[i], float(double(step) / spec.Scale));
            port[i] = back[i];
            ConvoParams again = kBuiltInPresets[0].Params;
            ApplyControls(ports, &again);
            ASSERT_EQ(again.*spec.Field, step);
        }
    }
}

// The Turtle decimals carry each step exactly: a point always, and as many
// places as the port's steps.
TEST(Lv2ControlValues, DecimalsCarryTheSteps) {
    const struct {
        size_t Port;
        int32_t Record;
        const char* Text;
    } cases[] = {{0, -800, "-80.0"}, {0, -63, "-6.3"},   {3, -7, "-0.7"},       {4, 3, "3.0"},
                 {6, 1, "0.01"},     {6, 1200, "12.00"}, {8, 15000, "15000.0"}, {12, -150, "-15.0"}};
    for (const auto& c : cases) {
        const ControlPortSpec& spec = kControlPorts[c.Port];
        EXPECT_EQ(ControlDecimal(spec, PortValue(spec, c.Record)), c.Text) << spec.Symbol;
    }
}

}  // namespace
