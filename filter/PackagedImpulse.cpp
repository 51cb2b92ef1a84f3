#include "filter/PackagedImpulse.h"

#include "filter/ConvoControl.h"
#include "soundfile/ByteFile.h"
#include "soundfile/ImpulseFile.h"

#include <cstring>

void PackagedImpulseFile::Place(const std::string& moduleFolder) {
    Release();
    folder_ = moduleFolder;
    path_ = CreateUniqueFileIn(moduleFolder);
    if (path_.empty()) {
        // A plug-in folder users may not write to: keep packaged impulses
        // working from the temporary folder instead.
        path_ = CreateUniqueFileIn(UserTempFolder());
    }
}

void PackagedImpulseFile::Release() {
    if (!path_.empty()) {
        ByteFile::Remove(path_.c_str());
        path_.clear();
    }
}

const std::string& PackagedImpulseFile::Ensure() {
    if (path_.empty() && !folder_.empty()) {
        Place(folder_);
    }
    return path_;
}

std::string PackagedImpulseFile::NewSibling() const {
    std::string path = CreateUniqueFileIn(folder_);
    return path.empty() ? CreateUniqueFileIn(UserTempFolder()) : path;
}

void PackagedImpulseFile::Adopt(const std::string& path) {
    Release();
    path_ = path;
}

int PackageRecordImpulse(ConvoControl& control, PackagedImpulseFile& packaged) {
    char source[ConvoPathBytes] = {};
    {
        ConvoParamsHold hold(control);
        const ConvoParams& record = hold.Params();
        if (record.ImpulsePackaged != 0) {
            return 0;
        }
        if (record.ImpulseFile[0] == '\0') {
            return -2;
        }
        std::memcpy(source, record.ImpulseFile, ConvoPathBytes - 1);
    }
    std::string converted;
    {
        ConvoParamsHold hold(control);
        converted = packaged.NewSibling();
    }
    if (converted.empty()) {
        return -1;
    }
    const int result = PackageImpulse(source, converted.c_str());
    if (result != 0) {
        // A source that never opened leaves the new file as it was made.
        ByteFile::Remove(converted.c_str());
        return result;
    }
    ConvoParamsHold hold(control);
    const ConvoParams& record = hold.Params();
    if (record.ImpulsePackaged != 0 || std::strncmp(record.ImpulseFile, source, ConvoPathBytes) != 0) {
        ByteFile::Remove(converted.c_str());
        return -1;
    }
    packaged.Adopt(converted);
    control.SetImpulseFile(PackagedImpulseName);
    control.SetImpulsePackaged(1);
    return 0;
}
