/*
 * Resolves a seek from any origin to an absolute offset, checked before the platform's move.
 */
#include "soundfile/ByteFile.h"

int32_t ByteFile::Seek(int32_t offset, SeekOrigin origin) {
    if (!IsOpen())
        return -1;
    int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = Tell();
    else if (origin == SeekOrigin::End)
        base = Size();
    if (base < 0)
        return -1;
    // The 64-bit sum cannot overflow, so the range check sees the true target.
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX || !MoveTo(static_cast<int32_t>(target)))
        return -1;
    return static_cast<int32_t>(target);
}
