/*
 * Moves summary texts between a RIFF file's INFO list and memory. Both readers find the list, then
 * walk its sub-chunks by counting down the bytes left, while the writer appends a new list at the
 * end of the file. The shared field table links a slot number to a sub-chunk id, so ReadInfoList
 * and WriteInfoList hold a reference to it while they run; ReadInfoField compares ids directly and
 * needs no table.
 */
#include "soundfile/InfoFieldList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Gives 0 for an id that is not exactly four characters, such as one whose string was absent;
// FindSlot and WriteInfoList treat 0 as no field.
FourCC EntryId(const InfoFieldEntry& entry) {
    if (std::strlen(entry.Id) != kInfoFieldIdChars)
        return 0;
    char id[5];
    std::memcpy(id, entry.Id, sizeof id);
    return MakeFourCC(id);
}

// The table slot of a sub-chunk id, or -1.
int FindSlot(const InfoFieldEntry* table, FourCC id) {
    for (uint32_t k = 0; id != 0 && k < kInfoFieldCount; ++k)
        if (EntryId(table[k]) == id)
            return static_cast<int>(k);
    return -1;
}

}  // namespace

int32_t ReadInfoField(ByteFile& file, FourCC id, char* buffer, uint32_t capacity) {
    if (capacity > 0)
        buffer[0] = 0;
    int32_t found = RiffFindList(file, kInfoListType);
    if (found < 0)
        return found;
    int64_t content = found;
    while (content > 8) {
        FourCC fieldId = 0;
        uint32_t size = 0;
        if (RiffReadChunkHeader(file, &fieldId, &size) != kRiffOk)
            return -1;
        if (fieldId == id) {
            // Keeps capacity - 2 below from wrapping around.
            if (capacity < 2)
                return 0;
            // A sub-chunk cut short by the end of the file gives what it
            // holds, terminated, and the read failure.
            const uint32_t n = std::min(size, capacity - 2);
            const int32_t at = file.Tell();
            const int32_t fileSize = file.Size();
            const uint32_t held = at >= 0 && fileSize >= at ? static_cast<uint32_t>(fileSize - at) : 0;
            // With 20 bytes wanted and 6 left in the file, 6 are read and terminated, and the
            // result is -1.
            uint32_t got = std::min(n, held);
            if (!file.Read(buffer, got))
                got = 0;
            buffer[got] = 0;
            // The body normally carries its own terminating zero, so the text length is taken from
            // the buffer and not from got.
            return got < n ? -1 : static_cast<int32_t>(std::strlen(buffer));
        }
        if (RiffSkipBody(file, size) < 0)
            return -1;
        // Eight header bytes plus the padded body: a 5-byte body uses up 14 bytes of the list.
        content -= 8 + static_cast<int64_t>(RiffPadded(size));
    }
    return 0;
}

int32_t ReadInfoList(ByteFile& file, SummaryStrings& strings) {
    InfoFieldTableHold hold;
    if (!hold.Table())
        return -1;
    int32_t found = RiffFindList(file, kInfoListType);
    if (found < 0)
        return found;
    int64_t content = found;
    char text[kInfoTextMaxChars + 1];
    while (content > 8) {
        FourCC fieldId = 0;
        uint32_t size = 0;
        if (RiffReadChunkHeader(file, &fieldId, &size) != kRiffOk)
            return -1;
        const int slot = FindSlot(hold.Table(), fieldId);
        if (slot >= 0 && size > 0) {
            // Leaves room in text for the zero at index n. A 2001-byte body gives 1023 bytes here,
            // and the seek passes the other 979 of its padded 2002.
            const uint32_t n = std::min(size, kInfoTextMaxChars);
            if (!file.Read(text, n))
                return -1;
            text[n] = 0;
            // The text ends at its first zero; the rest of a long body and
            // the pad byte are passed over.
            if (strings.Set(static_cast<uint32_t>(slot), text) != 0 || !RiffSeekForward(file, RiffPadded(size) - n))
                return -1;
        } else if (RiffSkipBody(file, size) < 0) {
            // Fields stored before a failure stay in strings.
            return -1;
        }
        content -= 8 + static_cast<int64_t>(RiffPadded(size));
    }
    return 0;
}

int32_t WriteInfoList(ByteFile& file, const SummaryStrings& strings) {
    InfoFieldTableHold hold;
    if (!hold.Table())
        return -1;
    const InfoFieldEntry* table = hold.Table();
    // A slot is written only when it is enabled, has a usable id and holds a text. Both loops
    // share this test, so a list is begun only if at least one sub-chunk will follow.
    auto written = [&](uint32_t k) { return table[k].Enabled && EntryId(table[k]) != 0 && strings.Get(k); };
    bool any = false;
    for (uint32_t k = 0; k < kInfoFieldDispSlot; ++k)
        any = any || written(k);
    if (!any)
        return 0;

    RiffChunkMark list;
    if (file.Seek(0, SeekOrigin::End) < 0 || RiffBeginChunk(file, kListId, &list, kRiffInfoWriteFailed) != kRiffOk)
        return -1;
    if (!RiffWrite32(file, kInfoListType))
        return -1;
    static const uint8_t pad = 0;
    for (uint32_t k = 0; k < kInfoFieldDispSlot; ++k) {
        if (!written(k))
            continue;
        const char* text = strings.Get(k);
        // The size counts the terminating zero but not the pad byte: "Oslo" gives 5, and 6 bytes
        // follow the header.
        const uint32_t size = static_cast<uint32_t>(std::strlen(text)) + 1;
        if (RiffWriteChunkHeader(file, EntryId(table[k]), size, kRiffInfoWriteFailed) != kRiffOk ||
            !file.Write(text, size) || ((size & 1) && !file.Write(&pad, 1)))
            return -1;
    }
    return RiffEndChunk(file, list, kRiffInfoWriteFailed) == kRiffOk ? 0 : -1;
}
