// The summary's LIST "INFO" chunk: one sub-chunk per text field, its id the
// field id, its body the text with a terminating zero.
#pragma once

#include <cstdint>

#include "soundfile/ByteFile.h"
#include "soundfile/RiffChunks.h"
#include "soundfile/SummaryStrings.h"

// Longest text kept in a SummaryStrings slot; longer fields are cut.
constexpr uint32_t kInfoTextMaxChars = 1023;

// Reads the field `id` (e.g. "INAM") into buffer, cut to capacity - 2
// characters. Returns the length of the text stored (0 when the field is
// absent), -2 when the file has no INFO list, -1 when it is not a RIFF file or
// a read fails. The buffer always ends up terminated (when capacity > 0).
int32_t ReadInfoField(ByteFile& file, FourCC id, char* buffer, uint32_t capacity);

// Reads every field of the summary field table into strings. 0, or the list
// search's code (-1, -2), or -1 on a short read.
int32_t ReadInfoList(ByteFile& file, SummaryStrings& strings);

// Appends an INFO list of the texts in slots 0..22 to the end of the file and
// counts it into the RIFF size; nothing when no slot holds a text. 0, or -1
// when a write fails (the RIFF size then still counts only complete chunks).
int32_t WriteInfoList(ByteFile& file, const SummaryStrings& strings);
