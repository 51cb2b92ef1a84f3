/*
 * Maps values to pixels and back in 64-bit integer arithmetic, with an optional taper.
 * CtlRange_Update must run after a change of the limits or of `tapered`, because the conversions
 * read the span and offset it stores. CtlRange_ToTravel straightens a value with Linearise and
 * scales it to the travel; CtlRange_FromTravel scales back and undoes the taper with Delinearise.
 */
#include "controls/CtlRange.h"

#include <cstddef>

namespace {

struct TaperPoint {
    int32_t in;
    int32_t out;
};

constexpr TaperPoint kTaper[] = {{0, 0},     {30, 250},  {60, 400},  {120, 500},
                                 {250, 600}, {400, 800}, {700, 950}, {1000, 1000}};
constexpr int32_t kTaperEnd = 1000;

// Piecewise-linear through the table, from column `from` to column `to`.
int32_t Interpolate(int32_t value, int32_t TaperPoint::*from, int32_t TaperPoint::*to) {
    const bool negative = value < 0;
    // Widened first, since the lowest int32_t has no positive counterpart.
    const int64_t magnitude = negative ? -static_cast<int64_t>(value) : value;
    if (magnitude > kTaperEnd) {
        return value;
    }
    int64_t result = 0;
    for (std::size_t k = 1; k < sizeof kTaper / sizeof kTaper[0]; ++k) {
        const TaperPoint& a = kTaper[k - 1];
        const TaperPoint& b = kTaper[k];
        if (b.*from >= magnitude) {
            // The first segment that reaches the magnitude is used. Forward, 45 lies between 30
            // and 60 and gives 250 + 15 * 150 / 30 = 325; the inverse takes 325 back to 45.
            result = a.*to + (magnitude - a.*from) * (b.*to - a.*to) / (b.*from - a.*from);
            break;
        }
    }
    return static_cast<int32_t>(negative ? -result : result);
}

int64_t Width(const CtlRange& range) { return static_cast<int64_t>(range.maximum) - range.minimum; }

int32_t Linearise(const CtlRange& range, int32_t value) {
    if (!range.tapered || range.taperSpan == 0) {
        return value;
    }
    // With limits 0 and 100 the span is 466, so 50 maps to 350 and comes out as 350 * 100 / 466 =
    // 75, three quarters along.
    return static_cast<int32_t>(CtlTaper_Map(value) * Width(range) / range.taperSpan + range.taperOffset);
}

int32_t Delinearise(const CtlRange& range, int64_t value) {
    if (!range.tapered || range.taperSpan == 0) {
        return static_cast<int32_t>(value);
    }
    // The width is not zero here: equal limits give a span of 0 in CtlRange_Update, which returns
    // above.
    return CtlTaper_Inverse(static_cast<int32_t>((value - range.taperOffset) * range.taperSpan / Width(range)));
}

}  // namespace

int32_t CtlTaper_Map(int32_t value) { return Interpolate(value, &TaperPoint::in, &TaperPoint::out); }

int32_t CtlTaper_Inverse(int32_t value) { return Interpolate(value, &TaperPoint::out, &TaperPoint::in); }

void CtlRange_Update(CtlRange& range) {
    range.taperSpan = 0;
    range.taperOffset = 0;
    if (range.tapered) {
        const int32_t top = CtlTaper_Map(range.maximum);
        range.taperSpan = top - CtlTaper_Map(range.minimum);
        if (range.taperSpan != 0) {
            // The offset makes the maximum linearise to itself; limits 10 and 100 give a span of
            // 383 and an offset of 100 - 109 = -9.
            range.taperOffset = static_cast<int32_t>(range.maximum - top * Width(range) / range.taperSpan);
        }
    }
    range.position = CtlRange_Clamp(range, range.position);
}

int32_t CtlRange_Clamp(const CtlRange& range, int64_t value) {
    if (value < range.minimum) {
        return range.minimum;
    }
    if (value > range.maximum) {
        return range.maximum;
    }
    return static_cast<int32_t>(value);
}

int32_t CtlRange_ToTravel(const CtlRange& range, int32_t value, int32_t travel) {
    const int64_t width = Width(range);
    if (width == 0) {
        return 0;
    }
    return static_cast<int32_t>((static_cast<int64_t>(Linearise(range, value)) - range.minimum) * travel / width);
}

int32_t CtlRange_FromTravel(const CtlRange& range, int64_t distance, int32_t travel) {
    if (travel < 2) {
        return range.minimum;
    }
    return Delinearise(range, range.minimum + distance * Width(range) / travel);
}

int32_t CtlRange_DoubleClickValue(const CtlRange& range) {
    if (range.minimum < 0 && range.maximum > 0) {
        return 0;
    }
    if (range.minimum < 0 && range.maximum == 0) {
        return range.minimum;
    }
    return static_cast<int32_t>(range.minimum + Width(range) / 2);
}

int32_t CtlRange_DigitValue(const CtlRange& range, int digit) {
    // Digit 9 stops at nine tenths: 0..100 gives 90.
    return static_cast<int32_t>(range.minimum + Width(range) * digit / 10);
}

// Moves of 1, 2 and 3 pixels give 1, 1 and 2; -3 gives -2, and 0 stays 0.
int32_t CtlRange_FineStep(int32_t pixels) { return pixels >= 0 ? (pixels + 1) / 2 : (pixels - 1) / 2; }
