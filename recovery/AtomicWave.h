// Writing a 16-bit WAVE file so that the path only ever holds a complete
// file: the samples go to a file beside it, which then replaces the path.
#pragma once

#include <cstdint>
#include <string>

// As WaveWrite16; 0, or -1 with nothing left behind and an earlier file kept.
// The folder part of path when that folder does not exist, else "" (also
// for a bare file name, which goes to the current folder).
std::string MissingFolder(const char* path);

int32_t WriteWaveAtomically(const char* path, const float* left, const float* right, uint32_t frames,
                            uint32_t sampleRate, uint32_t channels);
