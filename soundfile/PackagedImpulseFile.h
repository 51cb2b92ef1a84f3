// The packaged impulse file of one engine: the file behind the record's bare
// name "~WVI.TMP". Every engine (every filter object) has its own file, so
// one object's packaging, preset loading or destruction never touches the
// impulse another object's record points to.
#pragma once

#include <string>

class PackagedImpulseFile {
public:
    PackagedImpulseFile() = default;
    ~PackagedImpulseFile() { Release(); }
    PackagedImpulseFile(const PackagedImpulseFile&) = delete;
    PackagedImpulseFile& operator=(const PackagedImpulseFile&) = delete;

    // Remembers the folder the file is made in when it is first needed: an
    // object that never packages leaves no file behind, even when its
    // process ends without releasing it.
    void SetFolder(const std::string& moduleFolder) { folder_ = moduleFolder; }
    // Creates the object's file, empty and under a name no other object or
    // process holds, in moduleFolder; when that folder is not writable, in the
    // user's temporary folder. A file placed earlier is removed first.
    void Place(const std::string& moduleFolder);
    // The file's path, placing it in the remembered folder first when there
    // is none yet; empty when no folder takes it.
    const std::string& Ensure();
    // A new empty file beside where this one lives (or would), for a
    // conversion that replaces it with Adopt; empty when none can be made.
    std::string NewSibling() const;
    // Takes over `path` (from NewSibling) as the object's file; the earlier
    // file is removed.
    void Adopt(const std::string& path);

    // Full path of the file; empty until placed or when no folder took it.
    const std::string& Path() const { return path_; }

private:
    void Release();

    std::string folder_;
    std::string path_;
};

// Platform part: creates a new empty file with a unique "~WV*.TMP" name in
// folder and returns its path, or an empty string when it cannot.
std::string CreateUniqueFileIn(const std::string& folder);
// The user's temporary folder.
std::string UserTempFolder();
// The folder of the module this code is linked into (the plug-in library, or
// a program), or an empty string when it cannot be told.
std::string OwnModuleFolder();
