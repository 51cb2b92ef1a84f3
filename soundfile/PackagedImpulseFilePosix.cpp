/*
 * Creates and deletes the temporary impulse file through POSIX calls and finds the folders it may
 * live in. Only the path is kept, so the file lasts until Remove unlinks it.
 */
#include "soundfile/PackagedImpulseFile.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

bool UniqueTempFile::Create(const std::string& folder) {
    Remove();
    if (folder.empty()) {
        return false;
    }
    std::string path = folder;
    if (path.back() != '/') {
        path += '/';
    }
    path += "~WVXXXXXX.TMP";
    // The 4 is the length of ".TMP"; mkstemps replaces the six X characters before it in place, so
    // path then holds the real name.
    const int descriptor = mkstemps(path.data(), 4);
    if (descriptor < 0) {
        return false;
    }
    close(descriptor);
    path_ = std::move(path);
    return true;
}

void UniqueTempFile::Remove() {
    if (!path_.empty()) {
        unlink(path_.c_str());
        path_.clear();
    }
}

std::string UserTempFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

std::string OwnModuleFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A result that fills the buffer may have been cut, so it is refused.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) {
        return std::string();
    }
    // readlink adds no terminating zero, so the length is passed explicitly.
    const std::string full(path, static_cast<size_t>(length));
    const size_t cut = full.rfind('/');
    return cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
}
