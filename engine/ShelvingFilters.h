// Low- and high-shelf tone filters applied to the wet signal. Each shelf is a
// two-pole recursive section whose output is blended with its input; boosting
// and cutting use different tunings of the section. Everything runs in double
// precision.
#pragma once

// One shelf on one channel.
struct ShelfSection {
    int Kind = 0;               // ShelfOff, ShelfBoost or ShelfCut
    double Y1 = 0.0, Y2 = 0.0;  // the section's last two outputs
    double A1 = 0.0, A2 = 0.0;  // feedback coefficients
    double B0 = 0.0;            // input coefficient of the low shelf
    double K = 0.0;             // input coefficient of the high shelf
    double GainDirect = 0.0;    // weight of the section's input in the output
    double GainFiltered = 0.0;  // weight of the filtered branch in the output
};

enum ShelfKind : int { ShelfOff = 0, ShelfBoost = 1, ShelfCut = 2 };

// The six tone parameters, as the parameter record holds them: switches 0/1,
// frequencies in Hz, gains in tenths of a dB (-150..150).
struct ShelfSettings {
    int LowShelfOn = 0;
    int LowShelfFreq = 50;
    int LowShelfGain = 0;
    int HighShelfOn = 0;
    int HighShelfFreq = 5000;
    int HighShelfGain = 0;
};

// The four sections the engine runs; index 0 is the left channel, 1 the right.
struct ShelvingFilters {
    ShelfSection Low[2];
    ShelfSection High[2];
};

// Correction in dB of the high shelf's input coefficient at normalised
// frequencies j * 1000 / 44100, j = 0..15.
extern const double HighShelfCorrection[16];

// The high shelf's input coefficient K for a tuning frequency f' (cycles per
// sample): the table above, interpolated linearly in dB, as a linear factor.
double HighShelfCorrectionGain(double tuning);

// Designs all four sections for the processing rate (Hz) and resets their
// state. The right sections are copies of the left ones.
void DesignShelves(ShelvingFilters& shelves, const ShelfSettings& settings, int rate);

// Filters positions 0..count-1 of each buffer in place: left with the left
// sections, right (may be null) with the right ones. The state carries on
// from call to call.
void RunShelves(ShelvingFilters& shelves, float* left, float* right, int count);
