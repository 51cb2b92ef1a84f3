// The packaging of a record's impulse into the file behind the record's bare
// name "~WVI.TMP" (each engine's PackagedImpulseFile).
#pragma once

#include "soundfile/PackagedImpulseFile.h"

#include <string>

class ConvoControl;

// What ImpulseFile holds while the impulse travels inside the preset.
constexpr const char kPackagedImpulseName[] = "~WVI.TMP";

// Packages the record's impulse (a WAVE file) into a new file and, when the
// record still names that impulse, makes it the object's packaged file and
// switches the record to it: ImpulseFile "~WVI.TMP", ImpulsePackaged 1. The
// parameter lock is held only to read the record and to commit, never while
// the file is converted: the streaming thread's snapshots go on meanwhile.
// `packaged` is guarded by the parameter lock. Returns 0 when the impulse is
// packaged (or already was), -2 when no impulse is chosen, -1 when the record
// changed meanwhile, or PackageImpulse's failure code; the record is then
// unchanged.
int PackageRecordImpulse(ConvoControl& control, PackagedImpulseFile& packaged);
