// A preset stream in memory: the bytes of a preset file read whole, or the
// bytes a save writes before the file is written in one go.
#pragma once

#include "filter/PresetStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

class PresetBytesStream final : public PresetByteStream {
public:
    explicit PresetBytesStream(std::vector<uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}

    HRESULT Read(void* buffer, uint32_t size, uint32_t* done) override {
        const size_t n = std::min<size_t>(size, bytes_.size() - position_);
        if (n > 0) {
            std::memcpy(buffer, bytes_.data() + position_, n);
        }
        position_ += n;
        *done = static_cast<uint32_t>(n);
        return S_OK;
    }
    HRESULT Write(const void* buffer, uint32_t size, uint32_t* done) override {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        *done = size;
        return S_OK;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};
