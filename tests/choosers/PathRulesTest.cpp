// File name parts, remembered folders and the Save As extension rules.
#include "choosers/ExtensionRules.h"
#include "choosers/FileNamePart.h"
#include "choosers/LastDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The functions under test work on strings alone, so none of the paths has to exist. They find
// where a file name starts, derive the folder to remember from a dialog's choice, and pick or
// replace extensions. Tables cover the ordinary forms; separate checks cover the length limits,
// where the order of cutting and trimming matters.
TEST(FileNamePart, StartsAfterTheLastColonOrBackslash) {
    struct Case {
        const char* path;
        size_t offset;
    };
    // A drive colon ends the folder part too, so "C:hall.wvi" starts at 2. A path ending in a
    // backslash has an empty name at its end.
    const Case cases[] = {
        {"C:\\Impulses\\hall.wvi", 12}, {"C:hall.wvi", 2}, {"hall.wvi", 0}, {"C:\\Impulses\\", 12}, {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<size_t>(FileNamePart(c.path) - c.path), c.offset) << c.path;
    }
}

TEST(LastDir, StoredValueOfBothDialogStyles) {
    struct Case {
        const char* path;
        uint32_t offset;
        bool explorer;
        bool stored;
        const char* value;
    };
    // The explorer style drops the backslash before the name, the old style keeps it: offset 3
    // gives "C:" or "C:\". In the old style, offsets 1 and 0 store nothing and leave the value
    // empty.
    const Case cases[] = {
        {"C:\\Impulses\\hall.wvi", 12, true, true, "C:\\Impulses"},
        {"C:\\Impulses\\hall.wvi", 12, false, true, "C:\\Impulses\\"},
        {"C:\\hall.wvi", 3, true, true, "C:"},
        {"C:\\hall.wvi", 3, false, true, "C:\\"},
        {"\\hall.wvi", 1, false, false, ""},
        {"hall.wvi", 0, false, false, ""},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(LastDirFromChoice(c.path, c.offset, c.explorer, &value), c.stored) << c.path;
        EXPECT_EQ(value, c.value) << c.path << (c.explorer ? " explorer" : " old style");
    }
    std::string longPath(300, 'a');
    std::string value;
    // Offset 290 would leave 289 characters; the stored value is cut to 260.
    LastDirFromChoice(longPath.c_str(), 290, true, &value);
    EXPECT_EQ(value.size(), 260u);
}

TEST(LastDir, DialogFolderLosesItsTrailingBackslashAfterTheCut) {
    char buffer[12];
    // The filler makes a missing terminator show up as a wrong string.
    std::memset(buffer, '#', sizeof buffer);
    LastDirForDialog("C:\\Impulses\\", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\Impulses");
    LastDirForDialog("C:\\Impulses", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\Impulses");
    // Eight bytes leave room for seven characters and the terminator.
    LastDirForDialog("C:\\Impulses\\Halls", buffer, 8);
    EXPECT_STREQ(buffer, "C:\\Impu");
    // The cut gives "C:\Imp\", and only then is the backslash removed. Trimming before cutting
    // would leave it in place.
    LastDirForDialog("C:\\Imp\\lses", buffer, 8);
    EXPECT_STREQ(buffer, "C:\\Imp");
}

TEST(ExtensionRules, DefaultExtensionOfAFilterPair) {
    // Each pair is a description and a pattern, both null-terminated; the literal's own terminator
    // adds the empty string that ends the list. An array is needed, as a std::string built from
    // the literal would stop at the first null.
    const char filter[] =
        "Impulse File (*.wvi;*.wav)\0*.wvi;*.wav\0Microsoft WAV File (*.wav)\0*.wav\0"
        "Long (*.abcdefgh)\0*.abcdefgh\0All Files (*.*)\0*.*\0";
    struct Case {
        unsigned index;
        const char* extension;
    };
    // Pairs count from 1, and 0 is treated as the first. An extension is cut to six characters;
    // "*.*" and an index past the last pair give none.
    const Case cases[] = {{0, "wvi"}, {1, "wvi"}, {2, "wav"}, {3, "abcdef"}, {4, ""}, {5, ""}, {9, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(FilterPairExtension(filter, c.index), c.extension) << c.index;
    }
}

TEST(ExtensionRules, ExtensionOfAFileTypeItem) {
    struct Case {
        const char* text;
        const char* extension;
    };
    // The first pattern decides, and its dot is kept. "(wav)" lacks the "*." and gives nothing,
    // while a missing closing parenthesis does no harm.
    const Case cases[] = {
        {"Microsoft WAV File (*.wav)", ".wav"},
        {"Impulse File (*.wvi;*.wav)", ".wvi"},
        {"All Files (*.*)", ""},
        {"No pattern", ""},
        {"Typed (wav)", ""},
        {"Open (*.wav", ".wav"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeExtension(c.text), c.extension) << c.text;
    }
}

TEST(ExtensionRules, ReplacingAndAppendingExtensions) {
    struct Case {
        const char* name;
        const char* extension;
        const char* replaced;
    };
    // Only the last dot of the file name counts, so "my.dir" is left alone. An empty extension
    // removes the dot as well, and an empty name stays empty.
    const Case cases[] = {
        {"hall.tmp", ".wav", "hall.wav"},
        {"hall", ".wav", "hall.wav"},
        {"hall.tmp", "", "hall"},
        {"my.hall.tmp", ".wav", "my.hall.wav"},
        {"C:\\my.dir\\hall", ".wav", "C:\\my.dir\\hall.wav"},
        {"", ".wav", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceExtension(c.name, c.extension), c.replaced) << c.name;
    }
    EXPECT_TRUE(HasExtension("hall.tmp"));
    EXPECT_FALSE(HasExtension("hall"));
    // A name that is nothing but a dot and letters has no extension.
    EXPECT_FALSE(HasExtension(".wav"));
    EXPECT_FALSE(HasExtension("C:\\my.dir\\hall"));
    // AppendExtension adds the dot itself, whereas ReplaceExtension gets it as part of the
    // extension.
    EXPECT_EQ(AppendExtension("hall", "wav"), "hall.wav");
    EXPECT_EQ(AppendExtension("hall", ""), "hall");
}

TEST(ExtensionRules, RewrittenNamesStayWithin255Characters) {
    const std::string name(254, 'n');
    // 254 characters plus ".wav" make 258; the cut at 255 leaves just the dot.
    EXPECT_EQ(ReplaceExtension(name + ".t", ".wav"), name + ".");
    EXPECT_EQ(ReplaceExtension(std::string(400, 'n'), ".wav").size(), kFileNameEditChars);
    EXPECT_EQ(AppendExtension(name, "wav"), name + ".");
}

}  // namespace
