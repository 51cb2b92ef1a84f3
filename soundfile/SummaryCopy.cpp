/*
 * Reads the source's summary into memory and appends it to the destination, the INFO list first
 * and the DISP chunks after it.
 */
#include "soundfile/SummaryCopy.h"

#include <cstring>

#include "soundfile/DispChunks.h"
#include "soundfile/DispTable.h"
#include "soundfile/InfoFieldList.h"
#include "soundfile/RiffChunks.h"
#include "soundfile/SummaryStrings.h"

int32_t CopySummary(ByteFile& destination, ByteFile& source) {
    InfoFieldTableHold hold;
    if (!hold.Table())
        return -1;
    SummaryStrings strings;
    DispTable disp;
    const int32_t info = ReadInfoList(source, strings);
    if (info != 0)
        return info;
    // A failed write is only noted, so the DISP chunks are still attempted.
    const bool infoWritten = WriteInfoList(destination, strings) == 0;

    const int32_t result = ReadDispChunks(source, disp);
    // The length counts the closing zero, so "abc" is passed as 4.
    const char* text = strings.Get(kInfoFieldDispSlot);
    if (disp.Set(kDispFormatText, text ? static_cast<uint32_t>(std::strlen(text)) + 1 : 0, text) != 0)
        return -1;
    const bool dispWritten = WriteDispChunks(destination, disp) == 0;
    if (!infoWritten || !dispWritten)
        return kRiffInfoWriteFailed;
    return result;
}
