/*
 * Works on RIFF chunks straight through the file position, so a call carries on from where the
 * last one stopped. The searches read a header, compare its id and let RiffSkipBody step over a
 * body that does not match, which leaves the position at the body they were asked for. On the
 * writing side RiffBeginChunk and RiffEndChunk bracket a body of unknown length, with the chunk
 * mark as their shared state, and the finished chunk is then added to the RIFF size through
 * RiffAddToFormSize.
 */
#include "soundfile/RiffChunks.h"

#include <algorithm>

#include "soundfile/LittleEndian.h"

void RiffParseChunkHeader(const uint8_t* header, FourCC* id, uint32_t* size) {
    *id = Load32(header);
    *size = Load32(header + 4);
}

int32_t RiffReadChunkHeader(ByteFile& file, FourCC* id, uint32_t* size) {
    uint8_t header[8];
    if (!file.Read(header, 8))
        return kRiffReadFailed;
    RiffParseChunkHeader(header, id, size);
    // The id and size are already stored when the size is refused, which lets RiffReadFormHeader
    // check the id and accept an oversized RIFF.
    return *size & 0x80000000u ? kRiffBadSize : kRiffOk;
}

int32_t RiffReadFormHeader(ByteFile& file, int32_t* remaining, FourCC* formType) {
    FourCC id = 0;
    uint32_t size = 0;
    int32_t result = RiffReadChunkHeader(file, &id, &size);
    if (result == kRiffReadFailed || id != kRiffId)
        return kRiffNoRiffId;
    if (!RiffRead32(file, formType))
        return kRiffReadFailed;
    // Recorders that stream write 0xFFFFFFFF (or any size they could not
    // know yet): a size at or beyond 2^31 or beyond the end of the file
    // means the chunks run to the end of the file.
    const int32_t at = file.Tell();
    const int32_t fileSize = file.Size();
    const int64_t held = at >= 0 && fileSize >= at ? int64_t{fileSize} - at : -1;
    // With the header at the start of a 1000-byte file, held is 988: a size of 992 is taken as
    // stated, while 1000 would need 996 bytes and is cut to 988. A size below 4 passes this test
    // and gives a negative count, which RiffFindChunk treats as a spent budget.
    if (result != kRiffOk || int64_t{size} - 4 > held) {
        if (held < 0)
            return result != kRiffOk ? result : kRiffReadFailed;
        *remaining = static_cast<int32_t>(held);
        return kRiffOk;
    }
    *remaining = static_cast<int32_t>(size) - 4;
    return kRiffOk;
}

int32_t RiffFindChunk(ByteFile& file, FourCC id, uint32_t* size, int32_t* remaining) {
    // The budget is kept wide: a body skipped in full may run past it.
    int64_t budget = remaining ? *remaining : 0;
    // The budget can end below zero: 20 bytes left, less an 8-byte header and a skipped body of
    // 100, gives -88. The clamp keeps such a value within int32.
    auto storeBudget = [&] {
        if (remaining)
            *remaining = static_cast<int32_t>(std::max<int64_t>(budget, INT32_MIN));
    };
    for (;;) {
        if (remaining && budget < 8) {
            storeBudget();
            return kRiffNotFound;
        }
        FourCC found = 0;
        uint32_t foundSize = 0;
        int32_t result = RiffReadChunkHeader(file, &found, &foundSize);
        // A failed header read returns without storing the budget, so the caller's count stays as
        // it was before the call.
        if (result != kRiffOk)
            return result;
        budget -= 8;
        if (found == id) {
            *size = foundSize;
            storeBudget();
            return kRiffOk;
        }
        int32_t skipped = RiffSkipBody(file, foundSize);
        if (skipped < 0)
            return skipped;
        budget -= skipped;
    }
}

int32_t RiffSeekChunk(ByteFile& file, FourCC id, uint32_t* size) {
    for (;;) {
        FourCC found = 0;
        uint32_t foundSize = 0;
        int32_t result = RiffReadChunkHeader(file, &found, &foundSize);
        if (result == kRiffReadFailed)
            return kRiffEndOfFile;
        if (result != kRiffOk)
            return result;
        if (found == id) {
            *size = foundSize;
            return kRiffOk;
        }
        if (RiffSkipBody(file, foundSize) < 0)
            return kRiffEndOfFile;
    }
}

int32_t RiffFindList(ByteFile& file, FourCC listType) {
    int32_t remaining = 0;
    FourCC formType = 0;
    // The RIFF size only has to be readable here; the walk below is not bounded by it and runs
    // until a header or a skip fails.
    if (file.Seek(0, SeekOrigin::Begin) != 0 || RiffReadFormHeader(file, &remaining, &formType) != kRiffOk)
        return kRiffNotRiff;
    for (;;) {
        uint32_t size = 0;
        if (RiffSeekChunk(file, kListId, &size) != kRiffOk)
            return kRiffNoList;
        // A LIST too small to hold its list type is passed over whole.
        if (size < 4) {
            if (RiffSkipBody(file, size) < 0)
                return kRiffNoList;
            continue;
        }
        FourCC type = 0;
        if (!RiffRead32(file, &type))
            return kRiffNotRiff;
        if (type == listType)
            return static_cast<int32_t>(size - 4);
        // The list type has already been read, so its 4 bytes come off the padded size: a LIST of
        // 27 bytes is padded to 28 and leaves 24 to skip.
        if (!RiffSeekForward(file, RiffPadded(size) - 4))
            return kRiffNoList;
    }
}

