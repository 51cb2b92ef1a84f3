// The percentage a progress dialog shows for a reported value.
#pragma once

// (value - minimum) / (maximum - minimum) * 100 + 0.5, truncated; 100 for an
// empty range (minimum equal to maximum).
int ProgressPercent(int minimum, int maximum, int value);
