// Screenshots as PNG files: 24-bit RGB, stored without compression, so no
// compression library is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `rgb` (height rows of width pixels, top row first, three bytes per
// pixel) to path; false, with nothing left behind, when it cannot.
bool WritePngFile(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);
