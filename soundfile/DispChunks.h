// The summary's top-level "DISP" chunks: a 32-bit clipboard format followed
// by the display text (format 1) or a packed DIB (format 8).
#pragma once

#include <cstdint>

#include "soundfile/ByteFile.h"
#include "soundfile/DispTable.h"

// Reads the file's DISP chunks of the table's formats into table; a later
// chunk of a format replaces an earlier one, other formats are skipped. A
// failure inside a DISP chunk leaves the table empty. Returns 0 with the
// position just after the form type, or the form header's code (-7 not RIFF,
// -5 short form type, -8 a RIFF size of 2^31 or more).
int32_t ReadDispChunks(ByteFile& file, DispTable& table);

// Appends one DISP chunk per non-empty entry to the end of the file and counts
// each into the RIFF size once it is complete. 0, or -4 when a write fails.
int32_t WriteDispChunks(ByteFile& file, const DispTable& table);
