/*
 * Formats and reads numbers with configurable punctuation and cuts the directory out of a path.
 * One shared punctuation record serves callers that pass none of their own, so it has to be set
 * before they format or parse. The text buffers belong to the caller, and only the two directory
 * functions are told how large theirs is.
 */
#include "controls/CtlText.h"

#include <cstring>

namespace {

CtlPunctuation g_punctuation;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const CtlPunctuation& CtlText_Punctuation() { return g_punctuation; }

void CtlText_SetPunctuation(const CtlPunctuation& punctuation) { g_punctuation = punctuation; }

// Trailing blanks are cut off; leading blanks, zeros and a minus sign stay but are not counted as
// digits. "1234567.50" has its end at 7 and needs two separators, so ".50" moves two places and
// the result is "1,234,567.50", length 12.
size_t CtlText_GroupThousands(char* buffer, const CtlPunctuation& punctuation) {
    size_t length = std::strlen(buffer);
    while (length > 0 && IsBlank(buffer[length - 1])) {
        buffer[--length] = '\0';
    }
    if (length == 0) {
        std::strcpy(buffer, "0");
        return 1;
    }
    size_t start = 0;
    while (start < length && (IsBlank(buffer[start]) || buffer[start] == '0')) {
        ++start;
    }
    if (start < length && buffer[start] == '-') {
        ++start;
    }
    size_t end = start;
    while (end < length && buffer[end] != punctuation.decimal) {
        ++end;
    }
    const size_t digits = end - start;
    if (digits < 4) {
        return length;
    }
    const size_t separators = (digits - 1) / 3;
    // The count includes the terminating null; source and target overlap, hence memmove.
    std::memmove(buffer + end + separators, buffer + end, length - end + 1);
    // Fill from the right: each group of three digits gets a separator in front.
    size_t from = end;
    size_t to = end + separators;
    for (size_t k = 1; from > start; ++k) {
        buffer[--to] = buffer[--from];
        if (k % 3 == 0 && from > start) {
            buffer[--to] = punctuation.thousands;
        }
    }
    return length + separators;
}

char CtlText_ParseInt(const char* text, int32_t* value, const CtlPunctuation& punctuation) {
    *value = 0;
    if (text == nullptr) {
        return 0;
    }
    while (IsBlank(*text)) {
        ++text;
    }
    const bool negative = *text == '-';
    if (negative) {
        ++text;
    }
    // An overlong number stays at the largest magnitude, so that the caller's
    // clamp takes it to the nearest limit.
    constexpr uint32_t MaxMagnitude = 0x7FFFFFFFu;
    uint32_t magnitude = 0;
    for (;; ++text) {
        if (IsDigit(*text)) {
            const uint32_t digit = static_cast<uint32_t>(*text - '0');
            // Tested before multiplying, so nothing wraps: 214748364 followed by 7 gives
            // 2147483647, followed by 8 it goes to the maximum and stays there.
            magnitude = magnitude > (MaxMagnitude - digit) / 10u ? MaxMagnitude : magnitude * 10u + digit;
        } else if (*text != punctuation.thousands || *text == '\0') {
            // The end of the text stops the loop even when the thousands character is itself a
            // null.
            break;
        }
    }
    while (IsBlank(*text)) {
        ++text;
    }
    *value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return *text;
}

void CtlText_SplitDialogDirectory(const char* buffer, int fileOffset, char* destination, size_t size) {
    if (size == 0) {
        return;
    }
    size_t count = fileOffset > 1 ? static_cast<size_t>(fileOffset - 1) : 0;
    if (count > size - 1) {
        count = size - 1;
    }
    // Offset 9 asks for 8 characters, which drops the separator before the file name; an earlier
    // null shortens the copy.
    count = strnlen(buffer, count);
    std::memcpy(destination, buffer, count);
    destination[count] = '\0';
}

size_t CtlText_DirectoryOf(const char* path, char* destination, size_t size) {
    if (size > 0) {
        destination[0] = '\0';
    }
    const char* last = std::strrchr(path, '\\');
    if (last == nullptr || last == path) {
        return 0;
    }
    const size_t length = static_cast<size_t>(last - path) + 1;
    // The null needs a place too, so a length equal to the size is refused.
    if (length >= size) {
        return 0;
    }
    std::memcpy(destination, path, length);
    destination[length] = '\0';
    return length;
}
