/*
 * Fills the built-in preset table from one set of defaults, so a new filter and a reset start from
 * the same values.
 */
#include "params/ConvoParams.h"

namespace {

constexpr ConvoParams DefaultParams() {
    // Value-initialisation zeroes the four paths and the envelope points not set below, so no byte
    // of the record is left indeterminate.
    ConvoParams p{};
    p.DryLevel = -800;
    p.WetLevel = 0;
    p.ResponseWidth = 50;
    p.ApplyEnvelope = 0;
    p.DecayLimit = 140;
    p.ResponseDelay = 0;
    p.HighShelfFreq = 5000;
    p.HighShelfGain = 0;
    p.LowShelfFreq = 50;
    p.LowShelfGain = 0;
    p.HighShelfOn = 0;
    p.LowShelfOn = 0;
    p.RecoveryMode = 1505;
    p.RemoveLowFreqs = 1;
    p.ImpulsePackaged = 0;
    p.Quality = 3;
    p.EnvelopePointCount = 2;
    p.EnvelopePoints[0] = {0, 100};
    p.EnvelopePoints[1] = {1000, 0};
    return p;
}

}  // namespace

const ConvoPreset kBuiltInPresets[kBuiltInPresetCount] = {
    {"", DefaultParams()},
    {"Reset", DefaultParams()},
};
