/*
 * Rounds a value's share of its range to whole percent, in double against int overflow.
 */
#include "choosers/ProgressPercent.h"

int ProgressPercent(int minimum, int maximum, int value) {
    if (minimum == maximum) {
        return 100;
    }
    const double share = (static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum);
    return static_cast<int>(share * 100.0 + 0.5);
}
