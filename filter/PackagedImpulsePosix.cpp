/*
 * Creates uniquely named temporary files and picks the temporary folder: TMPDIR, or /tmp when that
 * is unset or empty.
 */
#include "filter/PackagedImpulse.h"

#include <cstdlib>
#include <unistd.h>

std::string CreateUniqueFileIn(const std::string& folder) {
    if (folder.empty()) {
        return std::string();
    }
    std::string path = folder;
    if (path.back() != '/') {
        path += '/';
    }
    path += "~WVXXXXXX.TMP";
    // mkstemps fills in the six X's in place; 4 is the length of the ".TMP" suffix.
    const int descriptor = mkstemps(path.data(), 4);
    if (descriptor < 0) {
        return std::string();
    }
    close(descriptor);
    return path;
}

std::string UserTempFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}
