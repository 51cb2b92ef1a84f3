#include "filter/PackagedImpulse.h"

#include "filter/ConvoControl.h"
#include "soundfile/ByteFile.h"
#include "soundfile/ImpulseFile.h"

void PackagedImpulseFile::Place(const std::string& moduleFolder) {
    Release();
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

int PackageRecordImpulse(ConvoControl& control, const std::string& packagedFile) {
    ConvoParamsHold hold(control);
    const ConvoParams& record = hold.Params();
    if (record.ImpulsePackaged != 0) {
        return 0;
    }
    if (record.ImpulseFile[0] == '\0') {
        return -2;
    }
    if (packagedFile.empty()) {
        return -1;
    }
    const int result = PackageImpulse(record.ImpulseFile, packagedFile.c_str());
    if (result != 0) {
        // PackageImpulse removed the file: take its name back at once.
        ByteFile placeholder;
        placeholder.Open(packagedFile.c_str(), ByteFileMode::Create);
        return result;
    }
    control.SetImpulseFile(PackagedImpulseName);
    control.SetImpulsePackaged(1);
    return 0;
}
