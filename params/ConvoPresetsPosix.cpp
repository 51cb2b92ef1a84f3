/*
 * Widens each byte through unsigned char, so 0xE9 becomes 0x00E9 instead of being sign-extended.
 */
#include "params/ConvoPresets.h"

int AnsiToWide(const char* text, wchar_t* out, int capacity) {
    int n = 0;
    for (; n < capacity - 1 && text[n] != '\0'; ++n) {
        out[n] = static_cast<wchar_t>(static_cast<unsigned char>(text[n]));
    }
    out[n] = L'\0';
    return n;
}
