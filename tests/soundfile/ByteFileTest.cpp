/*
 * Exercises ByteFile on small files in a scratch folder, checking its results against the bytes
 * that ReadAll finds on disk. The tests cover the three open modes, reads and seeks at the edges
 * of a file, calls on an object with no file open, and the handover of an open file by move. The
 * static Remove and Replace are tested by what they leave in the folder. Outside Windows, a last
 * test tries paths that are not regular files.
 */
#include "soundfile/ByteFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/soundfile/WaveFixtures.h"

using namespace wavefixtures;

namespace {

TEST(ByteFile, CreateWriteReadBack) {
    ScratchDir dir;
    std::string path = dir.Path("a.bin");
    {
        ByteFile file;
        ASSERT_TRUE(file.Open(path.c_str(), ByteFileMode::Create));
        ASSERT_TRUE(file.Write("abcdef", 6));
        EXPECT_EQ(file.Tell(), 6);
        EXPECT_EQ(file.Size(), 6);
        // Writing left the position at 6, the end of the file, so reading needs a seek back first.
        ASSERT_EQ(file.Seek(1, SeekOrigin::Begin), 1);
        char two[2];
        ASSERT_TRUE(file.Read(two, 2));
        EXPECT_EQ(std::string(two, 2), "bc");
    }
    // The block above has no Close: its end destroys the object, and the bytes must be complete on
    // disk after that.
    EXPECT_EQ(ReadAll(path), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));

    // Create truncates; ReadWrite keeps the contents and writes in place.
    ByteFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ByteFileMode::ReadWrite));
    ASSERT_TRUE(file.Write("XY", 2));
    file.Close();
    EXPECT_EQ(ReadAll(path), (Bytes{'X', 'Y', 'c', 'd', 'e', 'f'}));
    ASSERT_TRUE(file.Open(path.c_str(), ByteFileMode::Create));
    EXPECT_EQ(file.Size(), 0);
}

TEST(ByteFile, ShortReadIsAFailure) {
    ScratchDir dir;
    std::string path = dir.Write("three.bin", {1, 2, 3});
    ByteFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ByteFileMode::Read));
    uint8_t buffer[4] = {};
    EXPECT_FALSE(file.Read(buffer, 4));
    // Start again from a known position, as the test makes no assumption about where the failed
    // read left it.
    ASSERT_EQ(file.Seek(0, SeekOrigin::Begin), 0);
    EXPECT_TRUE(file.Read(buffer, 3));
    EXPECT_FALSE(file.Read(buffer, 1));
    // Asking for nothing succeeds even at the end of the file.
    EXPECT_TRUE(file.Read(buffer, 0));
    // A read-only file refuses writes.
    EXPECT_FALSE(file.Write(buffer, 1));
}

TEST(ByteFile, SeekFromEachOriginAndOutOfRange) {
    ScratchDir dir;
    std::string path = dir.Write("ten.bin", Bytes(10, 7));
    ByteFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ByteFileMode::Read));
    struct Case {
        int32_t offset;
        SeekOrigin origin;
        int32_t expected;  // -1: refused, position unchanged
    };
    // The cases run in order on one open file, so a Current offset counts from the last accepted
    // position: 4 + 2 = 6, and 7 - 8 is refused because it falls before the start. Seeking past
    // the end is allowed (10 + 20 = 30), but 3 + INT32_MAX does not fit the 32-bit result and is
    // refused.
    const Case cases[] = {
        {4, SeekOrigin::Begin, 4},     {2, SeekOrigin::Current, 6},          {-3, SeekOrigin::End, 7},
        {-8, SeekOrigin::Current, -1}, {-1, SeekOrigin::Begin, -1},          {20, SeekOrigin::End, 30},
        {3, SeekOrigin::Begin, 3},     {INT32_MAX, SeekOrigin::Current, -1}, {INT32_MAX, SeekOrigin::Begin, INT32_MAX},
    };
    int32_t position = 0;
    for (const Case& c : cases) {
        int32_t result = file.Seek(c.offset, c.origin);
        EXPECT_EQ(result, c.expected) << c.offset;
        if (result >= 0)
            position = result;
        EXPECT_EQ(file.Tell(), position);
    }
    // Past the end a read fails and nothing grows.
    ASSERT_EQ(file.Seek(30, SeekOrigin::Begin), 30);
    uint8_t byte;
    EXPECT_FALSE(file.Read(&byte, 1));
    EXPECT_EQ(file.Size(), 10);
}

