#include "soundfile/PackagedImpulseFile.h"

namespace {

// A plug-in folder users may not write to: packaged impulses work from the
// temporary folder instead.
UniqueTempFile CreateIn(const std::string& folder) {
    UniqueTempFile file;
    if (!file.Create(folder)) {
        file.Create(UserTempFolder());
    }
    return file;
}

}  // namespace

void PackagedImpulseFile::Place(const std::string& moduleFolder) {
    file_.Remove();
    folder_ = moduleFolder;
    file_ = CreateIn(moduleFolder);
}

const std::string& PackagedImpulseFile::Ensure() {
    if (file_.Path().empty() && !folder_.empty()) {
        Place(folder_);
    }
    return file_.Path();
}

UniqueTempFile PackagedImpulseFile::NewSibling() const { return CreateIn(folder_); }
