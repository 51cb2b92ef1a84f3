// The MRU list arithmetic on an in-memory list.
#include "choosers/MruList.h"

#include <gtest/gtest.h>

namespace {

using List = std::vector<std::string>;

// The functions work on plain lists, so no settings file is involved. Stored entries run from
// oldest (Dir0) to newest, while the list on screen runs from newest to oldest; loading and adding
// each reverse the order.
TEST(MruList, CapacityDefaultsTo15) {
    // Zero and negative values fall back to 15; larger ones are cut at 100.
    EXPECT_EQ(MruCapacity(0), 15);
    EXPECT_EQ(MruCapacity(-2), 15);
    EXPECT_EQ(MruCapacity(3), 3);
    // A list read on every page open stays small whatever the file says.
    EXPECT_EQ(MruCapacity(100), 100);
    EXPECT_EQ(MruCapacity(101), 100);
    EXPECT_EQ(MruCapacity(100000000), 100);
    EXPECT_EQ(MruCapacity(2147483647), 100);
    EXPECT_EQ(MruKey(0), "Dir0");
    EXPECT_EQ(MruKey(14), "Dir14");
}

TEST(MruList, LoadsMostRecentFirstWithoutGaps) {
    EXPECT_EQ(MruItemsFromEntries({"X", "Y", "Z"}), (List{"Z", "Y", "X"}));
    // An empty entry is skipped and does not end the list: Z after the gap is still loaded.
    EXPECT_EQ(MruItemsFromEntries({"X", "", "Z", ""}), (List{"Z", "X"}));
    EXPECT_EQ(MruItemsFromEntries({"", ""}), List{});
}

TEST(MruList, AddWritesOldestFirstWithThePathLast) {
    struct Case {
        List items;  // as the combo box shows them, most recent first
        std::string path;
        int capacity;
        List written;  // Dir0, Dir1, ...
    };
    // Adding W to Z, Y, X with room for three drops X, the oldest. Adding X itself removes its old
    // entry first, so nothing else is lost. A match in another case is replaced by the new
    // spelling.
    const Case cases[] = {
        {{"Z", "Y", "X"}, "Y", 15, {"X", "Z", "Y"}},
        {{"Z", "Y", "X"}, "W", 15, {"X", "Y", "Z", "W"}},
        {{"Z", "Y", "X"}, "W", 3, {"Y", "Z", "W"}},
        {{"Z", "Y", "X"}, "X", 3, {"Y", "Z", "X"}},
        {{}, "W", 15, {"W"}},
        {{"C:\\Impulses", "D:\\Other"}, "c:\\IMPULSES", 15, {"D:\\Other", "c:\\IMPULSES"}},
        {{"A", "B"}, "C", 1, {"C"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MruEntriesAfterAdd(c.items, c.path, c.capacity), c.written) << c.path << " cap " << c.capacity;
    }
}

TEST(MruList, SameEntryIgnoresCaseOnly) {
    EXPECT_TRUE(MruSameEntry("C:\\Halls\\a.wav", "c:\\hALLS\\A.WAV"));
    EXPECT_FALSE(MruSameEntry("C:\\Halls", "C:\\Halls2"));
    // Separators are compared as they are: a slash does not equal a backslash.
    EXPECT_FALSE(MruSameEntry("C:\\Halls", "C:/Halls"));
}

}  // namespace
