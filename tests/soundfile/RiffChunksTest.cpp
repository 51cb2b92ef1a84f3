/*
 * Runs the RIFF chunk functions on small files that are built in memory, written to a scratch
 * directory and opened as ByteFile. Reading starts with the form header, which gives the bytes
 * left for chunks; a search lowers that budget as it passes headers and bodies, and the found body
 * is then read or skipped. Writing puts down headers first and corrects sizes afterwards. A
 * chunk's size field leaves out the pad byte after an odd body, while positions and budgets
 * include it. Expected offsets are sums: 12 for the RIFF header with its form type, 8 for each
 * chunk header, then the bodies.
 */
#include "soundfile/RiffChunks.h"

#include <gtest/gtest.h>

#include "tests/soundfile/WaveFixtures.h"

using namespace wavefixtures;

namespace {

constexpr FourCC kFmt = MakeFourCC("fmt ");
constexpr FourCC kFact = MakeFourCC("fact");
constexpr FourCC kData = MakeFourCC("data");
constexpr FourCC kInfo = MakeFourCC("INFO");

// 'R' (0x52) comes first in the file and so ends up in the lowest byte.
static_assert(MakeFourCC("RIFF") == 0x46464952u, "ids read as little-endian numbers");

// A file with the given bytes, opened for reading.
struct OpenBytes {
    // Declared before file, so the directory is destroyed after the file object that uses it.
    ScratchDir dir;
    ByteFile file;
    explicit OpenBytes(const Bytes& bytes, ByteFileMode mode = ByteFileMode::Read) {
        std::string path = dir.Write("f.bin", bytes);
        // ASSERT_TRUE returns from the enclosing function, which a constructor doesn't allow, so a
        // failed open is only recorded here.
        EXPECT_TRUE(file.Open(path.c_str(), mode));
    }
};

Bytes Header(const char* id, uint32_t size) {
    Bytes b;
    PutId(b, id);
    Put32(b, size);
    return b;
}

TEST(RiffChunks, ChunkHeaderResults) {
    struct Case {
        Bytes bytes;
        int32_t result;
        int32_t positionAfter;
    };
    // A size with its top bit set is refused, yet the header has been consumed and both outputs
    // are filled in. A position of -1 marks the cases where the header itself is incomplete and
    // nothing more is checked.
    const Case cases[] = {
        {Header("data", 12), kRiffOk, 8},
        {Header("data", 0x7FFFFFFF), kRiffOk, 8},
        {Header("data", 0x80000000u), kRiffBadSize, 8},
        {Header("data", 0xFFFFFFFFu), kRiffBadSize, 8},
        {Bytes{'d', 'a', 't', 'a', 1, 0, 0}, kRiffReadFailed, -1},
        {Bytes{}, kRiffReadFailed, -1},
    };
    for (const Case& c : cases) {
        OpenBytes f(c.bytes);
        FourCC id = 0;
        uint32_t size = 0;
        EXPECT_EQ(RiffReadChunkHeader(f.file, &id, &size), c.result);
        if (c.positionAfter >= 0) {
            EXPECT_EQ(f.file.Tell(), c.positionAfter);
            EXPECT_EQ(id, kData);
            EXPECT_EQ(size, Get32(c.bytes, 4));
        }
    }
}

TEST(RiffChunks, FormHeaderResults) {
    Bytes riffx = Riff("WAVE", {});
    riffx[3] = 'X';
    // Streaming writers leave sizes they could not know: the chunks then run
    // to the end of the file (10 bytes here).
    auto withSize = [](uint32_t size) {
        // 22 bytes in all: the true RIFF size is 14, and taking off the form type leaves 10 for
        // chunks. A stored 8 is obeyed and leaves 4; a stored 15 already passes the end and is
        // replaced by what the file holds.
        Bytes b = Riff("WAVE", {Chunk("data", {1, 2})});
        Set32(b, 4, size);
        return b;
    };
    struct Case {
        Bytes bytes;
        int32_t result;
        int32_t remaining;
    };
    const Case cases[] = {
        {Riff("WAVE", {Chunk("data", {1, 2})}), kRiffOk, 10},
        {withSize(8), kRiffOk, 4},  // trailing bytes beyond the RIFF size are not its chunks
        {withSize(15), kRiffOk, 10},
        {withSize(0x7FFFFFFFu), kRiffOk, 10},
        {withSize(0x80000000u), kRiffOk, 10},
        {withSize(0xFFFFFFFFu), kRiffOk, 10},
        {Bytes{'R', 'I', 'F', 'F', 4, 0, 0}, kRiffNoRiffId, 0},
        {Bytes{}, kRiffNoRiffId, 0},
        {riffx, kRiffNoRiffId, 0},
        {Header("RIFF", 4), kRiffReadFailed, 0},
    };
    for (const Case& c : cases) {
        OpenBytes f(c.bytes);
        int32_t remaining = 0;
        FourCC form = 0;
        EXPECT_EQ(RiffReadFormHeader(f.file, &remaining, &form), c.result);
        if (c.result == kRiffOk) {
            EXPECT_EQ(remaining, c.remaining);
            EXPECT_EQ(form, MakeFourCC("WAVE"));
            EXPECT_EQ(f.file.Tell(), 12);
        }
    }
}

TEST(RiffChunks, FindChunkCountsTheBudget) {
    // "fmt " 16, "fact" 4, "data" 5 (odd, padded).
    Bytes file = Riff("WAVE", {Chunk("fmt ", Bytes(16, 1)), Chunk("fact", Bytes(4, 2)), Chunk("data", Bytes(5, 3))});
    OpenBytes f(file);
    int32_t remaining = 0;
    FourCC form = 0;
    ASSERT_EQ(RiffReadFormHeader(f.file, &remaining, &form), kRiffOk);
    // "data" takes 14: its header, five bytes and the pad.
    ASSERT_EQ(remaining, 24 + 12 + 14);
    uint32_t size = 0;
    ASSERT_EQ(RiffFindChunk(f.file, kData, &size, &remaining), kRiffOk);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(f.file.Tell(), 12 + 24 + 12 + 8);
    // Leaves 6. Both skipped chunks are charged in full, but of "data" only the header is.
    EXPECT_EQ(remaining, 50 - 8 - 16 - 8 - 4 - 8);

    // The found body is not counted: searching on from there runs out.
    ASSERT_EQ(RiffSkipBody(f.file, size), 6);
    remaining -= 6;
    EXPECT_EQ(RiffFindChunk(f.file, kFmt, &size, &remaining), kRiffNotFound);
    EXPECT_EQ(remaining, 0);
}

TEST(RiffChunks, FindChunkStopsBeforeReadingWhenTheBudgetIsShort) {
    OpenBytes f(Riff("WAVE", {Chunk("data", {1})}));
    ASSERT_EQ(f.file.Seek(12, SeekOrigin::Begin), 12);
    uint32_t size = 0;
    // One byte short of a chunk header, so neither the budget nor the position may change,
    // although a matching chunk comes next.
    int32_t remaining = 7;
    EXPECT_EQ(RiffFindChunk(f.file, kData, &size, &remaining), kRiffNotFound);
    EXPECT_EQ(remaining, 7);
    EXPECT_EQ(f.file.Tell(), 12);
}

TEST(RiffChunks, FindChunkSkipsABodyThatRunsPastTheBudgetInFull) {
    // The budget ends inside "fmt "; its body is skipped by its own size and
    // the search ends with a negative budget.
    OpenBytes f(Riff("WAVE", {Chunk("fmt ", Bytes(16, 0)), Chunk("data", {1, 2})}));
    ASSERT_EQ(f.file.Seek(12, SeekOrigin::Begin), 12);
    uint32_t size = 0;
    int32_t remaining = 12;
    EXPECT_EQ(RiffFindChunk(f.file, kData, &size, &remaining), kRiffNotFound);
    // -12. Skipping by the chunk's own size leaves the file at the "data" header, not in the
    // middle of a body.
    EXPECT_EQ(remaining, 12 - 8 - 16);
    EXPECT_EQ(f.file.Tell(), 12 + 24);
}

TEST(RiffChunks, UnboundedSearchesEndAtTheEndOfTheFile) {
    Bytes file = Riff("WAVE", {Chunk("JUNK", {}), Chunk("JUNK", {}), Chunk("fmt ", Bytes(3, 9))});
    uint32_t size = 0;
    {
        OpenBytes f(file);
        ASSERT_EQ(f.file.Seek(12, SeekOrigin::Begin), 12);
        // The same exhausted search has two results: RiffSeekChunk reports the end of the file,
        // while RiffFindChunk without a budget reports the failed header read.
        EXPECT_EQ(RiffSeekChunk(f.file, kData, &size), kRiffEndOfFile);
        ASSERT_EQ(f.file.Seek(12, SeekOrigin::Begin), 12);
        EXPECT_EQ(RiffFindChunk(f.file, kData, &size, nullptr), kRiffReadFailed);
        ASSERT_EQ(f.file.Seek(12, SeekOrigin::Begin), 12);
        ASSERT_EQ(RiffSeekChunk(f.file, kFmt, &size), kRiffOk);
        EXPECT_EQ(size, 3u);
        EXPECT_EQ(f.file.Tell(), 12 + 16 + 8);
    }
    // Sizes that would move beyond the 32-bit offsets end the walk instead of
    // wrapping; a size with its top bit set is refused by the header read.
    for (uint32_t huge : {0x7FFFFFFFu, 0x7FFFFFFEu, 0x80000000u, 0xFFFFFFFFu}) {
        Bytes bad = file;
        // Offset 16 is the size of the first JUNK, whose body starts at 20. From there even
        // 0x7FFFFFFE passes the largest signed 32-bit offset, and 0x7FFFFFFF is odd and would need
        // a pad byte as well.
        Set32(bad, 16, huge);
        OpenBytes f(bad);
        ASSERT_EQ(f.file.Seek(12, SeekOrigin::Begin), 12);
        int32_t result = RiffSeekChunk(f.file, kFmt, &size);
        EXPECT_EQ(result, huge & 0x80000000u ? kRiffBadSize : kRiffEndOfFile) << huge;
    }
}

TEST(RiffChunks, FindListSkipsOtherListTypes) {
    Bytes adtl;
    PutId(adtl, "adtl");
    adtl.insert(adtl.end(), {1, 2, 3});  // odd: padded
    Bytes info;
    PutId(info, "INFO");
    Bytes inam = Chunk("INAM", {'a', 'b', 0});
    info.insert(info.end(), inam.begin(), inam.end());
    // The first LIST has two bytes, too few for a list type. Reading four there would run into the
    // next header, so it has to be skipped by its size.
    Bytes file = Riff("WAVE", {Chunk("fmt ", Bytes(16, 0)), Chunk("LIST", {0, 0}), Chunk("LIST", adtl),
                               Chunk("data", {}), Chunk("LIST", info)});
    OpenBytes f(file);
    // The result is what follows the list type: 16 - 4 = 12, exactly the INAM chunk, at whose
    // header the file now stands.
    EXPECT_EQ(RiffFindList(f.file, kInfo), static_cast<int32_t>(info.size()) - 4);
    EXPECT_EQ(f.file.Tell(), static_cast<int32_t>(file.size() - inam.size()));
    // The file stands inside the INFO list here. Getting kRiffNoList and not kRiffNotRiff shows
    // that the search goes back to the RIFF header first.
    EXPECT_EQ(RiffFindList(f.file, MakeFourCC("exif")), kRiffNoList);
}

TEST(RiffChunks, FindListFailures) {
    Bytes shortType = Riff("WAVE", {});
    Bytes header = Header("LIST", 8);
    // The list is appended without raising the RIFF size, which stays 4. The search still reaches
    // it, so it isn't limited by that size, and then fails on a list type cut to two bytes.
    shortType.insert(shortType.end(), header.begin(), header.end());
    shortType.insert(shortType.end(), {'I', 'N'});
    const std::pair<Bytes, int32_t> cases[] = {
        {Bytes{'R', 'I', 'F'}, kRiffNotRiff},
        {Header("RIFX", 4), kRiffNotRiff},
        {Header("RIFF", 4), kRiffNotRiff},
        {Riff("WAVE", {Chunk("data", {1, 2})}), kRiffNoList},
        {shortType, kRiffNotRiff},
    };
    for (const auto& [bytes, result] : cases) {
        OpenBytes f(bytes);
        EXPECT_EQ(RiffFindList(f.file, kInfo), result);
    }
}

TEST(RiffChunks, OddBodiesArePadded) {
    OpenBytes f(Bytes{1, 2, 3, 4, 5, 0, 7, 8});
    EXPECT_EQ(RiffSkipBody(f.file, 5), 6);
    EXPECT_EQ(f.file.Tell(), 6);
    ASSERT_EQ(f.file.Seek(0, SeekOrigin::Begin), 0);
    uint8_t body[5] = {};
    EXPECT_EQ(RiffReadBody(f.file, body, 5), kRiffOk);
    EXPECT_EQ(body[4], 5);
    EXPECT_EQ(f.file.Tell(), 6);
    // Two bytes are left at offset 6, one fewer than asked for.
    EXPECT_EQ(RiffReadBody(f.file, body, 3), kRiffReadFailed);
    // An odd last body may lack its pad byte.
    ASSERT_EQ(f.file.Seek(3, SeekOrigin::Begin), 3);
    // The five bytes end exactly at the end of the file, where the pad byte would follow.
    EXPECT_EQ(RiffReadBody(f.file, body, 5), kRiffOk);
}

TEST(RiffChunks, ReadBodyTakesLargeBodiesInOneTransfer) {
    // Longer than a 16-bit count can express, and odd with no pad byte after it.
    Bytes big(70001);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    OpenBytes f(big);
    Bytes body(big.size());
    EXPECT_EQ(RiffReadBody(f.file, body.data(), static_cast<uint32_t>(body.size())), kRiffOk);
    EXPECT_EQ(body, big);
}

TEST(RiffChunks, WritingAFileChunkByChunk) {
    ScratchDir dir;
    std::string path = dir.Path("w.riff");
    ByteFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ByteFileMode::Create));
    // The size of 4 covers only the form type; later steps add the chunks.
    ASSERT_EQ(RiffWriteFormHeader(file, MakeFourCC("WVIP"), 4), kRiffOk);
    RiffChunkMark mark;
    ASSERT_EQ(RiffBeginChunk(file, kFmt, &mark), kRiffOk);
    // 12 for the form header and 4 for the chunk id: the place RiffEndChunk returns to once the
    // length is known.
    EXPECT_EQ(mark.SizeOffset, 16);
    ASSERT_TRUE(file.Write("abc", 3));
    ASSERT_EQ(RiffEndChunk(file, mark), kRiffOk);
    EXPECT_EQ(file.Tell(), 12 + 8 + 4);
    ASSERT_EQ(RiffWriteChunkHeader(file, kData, 2), kRiffOk);
    ASSERT_TRUE(file.Write("xy", 2));
    // A chunk written with RiffWriteChunkHeader has to be added by the caller: 8 + 2. The marked
    // chunk's 12 bytes are counted by its begin and end calls, which gives 4 + 12 + 10 = 26.
    ASSERT_EQ(RiffAddToFormSize(file, 10), kRiffOk);
    EXPECT_EQ(file.Tell(), 34);
    file.Close();
    Bytes expected = Riff("WVIP", {Chunk("fmt ", {'a', 'b', 'c'}), Chunk("data", {'x', 'y'})});
    EXPECT_EQ(ReadAll(path), expected);
}

