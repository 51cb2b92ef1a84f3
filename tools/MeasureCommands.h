// The render tool's measurement commands: writing the test tone to play in a
// room, and recovering the room's impulse from a recording of it.
//   <program> --test-tone OUT.wav [--rate 8000..192000] [--length S] [--channels 1|2]
//   <program> --recover RECORDED.wav --test-tone-file TONE.wav [--mode auto|exact|none]
//             [--remove-low-freqs] [--answer yes|no|cancel] OUT.wav
#pragma once

#include <string>

// True when the command line asks for one of the measurement commands.
bool IsMeasureCommand(int argc, const char* const* argv);
// True when it holds -h or --help.
bool AsksForHelp(int argc, const char* const* argv);

// Runs it: the recovery's messages and the progress line on stderr, what was
// written on stdout. Exit status 0 written, 1 failed or cancelled (nothing
// written), 2 bad command line.
int MeasureToolMain(int argc, const char* const* argv, const char* program);

std::string MeasureUsage(const char* program);
