/*
 * Turns a preset file into an LV2 bundle folder, all or nothing. WriteLv2PresetBundle makes a
 * temporary folder beside the target, has LoadPreset read the settings and copy out a packaged
 * impulse, writes two Turtle files and renames the folder into place. Until that rename succeeds,
 * a return deletes the folder through TemporaryFolder's destructor. What cannot be carried over
 * but need not stop the work becomes a warning in the result; a failure sets the message and
 * returns false.
 */
#include "tools/Lv2PresetBundle.h"

#include "filter/PresetStream.h"
#include "lv2/PresetTurtle.h"
#include "params/ConvoControl.h"
#include "soundfile/ImpulseFile.h"
#include "tools/PresetBytesStream.h"
#include "tools/RenderMain.h"
#include "tools/RenderPresets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only, and a leading dot starts no extension: "a/hall.big.kvp" gives
// "hall.big", while ".kvp" stays ".kvp".
std::string Stem(const std::string& path) {
    const std::string base = BaseName(path);
    const size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing writes out what is still buffered, so it must come before the check, or a full disk
    // could go unnoticed.
    out.close();
    return bool(out);
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    // Inserting an empty source sets the output's failbit, so copying an empty file counts as a
    // failure. LoadPreset sorts that case out beforehand.
    out << in.rdbuf();
    out.close();
    return in.good() && bool(out);
}

// The temporary folder and all in it, made by this conversion, go unless
// the bundle was renamed into place.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string path) : path_(std::move(path)) {}
    ~TemporaryFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            fs::remove_all(path_, ignored);
        }
    }
    // A copy would delete the same folder a second time, perhaps while the first object still uses
    // it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

// Compares the point count and the bytes of the whole array, not just the points within the count,
// with the first built-in preset.
bool DefaultEnvelope(const ConvoParams& record) {
    const ConvoParams& defaults = kBuiltInPresets[0].Params;
    return record.EnvelopePointCount == defaults.EnvelopePointCount &&
           std::memcmp(record.EnvelopePoints, defaults.EnvelopePoints, sizeof record.EnvelopePoints) == 0;
}

struct LoadedPreset {
    ConvoParams Record{};
    std::string PackagedCopy;  // the packaged impulse's file inside the bundle, or empty
};

// Loads the preset with the project's reader; a packaged impulse is copied
// into folder under the name its kind asks for.
bool LoadPreset(const Lv2PresetRequest& request, const std::string& folder, LoadedPreset* loaded,
                Lv2PresetResult* result, std::string* message) {
    std::vector<uint8_t> bytes;
    if (!ReadPresetFile(request.Input, &bytes, message))
        return false;
    StandaloneOwner owner;
    ConvoControl control(&owner);
    // Its own file goes when it goes, before the bundle is renamed.
    PackagedImpulseFile packaged;
    // Given before PresetLoad, so that the unpacked impulse lands in the bundle's temporary
    // folder. That file goes when this function returns, which is why a copy is made below.
    packaged.SetFolder(folder);
    PresetBytesStream stream(std::move(bytes));
    const HRESULT hr = PresetLoad(control, packaged, stream);
    if (FAILED(hr)) {
        *message = "'" + request.Input + "' is not a complete Halvora preset (" + HResultText(hr) + ")";
        return false;
    }
    control.GetParams(&loaded->Record);
    if (loaded->Record.ImpulsePackaged == 0)
        return true;
    std::error_code error;
    // The tests are ordered: file_size is not asked about an empty path, and since it returns the
    // largest value rather than 0 on failure, the error needs its own test. A missing impulse is
    // only a warning; the settings are still converted.
    if (packaged.Path().empty() || fs::file_size(packaged.Path(), error) == 0 || error) {
        result->Warnings.push_back("'" + request.Input +
                                   "' says its impulse is packaged but holds none: the LV2 preset has no impulse");
        return true;
    }
    const ImpulseFileKind kind = GetImpulseFileKind(packaged.Path().c_str());
    if (kind == ImpulseFileKind::Neither) {
        *message = "the impulse packaged in '" + request.Input + "' is neither a WAVE nor an impulse file";
        return false;
    }
    // A bare file name without a folder, so the reference stays valid after the temporary folder
    // is renamed.
    loaded->PackagedCopy = kind == ImpulseFileKind::WaveFile ? "impulse.wav" : "impulse.wvi";
    if (!CopyFile(packaged.Path(), folder + "/" + loaded->PackagedCopy)) {
        *message = "cannot write the packaged impulse into '" + folder + "'";
        return false;
    }
    return true;
}