TEST(RiffChunks, AddToFormSizeKeepsThePosition) {
    Bytes file = Riff("WAVE", {});
    file.insert(file.end(), 20, 0);
    OpenBytes f(file, ByteFileMode::ReadWrite);
    ASSERT_EQ(f.file.Seek(0, SeekOrigin::End), 32);
    EXPECT_EQ(RiffAddToFormSize(f.file, 20), kRiffOk);
    EXPECT_EQ(f.file.Tell(), 32);
    f.file.Close();
    // The old size of 4 plus 20. The value isn't worked out from the file's length.
    EXPECT_EQ(Get32(ReadAll(f.dir.Path("f.bin")), 4), 24u);
}

TEST(RiffChunks, WriteFailuresGiveTheirCodes) {
    // A file opened read-only refuses every write; the position is kept.
    OpenBytes f(Riff("WAVE", {Chunk("data", {1, 2})}));
    ASSERT_EQ(f.file.Seek(12, SeekOrigin::Begin), 12);
    EXPECT_EQ(RiffWriteFormHeader(f.file, kData, 4), kRiffWriteFailed);
    EXPECT_EQ(RiffWriteChunkHeader(f.file, kData, 4), kRiffWriteFailed);
    // The last argument replaces the code returned on failure, so a caller can report which part
    // it was writing.
    EXPECT_EQ(RiffWriteChunkHeader(f.file, kData, 4, kRiffInfoWriteFailed), kRiffInfoWriteFailed);
    RiffChunkMark mark;
    EXPECT_EQ(RiffBeginChunk(f.file, kData, &mark, kRiffInfoWriteFailed), kRiffInfoWriteFailed);
    // Away from the RIFF size at offset 4, so that a position left there by the attempt would
    // show.
    ASSERT_EQ(f.file.Seek(14, SeekOrigin::Begin), 14);
    EXPECT_EQ(RiffAddToFormSize(f.file, 8), kRiffWriteFailed);
    EXPECT_EQ(f.file.Tell(), 14);
    // A file too short to hold a RIFF size.
    OpenBytes tiny(Bytes{'R', 'I', 'F', 'F', 1}, ByteFileMode::ReadWrite);
    ASSERT_EQ(tiny.file.Seek(5, SeekOrigin::Begin), 5);
    EXPECT_EQ(RiffAddToFormSize(tiny.file, 8), kRiffWriteFailed);
    EXPECT_EQ(tiny.file.Tell(), 5);
}

}  // namespace
