/*
 * Checks the table of INFO fields as its users see it: the order of its slots, the texts behind
 * them and how long it lives. Slot k is made from three consecutive strings, its id, name and
 * description, starting at kInfoFieldStringBase + 3 * k. The table is shared and counted:
 * LoadInfoFieldTable and InfoFieldTableHold take references, and after the last release
 * GetInfoFieldTable returns null. Each test has to give back what it took, because the lifetime
 * test starts by expecting no table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "soundfile/InfoFieldTable.h"

namespace {

struct KnownField {
    const char* Id;
    const char* Name;
};

// A row's position is its slot number, which other code uses directly (14 for INAM), so rows can't
// be reordered freely.
const KnownField kKnownFields[kInfoFieldCount] = {
    {"IARL", "Archival Location"}, {"IART", "Artist"},     {"ICMS", "Commissioned"},
    {"ICMT", "Comments"},          {"ICOP", "Copyright"},  {"ICRD", "Creation date"},
    {"ICRP", "Cropped"},           {"IDIM", "Dimensions"}, {"IDPI", "Dots Per Inch"},
    {"IENG", "Engineer"},          {"IGNR", "Genre"},      {"IKEY", "Keywords"},
    {"ILGT", "Lightness"},         {"IMED", "Medium"},     {"INAM", "Name/Title"},
    {"IPLT", "Palette Setting"},   {"IPRD", "Product"},    {"ISBJ", "Subject"},
    {"ISFT", "Software"},          {"ISHP", "Sharpness"},  {"ISRC", "Source"},
    {"ISRF", "Source Form"},       {"ITCH", "Technician"}, {"DISP", "Sound Scheme Title"},
};

TEST(InfoFieldTable, LoadsTheKnownFieldsInOrder) {
    ASSERT_EQ(LoadInfoFieldTable(), 1);
    const InfoFieldEntry* table = GetInfoFieldTable();
    ASSERT_NE(table, nullptr);
    for (uint32_t k = 0; k < kInfoFieldCount; ++k) {
        EXPECT_TRUE(table[k].Enabled) << k;
        EXPECT_STREQ(table[k].Id, kKnownFields[k].Id) << k;
        EXPECT_STREQ(table[k].Name, kKnownFields[k].Name) << k;
        EXPECT_GT(std::strlen(table[k].Description), 20u) << k;
    }
    FreeInfoFieldTable();
}

// The string table of the resource script is what the module loads; the
// texts used where there is no string table must be the same.
TEST(InfoFieldTable, StringsMatchTheResourceScript) {
    std::ifstream script(KV_INFO_FIELD_SCRIPT);
    ASSERT_TRUE(script) << KV_INFO_FIELD_SCRIPT;
    // Matches a whole line of number, comma and quoted text; the script's other lines are passed
    // over.
    const std::regex entry(R"re(^\s*(\d+),\s*"([^"]*)"\s*$)re");
    std::map<uint32_t, std::string> strings;
    for (std::string line; std::getline(script, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::smatch m;
        if (std::regex_match(line, m, entry))
            strings[static_cast<uint32_t>(std::stoul(m[1]))] = m[2];
    }
    ASSERT_EQ(strings.size(), kInfoFieldCount * 3);
    for (const auto& [id, text] : strings) {
        ASSERT_GE(id, kInfoFieldStringBase);
        ASSERT_LT(id, kInfoFieldStringBase + kInfoFieldCount * 3);
        // The remainder tells the kind of string: base + 5 leaves 2, the description of slot 1,
        // which has the longer limit.
        EXPECT_LE(text.size(), (id - kInfoFieldStringBase) % 3 == 2 ? kInfoFieldDescriptionChars : kInfoFieldNameChars);
        char loaded[kInfoFieldDescriptionChars + 1];
        LoadInfoFieldString(id, loaded, sizeof loaded);
        EXPECT_EQ(text, loaded) << id;
    }
}

TEST(InfoFieldTable, LongStringsAreCutToTheCapacity) {
    char name[8];
    LoadInfoFieldString(kInfoFieldStringBase + 1, name, sizeof name);
    // Seven characters and the terminator fill the eight bytes.
    EXPECT_STREQ(name, "Archiva");
    char missing[8] = "x";
    // The first id past the table; the buffer must be emptied, not left as "x".
    LoadInfoFieldString(kInfoFieldStringBase + kInfoFieldCount * 3, missing, sizeof missing);
    EXPECT_STREQ(missing, "");
}

TEST(InfoFieldTable, LivesFromTheFirstReferenceToTheLastRelease) {
    EXPECT_EQ(GetInfoFieldTable(), nullptr);
    ASSERT_EQ(LoadInfoFieldTable(), 1);
    const InfoFieldEntry* first = GetInfoFieldTable();
    ASSERT_EQ(LoadInfoFieldTable(), 1);
    EXPECT_EQ(GetInfoFieldTable(), first);
    FreeInfoFieldTable();
    EXPECT_EQ(GetInfoFieldTable(), first);
    FreeInfoFieldTable();
    EXPECT_EQ(GetInfoFieldTable(), nullptr);
    // An unbalanced release is ignored.
    FreeInfoFieldTable();
    // Had the extra release taken the count to -1, this load would only bring it back to 0.
    ASSERT_EQ(LoadInfoFieldTable(), 1);
    EXPECT_NE(GetInfoFieldTable(), nullptr);
    FreeInfoFieldTable();
}

// Filter objects are created and destroyed on any thread.
TEST(InfoFieldTable, SharedAcrossThreads) {
    // Held throughout, so the table outlives each thread's holds; the null check at the end then
    // shows that no thread left a reference behind.
    ASSERT_EQ(LoadInfoFieldTable(), 1);
    // The threads only count what they saw; the test asserts once all are joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 200; ++i) {
                InfoFieldTableHold hold;
                if (hold.Table() == nullptr || std::strcmp(hold.Table()[14].Id, "INAM") != 0)
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    FreeInfoFieldTable();
    EXPECT_EQ(GetInfoFieldTable(), nullptr);
}

}  // namespace
