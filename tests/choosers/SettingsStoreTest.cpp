// The settings store over the real profile functions and a real combo box.
#include "choosers/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/choosers/FreshIni.h"
#include "tests/soundfile/WaveFixtures.h"

namespace {

using wavefixtures::ScratchDir;

// Cuts the path before its last backslash: C:\t\a.exe gives C:\t, without a trailing backslash,
// the form GetLastDir is expected to return.
std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\'));
}

TEST(SettingsStore, LastDirDefaultsToTheModuleFolder) {
    FreshIni ini;
    char buffer[MAX_PATH];
    GetLastDir("ImpulseLastDir", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), ProgramFolder());
    // An entry that exists but is empty falls back to the module folder just as an absent one
    // does.
    FreshIni::Write("Halvora", "ImpulseLastDir", "");
    GetLastDir("ImpulseLastDir", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), ProgramFolder());
}

TEST(SettingsStore, LastDirOfBothDialogStylesReadsBackWithoutBackslash) {
    FreshIni ini;
    struct Case {
        bool explorer;
        const char* stored;
    };
    for (const Case& c : {Case{true, "C:\\Impulses"}, Case{false, "C:\\Impulses\\"}}) {
        // 12 is the index where the file name starts: "C:\Impulses\" has 12 characters. The
        // explorer style stores the 11 before the backslash, the other style all 12.
        SetLastDir("SweepLastDir", "C:\\Impulses\\hall.wvi", 12, c.explorer);
        EXPECT_EQ(FreshIni::Read("Halvora", "SweepLastDir"), c.stored);
        char buffer[MAX_PATH];
        GetLastDir("SweepLastDir", buffer, sizeof buffer);
        // Both stored forms read back alike, so callers need not know which dialog style wrote the
        // entry.
        EXPECT_STREQ(buffer, "C:\\Impulses");
    }
    // With the name at index 0 there is no folder part, and nothing is written.
    SetLastDir("DestLastDir", "hall.wvi", 0, false);
    EXPECT_EQ(FreshIni::Read("Halvora", "DestLastDir"), FreshIni::kAbsent);
}

TEST(SettingsStore, FilterIndexUnderTheKeyWithFlt) {
    FreshIni ini;
    // 0 stands for no stored filter.
    EXPECT_EQ(GetFilterIndex("ImpulseLastDir"), 0);
    SetFilterIndex("ImpulseLastDir", 2);
    // The index goes to the section "Directories", while the folder under the same base key goes
    // to "Halvora".
    EXPECT_EQ(FreshIni::Read("Directories", "ImpulseLastDirFlt"), "2");
    EXPECT_EQ(GetFilterIndex("ImpulseLastDir"), 2);
    EXPECT_EQ(GetFilterIndex("SweepLastDir"), 0);
}

// Sets up a real combo box with real paths to put in it. The store keeps the oldest entry in Dir0
// and the newest at the highest number, whereas the combo lists the newest first; expected lists
// from Stored and Items therefore run in opposite directions.
class MruCombo : public ::testing::Test {
protected:
    void SetUp() override {
        combo_ = CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST | WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(combo_, nullptr);
        // The folders must exist on disk, since AddToMruList refuses paths that do not.
        for (const char* name : {"X", "Y", "Z", "W"}) {
            std::filesystem::create_directory(dir_.Path(name));
        }
        // An empty file is enough: the tests depend on the path's existence and kind, not on its
        // content.
        wavefixtures::Bytes none;
        file_ = dir_.Write("hall.wav", none);
    }
    void TearDown() override { DestroyWindow(combo_); }

