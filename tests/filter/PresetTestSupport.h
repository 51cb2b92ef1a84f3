// Shared by the preset tests: a memory stream that can break after a number
// of bytes, a control object without a filter around it, a scratch folder.
#pragma once

#include "params/ConvoControl.h"
#include "filter/PresetStream.h"
#include "soundfile/ByteFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

// A stream failure that is not E_FAIL, to see it passed on unchanged.
constexpr HRESULT kStreamFault = static_cast<HRESULT>(0x8003001Eu);

// Bytes in memory. After `limit` bytes moved in all, a transfer stops: with
// `fault` S_OK it just comes up short (the end of the data), otherwise it
// returns `fault`.
class MemoryStream final : public PresetByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> content) : bytes(std::move(content)) {}

    HRESULT Read(void* buffer, uint32_t size, uint32_t* done) override {
        const size_t allowed = std::min<size_t>({size, bytes.size() - position, Room()});
        if (allowed > 0) {
            std::memcpy(buffer, bytes.data() + position, allowed);
        }
        return Moved(allowed, size, done);
    }

    HRESULT Write(const void* buffer, uint32_t size, uint32_t* done) override {
        const size_t allowed = std::min<size_t>(size, Room());
        if (bytes.size() < position + allowed) {
            bytes.resize(position + allowed);
        }
        if (allowed > 0) {
            std::memcpy(bytes.data() + position, buffer, allowed);
        }
        return Moved(allowed, size, done);
    }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    size_t limit = std::numeric_limits<size_t>::max();
    HRESULT fault = S_OK;

private:
    size_t Room() const { return limit - moved_; }

    HRESULT Moved(size_t allowed, uint32_t asked, uint32_t* done) {
        position += allowed;
        moved_ += allowed;
        *done = static_cast<uint32_t>(allowed);
        return allowed < asked && moved_ == limit ? fault : S_OK;
    }

    size_t moved_ = 0;
};

// A control object holding the built-in defaults, as a new filter has them.
class TestControl {
public:
    TestControl() { control.SetParams(&kBuiltInPresets[0].Params); }
    ConvoParams Params() {
        ConvoParams p;
        control.GetParams(&p);
        return p;
    }

    StandaloneOwner outer;
    ConvoControl control{&outer};
};

// A fresh folder under the temporary folder, removed with its content.
class ScratchFolder {
public:
    ScratchFolder() {
        const auto base = std::filesystem::temp_directory_path();
        std::random_device random;
        do {
            path_ = base / ("kv-preset-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path() const { return path_.string(); }
    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Through ByteFile, as the system opens files: a packaged impulse admits
// only opens that share its deletion. A missing file reads as no bytes.
inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    ByteFile file;
    if (!file.Open(path.c_str(), ByteFileMode::Read)) {
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int32_t>(file.Size(), 0)));
    if (!bytes.empty() && !file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return {};
    }
    return bytes;
}

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ByteFile file;
    if (file.Open(path.c_str(), ByteFileMode::Create) && !bytes.empty()) {
        file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
}

// Distinct bytes, so a shifted or cut copy shows.
inline std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

inline uint32_t StoredU32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

inline bool SameRecord(const ConvoParams& a, const ConvoParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A preset stream built byte by byte: header, record, packaged bytes.
inline std::vector<uint8_t> PresetBytes(uint32_t totalSize, const GUID& formatId, const ConvoParams& record,
                                        const std::vector<uint8_t>& packaged = {}) {
    std::vector<uint8_t> bytes(kPresetBaseSize + packaged.size());
    std::memcpy(bytes.data(), &totalSize, 4);
    std::memcpy(bytes.data() + 4, &formatId, 16);
    std::memcpy(bytes.data() + 20, &record, sizeof record);
    std::copy(packaged.begin(), packaged.end(), bytes.begin() + kPresetBaseSize);
    return bytes;
}
