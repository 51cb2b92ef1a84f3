// Impulse files for the page tests, built byte by byte: silent impulses of a
// given length, and one with a summary and a picture of one colour.
#pragma once

#include "tests/soundfile/WaveFixtures.h"

#include <string>

namespace pagefixtures {

using wavefixtures::Bytes;

// Silent 16-bit frames at 44.1 kHz.
inline Bytes SilentData(uint32_t frames, uint16_t channels) { return Bytes(frames * channels * 2u, 0); }

inline Bytes SilentImpulse(uint32_t frames, uint16_t channels = 1) {
    return wavefixtures::Wave(wavefixtures::Format(1, channels, 44100, 16), SilentData(frames, channels));
}

// A packed 24-bit DIB of width x height pixels of one colour (0xRRGGBB).
inline Bytes SolidDib(int32_t width, int32_t height, uint32_t rgb) {
    Bytes b;
    wavefixtures::Put32(b, 40);
    wavefixtures::Put32(b, static_cast<uint32_t>(width));
    wavefixtures::Put32(b, static_cast<uint32_t>(height));
    wavefixtures::Put16(b, 1);
    wavefixtures::Put16(b, 24);
    for (int i = 0; i < 6; ++i) {
        wavefixtures::Put32(b, 0);  // compression, image size, resolution, colours
    }
    const size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            b.push_back(static_cast<uint8_t>(rgb));
            b.push_back(static_cast<uint8_t>(rgb >> 8));
            b.push_back(static_cast<uint8_t>(rgb >> 16));
        }
        b.insert(b.end(), row - static_cast<size_t>(width) * 3, 0);
    }
    return b;
}

// A WAVE impulse with an INFO list of the given fields (empty ones left
// out) and, when `pictureRgb` is not 0, a CF_DIB display chunk.
inline Bytes SummaryImpulse(uint32_t frames, const std::string& author, const std::string& copyright,
                            const std::string& comments, uint32_t pictureRgb) {
    Bytes info;
    wavefixtures::PutId(info, "INFO");
    for (const auto& [id, text] :
         {std::pair{"IENG", author}, std::pair{"ICOP", copyright}, std::pair{"ICMT", comments}}) {
        if (!text.empty()) {
            const Bytes field = wavefixtures::Chunk(id, wavefixtures::Text(text));
            info.insert(info.end(), field.begin(), field.end());
        }
    }
    Bytes disp;
    wavefixtures::Put32(disp, 8);
    const Bytes dib = SolidDib(64, 40, pictureRgb);
    disp.insert(disp.end(), dib.begin(), dib.end());
    if (pictureRgb == 0) {
        return wavefixtures::Riff(
            "WAVE", {wavefixtures::Chunk("fmt ", wavefixtures::Format(1, 1, 44100, 16)),
                     wavefixtures::Chunk("data", SilentData(frames, 1)), wavefixtures::Chunk("LIST", info)});
    }
    return wavefixtures::Riff("WAVE", {wavefixtures::Chunk("fmt ", wavefixtures::Format(1, 1, 44100, 16)),
                                       wavefixtures::Chunk("data", SilentData(frames, 1)),
                                       wavefixtures::Chunk("LIST", info), wavefixtures::Chunk("DISP", disp)});
}

}  // namespace pagefixtures
