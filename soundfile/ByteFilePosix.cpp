/*
 * Implements ByteFile on a POSIX descriptor held in handle_, where kNoHandle means closed. Open
 * drops any earlier descriptor first and stores the new one only after its checks pass, so a
 * failed Open leaves the object closed. Read and Write advance the descriptor's offset, which
 * MoveTo sets and Tell reports. Positions and sizes above INT32_MAX come back as -1.
 */
#include "soundfile/ByteFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

bool ByteFile::Open(const char* path, ByteFileMode mode) {
    Close();
    int flags = O_RDONLY;
    switch (mode) {
    case ByteFileMode::Read:
        flags = O_RDONLY;
        break;
    case ByteFileMode::ReadWrite:
        flags = O_RDWR;
        break;
    case ByteFileMode::Create:
        flags = O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    // Without O_NONBLOCK opening a FIFO waits for its other end for ever;
    // only regular files are sound files.
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info;
    const int status = ::fcntl(fd, F_GETFL);
    // The descriptor is examined rather than the path, so the answer concerns the very file that
    // was opened. O_NONBLOCK is then cleared and the other status flags kept, as it was wanted
    // only for the open itself.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

void ByteFile::Close() {
    if (handle_ != kNoHandle) {
        ::close(Descriptor(handle_));
        handle_ = kNoHandle;
    }
}

bool ByteFile::Read(void* buffer, uint32_t bytes) {
    if (!IsOpen())
        return false;
    auto* at = static_cast<uint8_t*>(buffer);
    // One call may deliver less than asked: if 60 of 100 bytes arrive, at moves on by 60 and 40
    // remain. End of file before the last byte gives false, with the bytes already read left in
    // buffer.
    while (bytes > 0) {
        ssize_t got = ::read(Descriptor(handle_), at, bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        bytes -= static_cast<uint32_t>(got);
    }
    return true;
}

bool ByteFile::Write(const void* buffer, uint32_t bytes) {
    if (!IsOpen())
        return false;
    const auto* at = static_cast<const uint8_t*>(buffer);
    while (bytes > 0) {
        ssize_t put = ::write(Descriptor(handle_), at, bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        bytes -= static_cast<uint32_t>(put);
    }
    return true;
}

bool ByteFile::MoveTo(int32_t offset) {
    return ::lseek(Descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

int32_t ByteFile::Tell() const {
    if (!IsOpen())
        return -1;
    off_t at = ::lseek(Descriptor(handle_), 0, SEEK_CUR);
    return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

int32_t ByteFile::Size() const {
    struct stat info;
    if (!IsOpen() || ::fstat(Descriptor(handle_), &info) != 0)
        return -1;
    return info.st_size > INT32_MAX ? -1 : static_cast<int32_t>(info.st_size);
}

bool ByteFile::Remove(const char* path) { return ::unlink(path) == 0; }

// An existing file at path is replaced in one step; a move to another file system fails.
bool ByteFile::Replace(const char* from, const char* path) { return ::rename(from, path) == 0; }
