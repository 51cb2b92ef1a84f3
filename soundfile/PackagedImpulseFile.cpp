#include "soundfile/PackagedImpulseFile.h"

#include "soundfile/ByteFile.h"

void PackagedImpulseFile::Place(const std::string& moduleFolder)
{
    Release();
    folder_ = moduleFolder;
    path_ = CreateUniqueFileIn(moduleFolder);
    if (path_.empty()) {
        // A plug-in folder users may not write to: keep packaged impulses
        // working from the temporary folder instead.
        path_ = CreateUniqueFileIn(UserTempFolder());
    }
}

void PackagedImpulseFile::Release()
{
    if (!path_.empty()) {
        ByteFile::Remove(path_.c_str());
        path_.clear();
    }
}

const std::string& PackagedImpulseFile::Ensure()
{
    if (path_.empty() && !folder_.empty()) {
        Place(folder_);
    }
    return path_;
}

std::string PackagedImpulseFile::NewSibling() const
{
    std::string path = CreateUniqueFileIn(folder_);
    return path.empty() ? CreateUniqueFileIn(UserTempFolder()) : path;
}

void PackagedImpulseFile::Adopt(const std::string& path)
{
    Release();
    path_ = path;
}
