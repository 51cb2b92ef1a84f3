/*
 * Finds the text, lowered first, in a table whose index is the mode, so the order of the names
 * matters: "LOW" matches at 1 and gives 1.
 */
#include "tools/RenderLatency.h"

#include <cctype>

bool ParseLatencyOption(const std::string& text, int32_t* mode, std::string* message) {
    static const char* const names[] = {"block", "low", "zero"};
    std::string lower = text;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (int32_t k = 0; k < 3; ++k) {
        if (lower == names[k]) {
            *mode = k;
            return true;
        }
    }
    *message = "--latency: '" + text + "' is not a valid value (block, low or zero)";
    return false;
}
