// The parameter record of the filter: every setting of the effect in one
// fixed 1236-byte layout. Presets store it byte for byte, so the offsets
// below are a stored format and must never move.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kConvoPathBytes = 260;
constexpr int kMaxEnvelopePoints = 16;

// One point of the impulse envelope, as the envelope editor exchanges it.
struct EnvelopePoint {
    int32_t Time;   // per mille of the impulse's full length, 0..1000
    int32_t Level;  // percent, 0..100
};

// Integers are 32-bit little-endian, strings zero-terminated ANSI text.
struct ConvoParams {
    int32_t DryLevel;         // tenths of a dB, -800 (off) .. 200
    int32_t WetLevel;         // tenths of a dB, -800 (off) .. 200
    int32_t ResponseWidth;    // 0..100, 50 keeps the channels apart
    int32_t ApplyEnvelope;    // 0/1: shape the impulse and limit its decay
    int32_t DecayLimit;       // hundredths of a second, 1..1200
    int32_t ResponseDelay;    // tenths of a millisecond, -5000..5000
    int32_t HighShelfFreq;    // Hz, 20..20000
    int32_t HighShelfGain;    // tenths of a dB, -150..150
    int32_t LowShelfFreq;     // Hz, 20..15000
    int32_t LowShelfGain;     // tenths of a dB, -150..150
    int32_t HighShelfOn;      // 0/1
    int32_t LowShelfOn;       // 0/1
    int32_t RecoveryMode;     // 1503..1505
    int32_t RemoveLowFreqs;   // 0/1
    int32_t ImpulsePackaged;  // 0/1: the impulse travels inside the preset
    int32_t Quality;          // 1 (fast) .. 5 (best)
    char ImpulseFile[kConvoPathBytes];
    char TestFile[kConvoPathBytes];
    char RecordedFile[kConvoPathBytes];
    char ImpulseOutputFile[kConvoPathBytes];
    int32_t EnvelopePointCount;  // 2..16 points in use
    EnvelopePoint EnvelopePoints[kMaxEnvelopePoints];
};

static_assert(sizeof(EnvelopePoint) == 8, "EnvelopePoint is stored as 8 bytes");
static_assert(sizeof(ConvoParams) == 1236, "ConvoParams is stored as 1236 bytes");
static_assert(offsetof(ConvoParams, DryLevel) == 0);
static_assert(offsetof(ConvoParams, WetLevel) == 4);
static_assert(offsetof(ConvoParams, ResponseWidth) == 8);
static_assert(offsetof(ConvoParams, ApplyEnvelope) == 12);
static_assert(offsetof(ConvoParams, DecayLimit) == 16);
static_assert(offsetof(ConvoParams, ResponseDelay) == 20);
static_assert(offsetof(ConvoParams, HighShelfFreq) == 24);
static_assert(offsetof(ConvoParams, HighShelfGain) == 28);
static_assert(offsetof(ConvoParams, LowShelfFreq) == 32);
static_assert(offsetof(ConvoParams, LowShelfGain) == 36);
static_assert(offsetof(ConvoParams, HighShelfOn) == 40);
static_assert(offsetof(ConvoParams, LowShelfOn) == 44);
static_assert(offsetof(ConvoParams, RecoveryMode) == 48);
static_assert(offsetof(ConvoParams, RemoveLowFreqs) == 52);
static_assert(offsetof(ConvoParams, ImpulsePackaged) == 56);
static_assert(offsetof(ConvoParams, Quality) == 60);
static_assert(offsetof(ConvoParams, ImpulseFile) == 64);
static_assert(offsetof(ConvoParams, TestFile) == 324);
static_assert(offsetof(ConvoParams, RecordedFile) == 584);
static_assert(offsetof(ConvoParams, ImpulseOutputFile) == 844);
static_assert(offsetof(ConvoParams, EnvelopePointCount) == 1104);
static_assert(offsetof(ConvoParams, EnvelopePoints) == 1108);

// Field ranges; setters clamp to them.
struct ParamRange {
    int32_t Min;
    int32_t Max;
    constexpr int32_t Clamp(int32_t v) const { return v < Min ? Min : (v > Max ? Max : v); }
};
constexpr ParamRange kLevelRange{-800, 200};
constexpr ParamRange kWidthRange{0, 100};
constexpr ParamRange kSwitchRange{0, 1};
constexpr ParamRange kDecayLimitRange{1, 1200};
constexpr ParamRange kDelayRange{-5000, 5000};
constexpr ParamRange kHighShelfFreqRange{20, 20000};
constexpr ParamRange kLowShelfFreqRange{20, 15000};
constexpr ParamRange kShelfGainRange{-150, 150};
constexpr ParamRange kRecoveryModeRange{1503, 1505};
constexpr ParamRange kQualityRange{1, 5};
constexpr ParamRange kEnvelopePointCountRange{2, kMaxEnvelopePoints};
constexpr ParamRange kEnvelopeTimeRange{0, 1000};
constexpr ParamRange kEnvelopeLevelRange{0, 100};

// The level that switches a gain off.
constexpr int32_t kLevelOff = -800;

enum ConvoStatus : int32_t {
    StatusIdle = 0,
    StatusInitializing = 1,
    StatusLoadingImpulse = 2,
    StatusPreparingImpulse = 3,
    StatusProcessing = 4,
    StatusStopping = 5,
    StatusImpulseNotFound = 6,
};

// A built-in preset: a 64-byte ANSI name and a full record.
struct ConvoPreset {
    char Name[64];
    ConvoParams Params;
};

constexpr int kBuiltInPresetCount = 2;
// Entry 0 (no name) gives a new filter its defaults; entry 1 is "Reset".
extern const ConvoPreset kBuiltInPresets[kBuiltInPresetCount];
