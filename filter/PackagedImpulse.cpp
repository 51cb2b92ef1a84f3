#include "filter/PackagedImpulse.h"

#include "params/ConvoControl.h"
#include "soundfile/ByteFile.h"
#include "soundfile/ImpulseFile.h"

#include <cstring>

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
