// Chunk ids and RIFF form and list types: the four characters in file order
// read as one little-endian number, compared by value (so case-sensitive,
// and the blank in "fmt " matters). Every id the sound file code uses.
#pragma once

#include <cstdint>

using FourCC = uint32_t;

constexpr FourCC MakeFourCC(const char (&id)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

constexpr FourCC kRiffId = MakeFourCC("RIFF");
constexpr FourCC kListId = MakeFourCC("LIST");
constexpr FourCC kFmtId = MakeFourCC("fmt ");
constexpr FourCC kDataId = MakeFourCC("data");
constexpr FourCC kFactId = MakeFourCC("fact");
constexpr FourCC kDispId = MakeFourCC("DISP");
constexpr FourCC kDs64Id = MakeFourCC("ds64");  // the 64-bit sizes of an RF64 file
constexpr FourCC kJunkId = MakeFourCC("JUNK");  // filler: room kept for a "ds64" chunk

constexpr FourCC kWaveForm = MakeFourCC("WAVE");  // WAVE files
// The form ids of WAVE files past 4 GB (EBU Tech 3306 and ITU-R BS.2088).
constexpr FourCC kRf64Id = MakeFourCC("RF64");
constexpr FourCC kBw64Id = MakeFourCC("BW64");
constexpr FourCC kImpulseForm = MakeFourCC("WVIP");   // impulse files
constexpr FourCC kInfoListType = MakeFourCC("INFO");  // the summary's LIST