// The impulse as the preset names it; empty, with a warning when one was
// meant, when it cannot be named.
std::string ImpulseReference(const Lv2PresetRequest& request, const LoadedPreset& loaded, Lv2PresetResult* result) {
    if (!loaded.PackagedCopy.empty())
        return loaded.PackagedCopy;
    const ConvoParams& record = loaded.Record;
    // A preset marked as packaged but without a copy has had its warning in LoadPreset, so nothing
    // is added here.
    if (record.ImpulsePackaged != 0 || record.ImpulseFile[0] == '\0')
        return "";
    const std::string path = record.ImpulseFile;
    // The path is known not to be empty here. One with a drive letter, such as "C:\halls\a.wav",
    // fails this test and is dropped with a warning.
    if (path[0] != '/') {
        result->Warnings.push_back("the impulse path '" + path + "' in '" + request.Input +
                                   "' is not an absolute path: the LV2 preset has no impulse");
        return "";
    }
    if (GetImpulseFileKind(path.c_str()) == ImpulseFileKind::Neither) {
        result->Warnings.push_back("the impulse '" + path +
                                   "' cannot be read now: the LV2 preset names it all the same");
    }
    return FileUri(path);
}

}  // namespace

// Works byte by byte on ASCII ranges, so the locale has no say and a two-byte UTF-8 letter becomes
// two underscores. "Big Hall.kvp" gives "Big_Hall".
std::string Lv2PresetName(const std::string& input) {
    std::string name = Stem(input);
    for (char& c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain)
            c = '_';
    }
    // Keeps the bundle from being a hidden folder: ".kvp" has the stem ".kvp" and becomes
    // "preset.kvp".
    return name.empty() || name[0] == '.' ? "preset" + name : name;
}

bool WriteLv2PresetBundle(const Lv2PresetRequest& request, Lv2PresetResult* result, std::string* message) {
    std::error_code error;
    if (!fs::is_directory(request.OutFolder, error)) {
        *message = "'" + request.OutFolder + "' is not a folder";
        return false;
    }
    const std::string name = Lv2PresetName(request.Input);
    const std::string bundle = request.OutFolder + "/" + name + ".preset.lv2";
    // symlink_status does not follow links, so even a dangling link of this name counts as
    // existing. This is the early answer; the rename at the end decides.
    if (fs::symlink_status(bundle, error).type() != fs::file_type::not_found) {
        *message = "'" + bundle + "' exists: it is left as it is";
        return false;
    }
    // mkdtemp replaces the six X's in place, so pattern then holds the real path. The folder lies
    // beside the target because a rename cannot cross file systems.
    std::string pattern = request.OutFolder + "/." + name + ".preset.lv2.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        *message = "cannot make a folder in '" + request.OutFolder + "' (" + std::strerror(errno) + ")";
        return false;
    }
    TemporaryFolder temporary(pattern);
    // mkdtemp keeps the folder to its owner; the bundle is an ordinary folder.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.Path().c_str(), 0777 & ~mask);

    LoadedPreset loaded;
    if (!LoadPreset(request, temporary.Path(), &loaded, result, message))
        return false;
    // A shape that is switched off shapes nothing, so its loss is not worth a warning.
    if (loaded.Record.ApplyEnvelope != 0 && !DefaultEnvelope(loaded.Record)) {
        result->Warnings.push_back("the envelope's shape in '" + request.Input +
                                   "' is not carried: the plug-in shapes the impulse with its default envelope");
    }

    PresetDescription preset;
    preset.Uri = request.Uri;
    // The label keeps the characters that Lv2PresetName replaces: "Big Hall.kvp" is labelled "Big
    // Hall" though its folder says "Big_Hall".
    preset.Label = request.Label.empty() ? Stem(request.Input) : request.Label;
    preset.Values = ControlValues(loaded.Record);
    preset.Impulse = ImpulseReference(request, loaded, result);
    const std::string fileName = name + ".ttl";
    if (!WriteText(temporary.Path() + "/" + fileName, PresetTurtle(preset)) ||
        !WriteText(temporary.Path() + "/manifest.ttl", PresetManifest(preset, fileName))) {
        *message = "cannot write the preset's Turtle files in '" + temporary.Path() + "'";
        return false;
    }
    // Never over a folder someone made meanwhile, not even an empty one.
    if (renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, bundle.c_str(), RENAME_NOREPLACE) != 0) {
        *message = errno == EEXIST
                       ? "'" + bundle + "' exists: it is left as it is"
                       : "cannot move the bundle into place as '" + bundle + "' (" + std::strerror(errno) + ")";
        return false;
    }
    // Only after the rename: any earlier, a failure would leave the temporary folder behind.
    temporary.Keep();
    result->Bundle = bundle;
    result->Impulse = preset.Impulse;
    return true;
}
