/*
 * Moves a record's impulse into a packaged file in three steps: copy the path under the lock,
 * convert without it, then take it again to commit. The converted file is owned locally until the
 * commit adopts it, so an early return leaves the record and the current packaged file as they
 * were.
 */
#include "filter/PackagedImpulse.h"

#include "params/ConvoControl.h"
#include "soundfile/ImpulseFile.h"

#include <cstring>
#include <utility>

int PackageRecordImpulse(ConvoControl& control, PackagedImpulseFile& packaged) {
    char source[kConvoPathBytes] = {};
    {
        ConvoParamsHold hold(control);
        const ConvoParams& record = hold.Params();
        if (record.ImpulsePackaged != 0) {
            return 0;
        }
        if (record.ImpulseFile[0] == '\0') {
            return -2;
        }
        // The last byte stays zero, so the copy is terminated even when the field is not.
        std::memcpy(source, record.ImpulseFile, kConvoPathBytes - 1);
    }
    UniqueTempFile converted;
    {
        ConvoParamsHold hold(control);
        converted = packaged.NewSibling();
    }
    if (converted.Path().empty()) {
        return -1;
    }
    // On failure the new file goes with `converted`.
    const int result = PackageImpulse(source, converted.Path().c_str());
    if (result != 0) {
        return result;
    }
    ConvoParamsHold hold(control);
    const ConvoParams& record = hold.Params();
    // The record may have changed during the conversion, so it must still name the path copied at
    // the start.
    if (record.ImpulsePackaged != 0 || std::strncmp(record.ImpulseFile, source, kConvoPathBytes) != 0) {
        return -1;
    }
    packaged.Adopt(std::move(converted));
    control.SetImpulseFile(kPackagedImpulseName);
    control.SetImpulsePackaged(1);
    return 0;
}