TEST(ByteFile, MissingFilesAndClosedObjects) {
    ScratchDir dir;
    std::string missing = dir.Path("missing.bin");
    ByteFile file;
    EXPECT_FALSE(file.Open(missing.c_str(), ByteFileMode::Read));
    EXPECT_FALSE(file.Open(missing.c_str(), ByteFileMode::ReadWrite));
    // ReadWrite must not create the file it fails to find.
    EXPECT_FALSE(Exists(missing));
    EXPECT_FALSE(file.Open(dir.Path("no-such-folder/x.bin").c_str(), ByteFileMode::Create));
    EXPECT_FALSE(file.IsOpen());
    // After the failed opens the object has no file: transfers return false, and the position and
    // size calls return -1 instead of a number that could pass for a real one.
    uint8_t byte = 0;
    EXPECT_FALSE(file.Read(&byte, 1));
    EXPECT_FALSE(file.Write(&byte, 1));
    EXPECT_EQ(file.Seek(0, SeekOrigin::Begin), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Size(), -1);
    EXPECT_FALSE(ByteFile::Remove(missing.c_str()));
}

TEST(ByteFile, MoveHandsOverTheFileAndRemoveDeletes) {
    ScratchDir dir;
    std::string path = dir.Path("moved.bin");
    ByteFile first;
    ASSERT_TRUE(first.Open(path.c_str(), ByteFileMode::Create));
    ByteFile second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_TRUE(second.Write("z", 1));
    ByteFile third;
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    // The position travels with the file: the byte written through second still counts in third.
    EXPECT_EQ(third.Tell(), 1);
    // Closed before Remove, since Windows by default does not delete a file that is still open.
    third.Close();
    EXPECT_TRUE(ByteFile::Remove(path.c_str()));
    EXPECT_FALSE(Exists(path));
}

TEST(ByteFile, ReplacePutsTheNewFileOverAnOldOne) {
    ScratchDir dir;
    std::string target = dir.Write("target.bin", {1, 2, 3});
    std::string fresh = dir.Write("fresh.bin", {9});
    ASSERT_TRUE(ByteFile::Replace(fresh.c_str(), target.c_str()));
    EXPECT_EQ(ReadAll(target), (Bytes{9}));
    EXPECT_FALSE(Exists(fresh));
    // The first call used up fresh.bin, so this one has no source; it must fail without harming
    // the target.
    EXPECT_FALSE(ByteFile::Replace(fresh.c_str(), target.c_str()));
    EXPECT_EQ(ReadAll(target), (Bytes{9}));
}

TEST(ByteFile, TwoReadersShareAFile) {
    ScratchDir dir;
    std::string path = dir.Write("shared.bin", {1, 2});
    ByteFile a, b;
    ASSERT_TRUE(a.Open(path.c_str(), ByteFileMode::Read));
    ASSERT_TRUE(b.Open(path.c_str(), ByteFileMode::Read));
    uint8_t x = 0, y = 0;
    EXPECT_TRUE(a.Read(&x, 1));
    EXPECT_TRUE(b.Read(&y, 1));
    // Each object keeps its own position. With a shared one, b would read the second byte, 2,
    // instead of 1.
    EXPECT_EQ(x, y);
}

#ifndef _WIN32
// Opening a FIFO would wait for its other end; devices are no sound files.
TEST(ByteFile, OnlyRegularFilesOpen) {
    ScratchDir dir;
    const std::string fifo = dir.Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null"), dir.Path("")})
        for (ByteFileMode mode : {ByteFileMode::Read, ByteFileMode::ReadWrite, ByteFileMode::Create}) {
            // A new object for each pair of path and mode, so that no earlier attempt can
            // influence the result.
            ByteFile file;
            EXPECT_FALSE(file.Open(path.c_str(), mode)) << path << " " << static_cast<int>(mode);
            EXPECT_FALSE(file.IsOpen());
        }
}
#endif

}  // namespace
