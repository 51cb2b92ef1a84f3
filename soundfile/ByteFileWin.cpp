/*
 * Implements ByteFile on a Win32 file handle, kept as an integer in handle_. Open closes whatever
 * was held and stores the new handle only once it proves to be a disk file, so a failure leaves
 * the object closed. Transfers advance the handle's file pointer, which MoveTo sets and Tell
 * reads. Positions and sizes above INT32_MAX are reported as -1.
 */
#include "soundfile/ByteFile.h"

#include <windows.h>

namespace {

// kNoHandle (-1) is INVALID_HANDLE_VALUE, what CreateFileA gives on failure.
HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

bool ByteFile::Open(const char* path, ByteFileMode mode) {
    Close();
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    switch (mode) {
    case ByteFileMode::Read:
        // A caching hint for front-to-back access; MoveTo still works.
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
        break;
    case ByteFileMode::ReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    case ByteFileMode::Create:
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
        break;
    }
    // Shared for deletion as well: a packaged impulse is held by its owner
    // with delete-on-close, and only opens that allow deletion may join it.
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Only files on disk are sound files: never a pipe, a console or a device.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

void ByteFile::Close() {
    if (handle_ != kNoHandle) {
        CloseHandle(Handle(handle_));
        handle_ = kNoHandle;
    }
}

bool ByteFile::Read(void* buffer, uint32_t bytes) {
    DWORD got = 0;
    // At end of file ReadFile succeeds with a smaller count, so the count is compared: 100 bytes
    // wanted with 60 left gives false, though the pointer has moved by 60.
    return IsOpen() && ReadFile(Handle(handle_), buffer, bytes, &got, nullptr) && got == bytes;
}

bool ByteFile::Write(const void* buffer, uint32_t bytes) {
    DWORD put = 0;
    return IsOpen() && WriteFile(Handle(handle_), buffer, bytes, &put, nullptr) && put == bytes;
}

bool ByteFile::MoveTo(int32_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN) != 0;
}

int32_t ByteFile::Tell() const {
    LARGE_INTEGER zero{}, at{};
    // Moving by zero from the current position changes nothing and yields that position in at.
    if (!IsOpen() || !SetFilePointerEx(Handle(handle_), zero, &at, FILE_CURRENT))
        return -1;
    return at.QuadPart > INT32_MAX ? -1 : static_cast<int32_t>(at.QuadPart);
}

int32_t ByteFile::Size() const {
    LARGE_INTEGER size{};
    if (!IsOpen() || !GetFileSizeEx(Handle(handle_), &size))
        return -1;
    return size.QuadPart > INT32_MAX ? -1 : static_cast<int32_t>(size.QuadPart);
}

bool ByteFile::Remove(const char* path) { return DeleteFileA(path) != 0; }

bool ByteFile::Replace(const char* from, const char* path) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails; write-through delays the
    // return until the move has reached the disk.
    return MoveFileExA(from, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