    std::string Folder(const char* name) const { return dir_.Path(name); }

    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        const int count = static_cast<int>(SendMessageA(combo_, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[MAX_PATH] = "";
            // CB_GETLBTEXT takes no buffer size, so the buffer must hold the longest item; the
            // items here are paths.
            SendMessageA(combo_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }

    // Numbers the entries from Dir0 in the order given, oldest first. Entries with higher numbers
    // and DirMax stay as they were.
    void Store(const char* section, std::initializer_list<std::string> entries) const {
        int i = 0;
        for (const std::string& entry : entries) {
            FreshIni::Write(section, ("Dir" + std::to_string(i++)).c_str(), entry.c_str());
        }
    }

    // Asking for one entry more than expected makes kAbsent the last element, which shows that no
    // stale entry is left behind the list.
    std::vector<std::string> Stored(const char* section, int count) const {
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i) {
            entries.push_back(FreshIni::Read(section, ("Dir" + std::to_string(i)).c_str()));
        }
        return entries;
    }

    FreshIni ini_;
    ScratchDir dir_;
    HWND combo_ = nullptr;
    std::string file_;
};

TEST_F(MruCombo, LoadsMostRecentFirst) {
    LoadMruList("MRU Folders", combo_);
    EXPECT_TRUE(Items().empty());
    Store("MRU Folders", {Folder("X"), Folder("Y"), Folder("Z")});
    // Dir3 and Dir4 stay absent. Loading must pass over the gap and not stop at the first missing
    // number.
    FreshIni::Write("MRU Folders", "Dir5", "beyond a gap");
    LoadMruList("MRU Folders", combo_);
    EXPECT_EQ(Items(), (std::vector<std::string>{"beyond a gap", Folder("Z"), Folder("Y"), Folder("X")}));
    // A limit of 3 covers Dir0 to Dir2, so Dir5 drops out. The list shrinking from four items to
    // three also shows that loading replaces the old items.
    FreshIni::Write("MRU Folders", "DirMax", "3");
    LoadMruList("MRU Folders", combo_);
    EXPECT_EQ(Items(), (std::vector<std::string>{Folder("Z"), Folder("Y"), Folder("X")}));
}

TEST_F(MruCombo, AddingMovesOrAppendsAndDropsTheOldest) {
    Store("MRU Folders", {Folder("X"), Folder("Y"), Folder("Z")});
    LoadMruList("MRU Folders", combo_);
    // Y leaves Dir1 and goes to the end as the newest, Z moves down to Dir1, and the count stays
    // at three.
    AddToMruList(combo_, "MRU Folders", Folder("Y").c_str(), MruKind::Folder);
    EXPECT_EQ(Stored("MRU Folders", 4),
              (std::vector<std::string>{Folder("X"), Folder("Z"), Folder("Y"), FreshIni::kAbsent}));

    Store("MRU Folders", {Folder("X"), Folder("Y"), Folder("Z")});
    FreshIni::Write("MRU Folders", "DirMax", "3");
    LoadMruList("MRU Folders", combo_);
    // W would be the fourth of at most three, so X in Dir0 is dropped and the others move down by
    // one.
    AddToMruList(combo_, "MRU Folders", Folder("W").c_str(), MruKind::Folder);
    EXPECT_EQ(Stored("MRU Folders", 4),
              (std::vector<std::string>{Folder("Y"), Folder("Z"), Folder("W"), FreshIni::kAbsent}));
    EXPECT_EQ(Items(), (std::vector<std::string>{Folder("W"), Folder("Z"), Folder("Y")}));
}

TEST_F(MruCombo, CaseInsensitiveMatchTakesTheNewForm) {
    std::string upper = Folder("X");
    for (char& c : upper) {
        // toupper is undefined for negative values, which a plain char takes for non-ASCII letters
        // in the path; hence the cast through unsigned char.
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    Store("MRU Folders", {Folder("X"), Folder("Y")});
    LoadMruList("MRU Folders", combo_);
    AddToMruList(combo_, "MRU Folders", upper.c_str(), MruKind::Folder);
    // The old spelling is removed and the new one appended, so the folder is not listed twice.
    EXPECT_EQ(Stored("MRU Folders", 3), (std::vector<std::string>{Folder("Y"), upper, FreshIni::kAbsent}));
}

TEST_F(MruCombo, OnlyExistingPathsOfTheRightKindAreAdded) {
    Store("MRU Folders", {Folder("X")});
    // The file list starts with a folder on purpose: the kind is checked for the path being added,
    // and an entry already stored is kept.
    Store("HV MRU List", {Folder("X")});
    LoadMruList("MRU Folders", combo_);
    AddToMruList(combo_, "MRU Folders", Folder("missing").c_str(), MruKind::Folder);
    AddToMruList(combo_, "MRU Folders", file_.c_str(), MruKind::Folder);
    EXPECT_EQ(Stored("MRU Folders", 2), (std::vector<std::string>{Folder("X"), FreshIni::kAbsent}));
    // Both sections share one combo box, so it is loaded again before the other list is extended.
    LoadMruList("HV MRU List", combo_);
    AddToMruList(combo_, "HV MRU List", Folder("Y").c_str(), MruKind::File);
    EXPECT_EQ(Stored("HV MRU List", 2), (std::vector<std::string>{Folder("X"), FreshIni::kAbsent}));

    AddToMruList(combo_, "HV MRU List", file_.c_str(), MruKind::File);
    EXPECT_EQ(Stored("HV MRU List", 2), (std::vector<std::string>{Folder("X"), file_}));
    EXPECT_EQ(Items(), (std::vector<std::string>{file_, Folder("X")}));
    // The added path is at the top of the list and becomes the selection.
    EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 0);
}

}  // namespace
