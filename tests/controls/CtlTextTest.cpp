/*
 * Runs tables of inputs through the text helpers: grouping digits in place, parsing integers with
 * separators, and taking the folder out of a file dialog's result or a path. Grouping and parsing
 * depend on the punctuation passed in. The two folder helpers write to a buffer of a given size,
 * and the tables check what they do when it is too small.
 */
#include "controls/CtlText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The first character is the decimal sign and the second the thousands separator, as the cases
// show: with the German set "1234,5678" becomes "1.234,5678".
const CtlPunctuation kEnglish{'.', ',', ','};
const CtlPunctuation kGerman{',', '.', ';'};

// Empty or blank text becomes "0" and trailing blanks are dropped. Leading blanks and zeros stay
// but are not grouped, so " 0012345" gets one separator, before 345. Digits after the decimal sign
// are left alone.
TEST(CtlText, GroupThousands) {
    const struct {
        const char* in;
        const CtlPunctuation& punctuation;
        const char* out;
    } cases[] = {
        {"15000", kEnglish, "15,000"},
        {"-1234", kEnglish, "-1,234"},
        {"999", kEnglish, "999"},
        {"0", kEnglish, "0"},
        {"", kEnglish, "0"},
        {"  \t", kEnglish, "0"},
        {"1234567", kEnglish, "1,234,567"},
        {"1234567", kGerman, "1.234.567"},
        {"123456", kEnglish, "123,456"},
        {"1234.5678", kEnglish, "1,234.5678"},
        {"1234,5678", kGerman, "1.234,5678"},
        {"44100  ", kEnglish, "44,100"},
        {" 0012345", kEnglish, " 0012,345"},
        {"-999", kEnglish, "-999"},
    };
    for (const auto& c : cases) {
        // The text grows in place, so the buffer needs room for the separators: "1234567" goes
        // from 7 to 9 characters plus the terminator.
        char buffer[32];
        std::strcpy(buffer, c.in);
        const size_t length = CtlText_GroupThousands(buffer, c.punctuation);
        EXPECT_STREQ(buffer, c.out) << '"' << c.in << '"';
        EXPECT_EQ(length, std::strlen(c.out)) << '"' << c.in << '"';
    }
}

// The result is the character that stopped the parse, or 0 when the text was used up. Blanks
// around the number are skipped, so "20 Hz" stops at 'H', and separators are ignored wherever they
// stand: "1,2,3" is 123.
TEST(CtlText, ParseInt) {
    const struct {
        const char* text;
        const CtlPunctuation& punctuation;
        int32_t value;
        char stop;
    } cases[] = {
        {"1,500", kEnglish, 1500, 0},
        {"1500", kEnglish, 1500, 0},
        {"1.500", kGerman, 1500, 0},
        {"1.500", kEnglish, 1, '.'},
        {"20 Hz", kEnglish, 20, 'H'},
        {"  -12 ", kEnglish, -12, 0},
        {"\t7\t", kEnglish, 7, 0},
        {"", kEnglish, 0, 0},
        {"x1", kEnglish, 0, 'x'},
        {"1,2,3", kEnglish, 123, 0},
        // Beyond 32 bits the magnitude holds at its largest instead of wrapping.
        {"999999999999", kEnglish, 2147483647, 0},
        {"-99,999,999,999", kEnglish, -2147483647, 0},
        {"4294967296", kEnglish, 2147483647, 0},
    };
    for (const auto& c : cases) {
        // A start value that no case expects shows that the value is written even when there is no
        // number to read.
        int32_t value = -99;
        EXPECT_EQ(CtlText_ParseInt(c.text, &value, c.punctuation), c.stop) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
    int32_t value = -99;
    EXPECT_EQ(CtlText_ParseInt(nullptr, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST(CtlText, SplitDialogDirectory) {
    // The folder takes 15 characters and its terminator is at index 15, so 16 is where the first
    // file name begins.
    const char result[] = "C:\\SOUNDS\\halls\0a.wav\0b.wav\0";
    const struct {
        int offset;
        size_t size;
        const char* out;
    } cases[] = {
        {16, 64, "C:\\SOUNDS\\halls"}, {16, 6, "C:\\SO"}, {1, 64, ""}, {0, 64, ""}, {-3, 64, ""},
    };
    for (const auto& c : cases) {
        char destination[64];
        // Without zeros in the buffer, a forgotten terminator would show up as trailing x
        // characters.
        std::memset(destination, 'x', sizeof destination);
        CtlText_SplitDialogDirectory(result, c.offset, destination, c.size);
        EXPECT_STREQ(destination, c.out) << c.offset << " " << c.size;
    }
}

// The folder keeps its trailing backslash. "C:\SOUNDS\" needs 10 characters and a terminator, so
// size 11 is enough, while size 10 gives an empty text with length 0 instead of a shortened path.
TEST(CtlText, DirectoryOf) {
    const struct {
        const char* path;
        size_t size;
        const char* out;
        size_t length;
    } cases[] = {
        {"C:\\SOUNDS\\a.wav", 260, "C:\\SOUNDS\\", 10},
        {"a.wav", 260, "", 0},
        {"", 260, "", 0},
        {"\\a.wav", 260, "", 0},
        {"C:\\a.wav", 260, "C:\\", 3},
        {"C:\\SOUNDS\\a.wav", 11, "C:\\SOUNDS\\", 10},
        {"C:\\SOUNDS\\a.wav", 10, "", 0},
    };
    for (const auto& c : cases) {
        char destination[260] = "junk";
        EXPECT_EQ(CtlText_DirectoryOf(c.path, destination, c.size), c.length) << c.path;
        EXPECT_STREQ(destination, c.out) << c.path;
    }
}

}  // namespace
