// Byte-level builders for RIFF and WAVE test files, and a scratch folder to
// write them to. Header-only; shared by the sound file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"

namespace wavefixtures {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

inline void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(id[i]));
}

// A text with its terminating zero, as summary chunks store it.
inline Bytes Text(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

inline uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A chunk: header, body and the pad byte of an odd body. `size` overrides the
// stored size (the body written stays the same).
inline Bytes Chunk(const char* id, const Bytes& body, int64_t size = -1) {
    Bytes b;
    PutId(b, id);
    Put32(b, size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(size));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// "RIFF", size (4 + the chunks), form type, chunks.
inline Bytes Riff(const char* form, std::initializer_list<Bytes> chunks) {
    Bytes inner;
    PutId(inner, form);
    for (const Bytes& c : chunks)
        inner.insert(inner.end(), c.begin(), c.end());
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, static_cast<uint32_t>(inner.size()));
    b.insert(b.end(), inner.begin(), inner.end());
    return b;
}

// A WAVEFORMATEX body; `extra` follows cbSize (whose value is extra's size
// unless given). withCbSize false gives the 16-byte PCMWAVEFORMAT.
inline Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& extra = {},
                    bool withCbSize = true, uint16_t blockAlign = 0) {
    Bytes b;
    if (blockAlign == 0)
        blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * blockAlign);
    Put16(b, blockAlign);
    Put16(b, bits);
    if (withCbSize) {
        Put16(b, static_cast<uint16_t>(extra.size()));
        b.insert(b.end(), extra.begin(), extra.end());
    }
    return b;
}

// WAVE_FORMAT_EXTENSIBLE with a PCM (1) or IEEE float (3) subformat.
inline Bytes ExtensibleFormat(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t validBits) {
    Bytes extra;
    Put16(extra, validBits);
    Put32(extra, channels == 2 ? 3 : 4);  // channel mask
    Put16(extra, subTag);
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    extra.insert(extra.end(), std::begin(tail), std::end(tail));
    return Format(0xFFFE, channels, rate, bits, extra);
}

inline Bytes Wave(const Bytes& format, const Bytes& data) {
    return Riff("WAVE", {Chunk("fmt ", format), Chunk("data", data)});
}

inline Bytes Samples16(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        Put16(b, static_cast<uint16_t>(v));
    return b;
}

// A folder of its own under the system's temporary folder, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kv-") + (test ? test->test_suite_name() : "suite") + "-" +
                           (test ? test->name() : "test") + "-";
        for (char& c : name)
            if (c == '/')
                c = '_';
        // Another run of the same test may be under way: a folder that
        // exists already belongs to it.
        std::random_device random;
        do
            dir_ = std::filesystem::temp_directory_path() / (name + std::to_string(random()));
        while (!std::filesystem::create_directory(dir_));
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string Path(const std::string& file) const { return (dir_ / file).string(); }

    std::string Write(const std::string& file, const Bytes& bytes) const {
        std::string path = Path(file);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::filesystem::path dir_;
};

inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace wavefixtures