bool RiffSeekForward(ByteFile& file, uint32_t bytes) {
    const int32_t at = file.Tell();
    // The sum is made in 64 bits, since a position plus an unsigned 32-bit count can exceed what
    // Seek takes.
    const int64_t target = static_cast<int64_t>(at) + bytes;
    return at >= 0 && target <= INT32_MAX && file.Seek(static_cast<int32_t>(target), SeekOrigin::Begin) >= 0;
}

int32_t RiffSkipBody(ByteFile& file, uint32_t size) {
    uint32_t padded = RiffPadded(size);
    // A size of 0x7FFFFFFF is padded to 0x80000000, which the signed return value could not hold.
    if (padded > INT32_MAX || !RiffSeekForward(file, padded))
        return kRiffReadFailed;
    return static_cast<int32_t>(padded);
}

int32_t RiffReadBody(ByteFile& file, void* buffer, uint32_t size) {
    if (!file.Read(buffer, size))
        return kRiffReadFailed;
    if ((size & 1) && file.Seek(1, SeekOrigin::Current) < 0)
        return kRiffReadFailed;
    return kRiffOk;
}

int32_t RiffWriteFormHeader(ByteFile& file, FourCC formType, uint32_t size) {
    uint8_t header[12];
    Store32(header, kRiffId);
    Store32(header + 4, size);
    Store32(header + 8, formType);
    return file.Write(header, 12) ? kRiffOk : kRiffWriteFailed;
}

int32_t RiffWriteChunkHeader(ByteFile& file, FourCC id, uint32_t size, int32_t writeFailed) {
    uint8_t header[8];
    Store32(header, id);
    Store32(header + 4, size);
    return file.Write(header, 8) ? kRiffOk : writeFailed;
}

int32_t RiffAddToFormSize(ByteFile& file, int32_t delta) {
    int32_t position = file.Tell();
    uint32_t size = 0;
    // Reading the size moves the position to 8, hence the second seek before the write. The
    // addition is unsigned, so a negative delta wraps to the right result: -8 becomes 0xFFFFFFF8
    // and takes 8 off.
    bool ok = position >= 0 && file.Seek(4, SeekOrigin::Begin) == 4 && RiffRead32(file, &size) &&
              file.Seek(4, SeekOrigin::Begin) == 4 && RiffWrite32(file, size + static_cast<uint32_t>(delta));
    if (position >= 0)
        file.Seek(position, SeekOrigin::Begin);
    return ok ? kRiffOk : kRiffWriteFailed;
}

int32_t RiffBeginChunk(ByteFile& file, FourCC id, RiffChunkMark* mark, int32_t writeFailed) {
    int32_t start = file.Tell();
    if (start < 0 || RiffWriteChunkHeader(file, id, 0, writeFailed) != kRiffOk)
        return writeFailed;
    mark->SizeOffset = start + 4;
    return kRiffOk;
}

int32_t RiffEndChunk(ByteFile& file, const RiffChunkMark& mark, int32_t writeFailed) {
    int32_t end = file.Tell();
    // An unset mark holds -1 and is refused. The second test catches a failed Tell as well as a
    // position before the start of the body.
    if (mark.SizeOffset < 0 || end < mark.SizeOffset + 4)
        return writeFailed;
    // The stored size leaves out the pad byte. With the size field at 40 and the body ending at
    // 51, the size is 51 - 44 = 7, a pad byte moves the end to 52, and the RIFF size grows by 8 +
    // 8 = 16.
    uint32_t size = static_cast<uint32_t>(end - (mark.SizeOffset + 4));
    static const uint8_t pad = 0;
    if ((size & 1) && !file.Write(&pad, 1))
        return writeFailed;
    int32_t after = file.Tell();
    if (after < 0 || file.Seek(mark.SizeOffset, SeekOrigin::Begin) != mark.SizeOffset || !RiffWrite32(file, size) ||
        file.Seek(after, SeekOrigin::Begin) != after)
        return writeFailed;
    return RiffAddToFormSize(file, static_cast<int32_t>(8 + RiffPadded(size))) == kRiffOk ? kRiffOk : writeFailed;
}

bool RiffRead32(ByteFile& file, uint32_t* value) {
    uint8_t bytes[4];
    if (!file.Read(bytes, 4))
        return false;
    *value = Load32(bytes);
    return true;
}

bool RiffWrite32(ByteFile& file, uint32_t value) {
    uint8_t bytes[4];
    Store32(bytes, value);
    return file.Write(bytes, 4);
}
