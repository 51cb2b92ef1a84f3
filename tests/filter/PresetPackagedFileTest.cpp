/*
 * Checks that PackagedImpulseFile gives each object a private temporary file: Place creates it
 * empty, Path names it, and the destructor removes it. Placing it in a second folder moves it, and
 * a folder that cannot be used sends it to the user's temporary folder instead. The tests judge by
 * the file system, mostly through IsIn, which compares file identity rather than spelling.
 */
#include "filter/PackagedImpulse.h"
#include "tests/filter/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The file must exist; equivalent then matches the two paths even when one spells the folder
// differently, for example with short 8.3 names.
bool IsIn(const std::string& path, const std::string& folder) {
    return fs::equivalent(fs::path(folder) / fs::path(path).filename(), fs::path(path));
}

TEST(PresetPackagedFile, EachObjectHasItsOwnFileInTheModuleFolder) {
    ScratchFolder folder;
    auto first = std::make_unique<PackagedImpulseFile>();
    auto second = std::make_unique<PackagedImpulseFile>();
    first->Place(folder.Path());
    second->Place(folder.Path());

    for (const PackagedImpulseFile* file : {first.get(), second.get()}) {
        ASSERT_FALSE(file->Path().empty());
        EXPECT_TRUE(IsIn(file->Path(), folder.Path()));
        EXPECT_EQ(fs::file_size(file->Path()), 0u);
        std::string name = fs::path(file->Path()).filename().string();
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(name.rfind("~WV", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".TMP") << name;
    }
    EXPECT_NE(first->Path(), second->Path());

    const std::string firstPath = first->Path();
    const std::string secondPath = second->Path();
    // The surviving file gets contents of its own, so the check after the first reset shows that
    // they are untouched.
    WriteWholeFile(secondPath, PatternBytes(64, 1));
    first.reset();
    EXPECT_FALSE(fs::exists(firstPath));
    EXPECT_EQ(ReadWholeFile(secondPath), PatternBytes(64, 1));
    second.reset();
    EXPECT_FALSE(fs::exists(secondPath));
}

TEST(PresetPackagedFile, UnwritableModuleFolderFallsBackToTheTemporaryFolder) {
    ScratchFolder folder;
    PackagedImpulseFile file;
    // This subfolder is never created, so no file can be made in it.
    file.Place(folder.File("not-there"));
    ASSERT_FALSE(file.Path().empty());
    EXPECT_TRUE(IsIn(file.Path(), UserTempFolder())) << file.Path() << " in " << UserTempFolder();
    EXPECT_TRUE(fs::exists(file.Path()));
}

TEST(PresetPackagedFile, PlacingAgainMovesTheFile) {
    ScratchFolder one;
    ScratchFolder two;
    PackagedImpulseFile file;
    file.Place(one.Path());
    const std::string earlier = file.Path();
    file.Place(two.Path());
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_TRUE(IsIn(file.Path(), two.Path()));
}

}  // namespace
