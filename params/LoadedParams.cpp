/*
 * Forces the integer fields of a record into their ranges in place, each independently of the
 * others. Nothing is rejected: a value outside moves to the nearer limit, so a DryLevel of 500
 * becomes 200 and a Quality of 0 becomes 1.
 */
#include "params/LoadedParams.h"

void ClampLoadedParams(ConvoParams& p) {
    p.DryLevel = kLevelRange.Clamp(p.DryLevel);
    p.WetLevel = kLevelRange.Clamp(p.WetLevel);
    p.ResponseWidth = kWidthRange.Clamp(p.ResponseWidth);
    // For a switch, a number above 1 becomes 1 and a negative one becomes 0.
    p.ApplyEnvelope = kSwitchRange.Clamp(p.ApplyEnvelope);
    p.DecayLimit = kDecayLimitRange.Clamp(p.DecayLimit);
    p.ResponseDelay = kDelayRange.Clamp(p.ResponseDelay);
    p.HighShelfFreq = kHighShelfFreqRange.Clamp(p.HighShelfFreq);
    p.HighShelfGain = kShelfGainRange.Clamp(p.HighShelfGain);
    p.LowShelfFreq = kLowShelfFreqRange.Clamp(p.LowShelfFreq);
    p.LowShelfGain = kShelfGainRange.Clamp(p.LowShelfGain);
    p.HighShelfOn = kSwitchRange.Clamp(p.HighShelfOn);
    p.LowShelfOn = kSwitchRange.Clamp(p.LowShelfOn);
    p.RecoveryMode = kRecoveryModeRange.Clamp(p.RecoveryMode);
    p.RemoveLowFreqs = kSwitchRange.Clamp(p.RemoveLowFreqs);
    p.ImpulsePackaged = kSwitchRange.Clamp(p.ImpulsePackaged);
    p.Quality = kQualityRange.Clamp(p.Quality);
    // A count held to 2..16 keeps loops over the points in use inside the array.
    p.EnvelopePointCount = kEnvelopePointCountRange.Clamp(p.EnvelopePointCount);
    // The points beyond the count are carried along and come into use when
    // the count grows, so they are held to the same ranges.
    for (EnvelopePoint& point : p.EnvelopePoints) {
        point.Time = kEnvelopeTimeRange.Clamp(point.Time);
        point.Level = kEnvelopeLevelRange.Clamp(point.Level);
    }
}
