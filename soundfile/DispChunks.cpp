#include "soundfile/DispChunks.h"

#include <cstdint>
#include <memory>

#include "soundfile/BufferAllocation.h"
#include "soundfile/RiffChunks.h"

namespace {

// Next: go on with the walk; Stop: end it, keeping the table; Failed: end it
// with the table emptied.
enum class DispRead { Next, Stop, Failed };

// Reads the body of a DISP chunk of `size` bytes (the header just read) into
// the table, or skips it when its format is not in the table. The data size is
// checked against the bytes the file holds before anything is allocated.
DispRead ReadDispBody(ByteFile& file, uint32_t size, DispTable& table) {
    // Too small to hold its format: passed over.
    if (size < 4)
        return RiffSkipBody(file, size) < 0 ? DispRead::Stop : DispRead::Next;
    uint32_t format = 0;
    if (!RiffRead32(file, &format))
        return DispRead::Failed;
    const uint32_t bytes = size - 4;
    if (table.Find(format) < 0)
        return RiffSkipBody(file, bytes) < 0 ? DispRead::Stop : DispRead::Next;
    const int32_t at = file.Tell();
    const int32_t end = file.Size();
    if (at < 0 || end < at || bytes > static_cast<uint32_t>(end - at))
        return DispRead::Failed;
    auto data = AllocateBuffer<uint8_t>(bytes);
    // The data have the parity of the whole body, so their pad byte is the body's.
    if (!data || RiffReadBody(file, data.get(), bytes) != kRiffOk)
        return DispRead::Failed;
    return table.Set(format, bytes, data.get()) == 0 ? DispRead::Next : DispRead::Failed;
}

}  // namespace

int32_t ReadDispChunks(ByteFile& file, DispTable& table) {
    int32_t remaining = 0;
    FourCC formType = 0;
    if (file.Seek(0, SeekOrigin::Begin) != 0)
        return kRiffNoRiffId;
    const int32_t header = RiffReadFormHeader(file, &remaining, &formType);
    if (header != kRiffOk)
        return header;
    const int32_t start = file.Tell();
    int64_t budget = remaining;
    while (budget > 7) {
        FourCC id = 0;
        uint32_t size = 0;
        if (RiffReadChunkHeader(file, &id, &size) != kRiffOk)
            break;
        if (id == kDispId) {
            const DispRead read = ReadDispBody(file, size, table);
            if (read == DispRead::Failed)
                table.Clear();
            if (read != DispRead::Next)
                break;
        } else if (RiffSkipBody(file, size) < 0) {
            break;
        }
        budget -= 8 + static_cast<int64_t>(RiffPadded(size));
    }
    file.Seek(start, SeekOrigin::Begin);
    return kRiffOk;
}

int32_t WriteDispChunks(ByteFile& file, const DispTable& table) {
    if (file.Seek(0, SeekOrigin::End) < 0)
        return kRiffWriteFailed;
    static const uint8_t pad = 0;
    for (uint32_t i = 0; i < DispTable::kEntryCount; ++i) {
        const DispEntry& e = table.Entry(i);
        if (!e.Data || e.Size == 0)
            continue;
        const uint32_t s = e.Size;
        const uint32_t pads = s & 1;
        if (s > INT32_MAX - 13 || RiffWriteChunkHeader(file, kDispId, s + 4) != kRiffOk ||
            !RiffWrite32(file, e.Format) || !file.Write(e.Data.get(), s) || (pads && !file.Write(&pad, 1)) ||
            RiffAddToFormSize(file, static_cast<int32_t>(12 + s + pads)) != kRiffOk)
            return kRiffWriteFailed;
    }
    return kRiffOk;
}
