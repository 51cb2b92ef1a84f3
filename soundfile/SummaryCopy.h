// Carries a file's summary over to another RIFF file.
#pragma once

#include <cstdint>

#include "soundfile/ByteFile.h"

// Appends the source's INFO list and DISP chunks to the destination. The
// source's display text travels only through an INFO sub-chunk "DISP"; its
// picture through its DISP chunk of format 8. Returns the result of reading
// the source's DISP chunks (0 on success), the nonzero result of reading its
// INFO list (-2 when it has none; nothing is written then), -1 when memory is
// short, or -17 when writing to the destination fails.
int32_t CopySummary(ByteFile& destination, ByteFile& source);
