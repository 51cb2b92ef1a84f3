// The packaged impulse file of one engine: the file behind the record's bare
// name "~WVI.TMP". Every engine (every filter object) has its own file, so
// one object's packaging, preset loading or destruction never touches the
// impulse another object's record points to.
#pragma once

#include <cstdint>
#include <string>

// A new empty file under a unique "~WV*.TMP" name, removed with this object.
// On Windows the file is held open with delete-on-close, so it also goes when
// its process ends without removing it (killed or crashed): a host that dies
// leaves nothing beside the library. Every open of the file must therefore
// share deletion, as ByteFile's do.
class UniqueTempFile {
public:
    UniqueTempFile() = default;
    ~UniqueTempFile() { Remove(); }
    UniqueTempFile(const UniqueTempFile&) = delete;
    UniqueTempFile& operator=(const UniqueTempFile&) = delete;
    UniqueTempFile(UniqueTempFile&& other) noexcept : path_(std::move(other.path_)), hold_(other.hold_) {
        other.path_.clear();
        other.hold_ = kNoHold;
    }
    UniqueTempFile& operator=(UniqueTempFile&& other) noexcept;

    // Platform part: creates the file in folder, after removing any file this
    // object held; false, and no file, when the folder takes none.
    bool Create(const std::string& folder);
    // Platform part: removes the file (on Windows once the last open of it is
    // closed); nothing when there is none.
    void Remove();

    // Full path of the file; empty when there is none.
    const std::string& Path() const { return path_; }

private:
    static constexpr intptr_t kNoHold = -1;
    std::string path_;
    intptr_t hold_ = kNoHold;  // Windows: the delete-on-close handle
};

inline UniqueTempFile& UniqueTempFile::operator=(UniqueTempFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path_.swap(other.path_);
        hold_ = other.hold_;
        other.hold_ = kNoHold;
    }
    return *this;
}

class PackagedImpulseFile {
public:
    PackagedImpulseFile() = default;
    PackagedImpulseFile(const PackagedImpulseFile&) = delete;
    PackagedImpulseFile& operator=(const PackagedImpulseFile&) = delete;

    // Remembers the folder the file is made in when it is first needed: an
    // object that never packages leaves no file behind.
    void SetFolder(const std::string& moduleFolder) { folder_ = moduleFolder; }
    // Creates the object's file, empty and under a name no other object or
    // process holds, in moduleFolder; when that folder is not writable, in the
    // user's temporary folder. A file placed earlier is removed first.
    void Place(const std::string& moduleFolder);
    // The file's path, placing it in the remembered folder first when there
    // is none yet; empty when no folder takes it.
    const std::string& Ensure();
    // A new empty file beside where this one lives (or would), for a
    // conversion that replaces it with Adopt; without a path when none can be
    // made.
    UniqueTempFile NewSibling() const;
    // Takes over `file` (from NewSibling) as the object's file; the earlier
    // file is removed.
    void Adopt(UniqueTempFile file) { file_ = std::move(file); }

    // Full path of the file; empty until placed or when no folder took it.
    const std::string& Path() const { return file_.Path(); }

private:
    std::string folder_;
    UniqueTempFile file_;
};

// The user's temporary folder.
std::string UserTempFolder();
// The folder of the module this code is linked into (the plug-in library, or
// a program), or an empty string when it cannot be told.
std::string OwnModuleFolder();
