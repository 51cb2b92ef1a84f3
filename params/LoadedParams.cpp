#include "params/LoadedParams.h"

void ClampLoadedParams(ConvoParams& p) {
    p.DryLevel = LevelRange.Clamp(p.DryLevel);
    p.WetLevel = LevelRange.Clamp(p.WetLevel);
    p.ResponseWidth = WidthRange.Clamp(p.ResponseWidth);
    p.ApplyEnvelope = SwitchRange.Clamp(p.ApplyEnvelope);
    p.DecayLimit = DecayLimitRange.Clamp(p.DecayLimit);
    p.ResponseDelay = DelayRange.Clamp(p.ResponseDelay);
    p.HighShelfFreq = HighShelfFreqRange.Clamp(p.HighShelfFreq);
    p.HighShelfGain = ShelfGainRange.Clamp(p.HighShelfGain);
    p.LowShelfFreq = LowShelfFreqRange.Clamp(p.LowShelfFreq);
    p.LowShelfGain = ShelfGainRange.Clamp(p.LowShelfGain);
    p.HighShelfOn = SwitchRange.Clamp(p.HighShelfOn);
    p.LowShelfOn = SwitchRange.Clamp(p.LowShelfOn);
    p.RecoveryMode = kRecoveryModeRange.Clamp(p.RecoveryMode);
    p.RemoveLowFreqs = SwitchRange.Clamp(p.RemoveLowFreqs);
    p.ImpulsePackaged = SwitchRange.Clamp(p.ImpulsePackaged);
    p.Quality = QualityRange.Clamp(p.Quality);
    p.EnvelopePointCount = kEnvelopePointCountRange.Clamp(p.EnvelopePointCount);
    // The points beyond the count are carried along and come into use when
    // the count grows, so they are held to the same ranges.
    for (EnvelopePoint& point : p.EnvelopePoints) {
        point.Time = kEnvelopeTimeRange.Clamp(point.Time);
        point.Level = kEnvelopeLevelRange.Clamp(point.Level);
    }
}
