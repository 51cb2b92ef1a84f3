// A file opened by handle with 32-bit offsets: the only file access the sound
// file code uses. Every transfer is all or nothing: a read or write that moves
// fewer bytes than asked is a failure. The file is closed by the destructor.
#pragma once

#include <cstdint>

// Every mode shares the file for reading and for deletion (see UniqueTempFile).
enum class ByteFileMode {
    Read,       // existing file, read-only, sequential-scan hint
    ReadWrite,  // existing file, read and write
    Create,     // created or truncated, read and write, sequential-scan hint
};

enum class SeekOrigin { Begin, Current, End };

class ByteFile {
public:
    ByteFile() = default;
    ~ByteFile() { Close(); }
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    ByteFile(ByteFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
    ByteFile& operator=(ByteFile&& other) noexcept;

    // Closes any file this object holds, then opens path (ANSI).
    bool Open(const char* path, ByteFileMode mode);
    bool IsOpen() const { return handle_ != kNoHandle; }
    void Close();

    bool Read(void* buffer, uint32_t bytes);
    bool Write(const void* buffer, uint32_t bytes);

    // Moves to origin + offset and returns the new offset; -1 (position
    // unchanged) when the target lies before the start or beyond 2^31 - 1.
    int32_t Seek(int32_t offset, SeekOrigin origin);
    int32_t Tell() const;
    // Bytes in the file, or -1 when it cannot be told or exceeds 2^31 - 1.
    int32_t Size() const;

    static bool Remove(const char* path);
    // Moves a complete file over path in one step, replacing any file there.
    static bool Replace(const char* from, const char* path);

private:
    // The platform's absolute move; the offset is already checked.
    bool MoveTo(int32_t offset);

    static constexpr intptr_t kNoHandle = -1;
    intptr_t handle_ = kNoHandle;  // a HANDLE on Windows, a descriptor natively
};

inline ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}
