// The packaged impulse of one filter object: the file behind the record's
// bare name "~WVI.TMP". Every object has its own file, so one object's
// packaging, preset loading or destruction never touches the impulse another
// object's record points to.
#pragma once

#include <string>

class ConvoControl;

// What ImpulseFile holds while the impulse travels inside the preset.
constexpr const char PackagedImpulseName[] = "~WVI.TMP";

class PackagedImpulseFile {
public:
    PackagedImpulseFile() = default;
    ~PackagedImpulseFile() { Release(); }
    PackagedImpulseFile(const PackagedImpulseFile&) = delete;
    PackagedImpulseFile& operator=(const PackagedImpulseFile&) = delete;

    // Creates the object's file, empty and under a name no other object or
    // process holds, in moduleFolder; when that folder is not writable, in the
    // user's temporary folder. A file placed earlier is removed first.
    void Place(const std::string& moduleFolder);

    // Full path of the file; empty until placed or when no folder took it.
    const std::string& Path() const { return path_; }

private:
    void Release();

    std::string path_;
};

// Packages the record's impulse (a WAVE file) into packagedFile and switches
// the record to it: ImpulseFile "~WVI.TMP", ImpulsePackaged 1. Holds the
// parameter lock throughout, so a preset load never writes the file at the
// same time. Returns 0 when the impulse is packaged (or already was), -2 when
// no impulse is chosen, or PackageImpulse's failure code with the record
// unchanged.
int PackageRecordImpulse(ConvoControl& control, const std::string& packagedFile);

// Platform part: creates a new empty file with a unique "~WV*.TMP" name in
// folder and returns its path, or an empty string when it cannot.
std::string CreateUniqueFileIn(const std::string& folder);
// The user's temporary folder.
std::string UserTempFolder();
// The folder of the module this code is linked into (the plug-in library, or
// a program), or an empty string when it cannot be told.
std::string OwnModuleFolder();
