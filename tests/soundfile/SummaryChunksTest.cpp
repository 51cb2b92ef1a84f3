/*
 * Tests how a wave file's summary is read, written and copied: the texts in the INFO list and the
 * DISP chunks with a text or a picture. SummaryStrings holds one text per INFO slot and DispTable
 * one block per DISP format; the readers fill them from a file, and the writers append them as
 * chunks and raise the RIFF size. Slot kInfoFieldDispSlot links the two: it can be read from an
 * INFO list but is never written to one, and CopySummary turns it into a DISP text. Most tests
 * build a file, run one operation, then compare codes, contents or whole files byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "soundfile/ByteFile.h"
#include "soundfile/DispChunks.h"
#include "soundfile/DispTable.h"
#include "soundfile/InfoFieldList.h"
#include "soundfile/RiffChunks.h"
#include "soundfile/SummaryCopy.h"
#include "soundfile/SummaryStrings.h"
#include "tests/soundfile/WaveFixtures.h"

using namespace wavefixtures;

namespace {

// Slot numbers follow the order of the INFO field table, so they must change with it.
constexpr uint32_t kSlotName = 14;      // INAM
constexpr uint32_t kSlotComments = 3;   // ICMT
constexpr uint32_t kSlotCopyright = 4;  // ICOP

// The fields have to be finished chunks, pad bytes included, because they are joined as they are.
Bytes InfoList(std::initializer_list<Bytes> fields) {
    Bytes body;
    PutId(body, "INFO");
    for (const Bytes& f : fields)
        body.insert(body.end(), f.begin(), f.end());
    return Chunk("LIST", body);
}

// The format number is part of the chunk's body, so the stored size is four more than the data.
Bytes Disp(uint32_t format, const Bytes& data) {
    Bytes body;
    Put32(body, format);
    body.insert(body.end(), data.begin(), data.end());
    return Chunk("DISP", body);
}

Bytes SomeWave() { return Chunk("data", Samples16({1, -1, 2, -2})); }

class SummaryFile : public ::testing::Test {
protected:
    // Writes bytes to a scratch file and opens it for reading and writing.
    ByteFile& Open(const Bytes& bytes, const char* name = "s.wav") {
        path_ = dir_.Write(name, bytes);
        EXPECT_TRUE(file_.Open(path_.c_str(), ByteFileMode::ReadWrite));
        return file_;
    }
    // Closes the file before reading it back from disk. Anything a test still needs from the open
    // file, such as its size, has to be taken first.
    Bytes Contents() {
        file_.Close();
        return ReadAll(path_);
    }

    // Declared first, so the directory is destroyed after file_.
    ScratchDir dir_;
    std::string path_;
    ByteFile file_;
};

TEST(SummaryStrings, SlotsHoldTheirOwnCopies) {
    SummaryStrings s;
    char text[] = "Hall";
    EXPECT_EQ(s.Set(kSlotName, text), 0);
    text[0] = 'W';
    EXPECT_STREQ(s.Get(kSlotName), "Hall");
    EXPECT_EQ(s.Get(0), nullptr);
    // An empty text clears the slot just as null does, so Get returns null and never "".
    EXPECT_EQ(s.Set(kSlotName, ""), 0);
    EXPECT_EQ(s.Get(kSlotName), nullptr);
    EXPECT_EQ(s.Set(23, "Scheme"), 0);
    // 23 is the last slot, the one for DISP; 24 is refused by both calls.
    EXPECT_STREQ(s.Get(23), "Scheme");
    EXPECT_EQ(s.Set(24, "x"), -1);
    EXPECT_EQ(s.Get(24), nullptr);
    EXPECT_EQ(s.Set(23, nullptr), 0);
    EXPECT_EQ(s.Get(23), nullptr);
}

TEST(DispTable, FindsSetsAndClearsItsTwoFormats) {
    DispTable t;
    // Find gives the entry's index, not the format number: text is entry 0 and the picture entry
    // 1. An unsupported format gives -3, from Set too.
    EXPECT_EQ(t.Find(kDispFormatText), 0);
    EXPECT_EQ(t.Find(kDispFormatDib), 1);
    EXPECT_EQ(t.Find(2), -3);
    const uint8_t dib[3] = {1, 2, 3};
    EXPECT_EQ(t.Set(kDispFormatDib, 3, dib), 0);
    EXPECT_EQ(t.Entry(1).Size, 3u);
    EXPECT_EQ(std::memcmp(t.Entry(1).Data.get(), dib, 3), 0);
    EXPECT_EQ(t.Set(2, 3, dib), -3);
    // Size 0 empties the entry even though the pointer is valid.
    EXPECT_EQ(t.Set(kDispFormatDib, 0, dib), 0);
    EXPECT_EQ(t.Entry(1).Data, nullptr);
    EXPECT_EQ(t.Set(kDispFormatText, 3, dib), 0);
    t.Clear();
    EXPECT_EQ(t.Entry(0).Data, nullptr);
    EXPECT_EQ(t.Entry(0).Size, 0u);
}

TEST_F(SummaryFile, ReadInfoFieldFindsOneFieldPastOddSizedOnes) {
    // "INAM" of size 11 (ten characters and the zero, then one pad byte).
    ByteFile& f = Open(Riff("WAVE", {Chunk("LIST", Bytes{'a', 'd', 't', 'l'}), SomeWave(),
                                     InfoList({Chunk("INAM", Text("Large Hall")), Chunk("ICMT", Text("Two omnis"))})}));
    char buffer[128] = "junk";
    // The field lies behind an odd one, so it is found only if the pad byte is skipped. The result
    // counts characters without the terminator.
    EXPECT_EQ(ReadInfoField(f, MakeFourCC("ICMT"), buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "Two omnis");
    // This field comes before the one just read, so each call has to search from the front again.
    EXPECT_EQ(ReadInfoField(f, MakeFourCC("INAM"), buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "Large Hall");
    strcpy(buffer, "junk");
    // A list that lacks the field gives 0 and an empty text; a file with no INFO list gives -2.
    EXPECT_EQ(ReadInfoField(f, MakeFourCC("IART"), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(SummaryFile, ReadInfoFieldCutsToTheCapacity) {
    ByteFile& f = Open(Riff("WAVE", {InfoList({Chunk("ICMT", Text(std::string(299, 'c')))})}));
    char buffer[128];
    // The text is cut to the capacity less two: 128 gives 126. With a capacity of 1 there is room
    // for the terminator alone.
    EXPECT_EQ(ReadInfoField(f, MakeFourCC("ICMT"), buffer, sizeof buffer), 126);
    EXPECT_EQ(std::string(buffer), std::string(126, 'c'));
    char tiny[1] = {'x'};
    EXPECT_EQ(ReadInfoField(f, MakeFourCC("ICMT"), tiny, sizeof tiny), 0);
    EXPECT_EQ(tiny[0], 0);
}

TEST_F(SummaryFile, ReadInfoFieldCutByTheEndOfTheFileLeavesATerminatedText) {
    Bytes file = Riff("WAVE", {InfoList({Chunk("ICMT", Text("Two omnis in the nave"))})});
    // 21 characters and the zero make 22 bytes, so there is no pad byte; taking off 7 leaves 15.
    file.resize(file.size() - 7);  // the zero and six characters
    ByteFile& f = Open(file);
    // Filled to its end, so that a missing terminator makes strlen run off it.
    const uint32_t capacity = 64;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    std::memset(buffer.get(), 'x', capacity);
    // The call reports failure, yet what was read before the end stays in the buffer.
    EXPECT_EQ(ReadInfoField(f, MakeFourCC("ICMT"), buffer.get(), capacity), -1);
    EXPECT_EQ(std::strlen(buffer.get()), 15u);
    EXPECT_STREQ(buffer.get(), "Two omnis in th");
}

TEST_F(SummaryFile, ReadInfoFieldFailures) {
    char buffer[32];
    struct Case {
        const char* Name;
        Bytes File;
        int32_t Result;
    };
    Bytes cutList = Riff("WAVE", {InfoList({Chunk("INAM", Text("Hall"))})});
    // The padded text takes the last 6 bytes, so the other 4 are the size field: only the id
    // "INAM" is left.
    cutList.resize(cutList.size() - 10);  // the sub-chunk header is cut
    const Case cases[] = {
        {"no INFO list", Riff("WAVE", {SomeWave()}), -2},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, -1},
        {"empty file", Bytes{}, -1},
        {"cut list", cutList, -1},
    };
    for (const Case& c : cases) {
        ByteFile& f = Open(c.File);
        EXPECT_EQ(ReadInfoField(f, MakeFourCC("INAM"), buffer, sizeof buffer), c.Result) << c.Name;
        EXPECT_STREQ(buffer, "") << c.Name;
        // The next case writes the same path, so the file is closed first.
        file_.Close();
    }
}

TEST_F(SummaryFile, ReadInfoListStoresKnownFieldsAndSkipsOthers) {
    // Eight bytes with a zero after "Nave": the text ends there, not at the chunk's size.
    Bytes withZero = Text("Nave");
    withZero.insert(withZero.end(), {'x', 'y', 0});
    ByteFile& f = Open(Riff("WAVE", {SomeWave(), InfoList({
                                                     Chunk("INAM", Text("First")),
                                                     Chunk("ZZZZ", Text("unknown field")),
                                                     Chunk("ICOP", Text("2023 Nordlys")),
                                                     Chunk("ICMT", Text(std::string(1500, 'm'))),
                                                     Chunk("INAM", withZero),
                                                     Chunk("inam", Text("lower case id")),
                                                     Chunk("DISP", Text("Scheme")),
                                                     Chunk("ISBJ", Bytes{}),
                                                 })}));
    // The list is arranged so that mistakes show. The long comment is cut, but its rest must be
    // skipped for the second INAM to be found. "inam" comes after that, so a search that ignored
    // case would overwrite "Nave". The empty ISBJ leaves its slot, 17, null.
    SummaryStrings s;
    ASSERT_EQ(ReadInfoList(f, s), 0);
    EXPECT_STREQ(s.Get(kSlotName), "Nave");  // the last occurrence, up to its first zero
    EXPECT_STREQ(s.Get(kSlotCopyright), "2023 Nordlys");
    EXPECT_EQ(std::string(s.Get(kSlotComments)), std::string(kInfoTextMaxChars, 'm'));
    EXPECT_STREQ(s.Get(kInfoFieldDispSlot), "Scheme");
    EXPECT_EQ(s.Get(17), nullptr);
    EXPECT_EQ(s.Get(0), nullptr);
}

TEST_F(SummaryFile, ReadInfoListResults) {
    SummaryStrings s;
    ByteFile& f = Open(Riff("WAVE", {SomeWave()}));
    EXPECT_EQ(ReadInfoList(f, s), -2);
    file_.Close();
    Bytes cut = Riff("WAVE", {InfoList({Chunk("INAM", Text("A longer title"))})});
    // Leaves ten of the fourteen characters. Unlike a file without a list, which gives -2, a list
    // that can't be read to its end gives -1.
    cut.resize(cut.size() - 6);  // inside the text
    ByteFile& g = Open(cut);
    EXPECT_EQ(ReadInfoList(g, s), -1);
}

TEST_F(SummaryFile, WriteInfoListOneOddField) {
    const Bytes original = Riff("WAVE", {SomeWave()});
    ByteFile& f = Open(original);
    SummaryStrings s;
    s.Set(kSlotName, "Hall");
    ASSERT_EQ(WriteInfoList(f, s), 0);
    Bytes expected = original;
    // 26 is the whole LIST chunk: 8 for its header, 4 for "INFO", 8 for the INAM header, then 5
    // bytes and a pad.
    Set32(expected, 4, Get32(original, 4) + 26);
    // The two sizes treat the pad differently: INAM stores 5 without it, while LIST stores 18,
    // which includes it.
    const Bytes list = {'L', 'I', 'S', 'T', 18, 0, 0, 0,   'I', 'N', 'F', 'O', 'I',
                        'N', 'A', 'M', 5,   0,  0, 0, 'H', 'a', 'l', 'l', 0,   0};
    expected.insert(expected.end(), list.begin(), list.end());
    EXPECT_EQ(Contents(), expected);
}

TEST_F(SummaryFile, WriteInfoListWritesNothingWithoutListFields) {
    const Bytes original = Riff("WAVE", {SomeWave()});
    ByteFile& f = Open(original);
    SummaryStrings s;
    // With no text to store, not even an empty LIST is appended.
    EXPECT_EQ(WriteInfoList(f, s), 0);
    s.Set(kInfoFieldDispSlot, "only the display text");
    EXPECT_EQ(WriteInfoList(f, s), 0);
    EXPECT_EQ(Contents(), original);
}

TEST_F(SummaryFile, InfoListRoundTrip) {
    ByteFile& f = Open(Riff("WAVE", {SomeWave()}));
    SummaryStrings written;
    // Slot k gets k + 1 copies of its own letter, so odd and even sizes alternate and a text in
    // the wrong slot shows at once.
    for (uint32_t k = 0; k < kInfoFieldCount; ++k)
        written.Set(k, std::string(k + 1, static_cast<char>('A' + k)).c_str());
    ASSERT_EQ(WriteInfoList(f, written), 0);
    SummaryStrings read;
    ASSERT_EQ(ReadInfoList(f, read), 0);
    for (uint32_t k = 0; k < kInfoFieldDispSlot; ++k)
        EXPECT_STREQ(read.Get(k), written.Get(k)) << k;
    // The DISP slot was set too, but it isn't part of the list that was written.
    EXPECT_EQ(read.Get(kInfoFieldDispSlot), nullptr);
    // Taken before Contents() closes the file. The RIFF size leaves out its own eight-byte header.
    const uint32_t size = static_cast<uint32_t>(f.Size());
    EXPECT_EQ(size, Get32(Contents(), 4) + 8);
}

TEST_F(SummaryFile, FailedWritesLeaveTheRiffSizeAlone) {
    const Bytes original = Riff("WAVE", {SomeWave()});
    const std::string path = dir_.Write("ro.wav", original);
    ByteFile f;
    ASSERT_TRUE(f.Open(path.c_str(), ByteFileMode::Read));
    SummaryStrings s;
    s.Set(kSlotName, "Hall");
    // The two writers report a failed write with different codes, -1 and -4.
    EXPECT_EQ(WriteInfoList(f, s), -1);
    DispTable t;
    t.Set(kDispFormatDib, 3, "abc");
    EXPECT_EQ(WriteDispChunks(f, t), -4);
    f.Close();
    EXPECT_EQ(ReadAll(path), original);
}

TEST_F(SummaryFile, ReadDispChunksKeepsTheLastOfEachFormat) {
    // The picture occurs twice with different lengths, so a size of 5 shows that the later one
    // replaced the first. Format 2 has no entry and is passed over.
    ByteFile& f = Open(Riff("WAVE", {Disp(kDispFormatDib, {1, 2, 3}), SomeWave(), Disp(2, {9, 9, 9, 9}),
                                     Chunk("DISP", Bytes{1, 0}),  // too small for its format: skipped
                                     Disp(kDispFormatText, Text("Hall")), Disp(kDispFormatDib, {4, 5, 6, 7, 8})}));
    DispTable t;
    ASSERT_EQ(ReadDispChunks(f, t), 0);
    // The reader goes back to the first chunk, just after the form type.
    EXPECT_EQ(f.Tell(), 12);
    ASSERT_EQ(t.Entry(1).Size, 5u);
    EXPECT_EQ(Bytes(t.Entry(1).Data.get(), t.Entry(1).Data.get() + 5), (Bytes{4, 5, 6, 7, 8}));
    ASSERT_EQ(t.Entry(0).Size, 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.Entry(0).Data.get()), "Hall");
}

TEST_F(SummaryFile, ReadDispChunksResults) {
    DispTable t;
    struct Case {
        const char* Name;
        Bytes File;
        int32_t Result;
    };
    // The codes separate two failures: -7 when there is no complete RIFF header, -5 when the
    // header is good but the form type is cut.
    const Case cases[] = {
        {"not RIFF", Bytes{'J', 'U', 'N', 'K', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, -7},
        {"short file", Bytes{'R', 'I', 'F'}, -7},
        {"no form type", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, -5},
    };
    for (const Case& c : cases) {
        ByteFile& f = Open(c.File);
        EXPECT_EQ(ReadDispChunks(f, t), c.Result) << c.Name;
        file_.Close();
    }
}

// A DISP chunk that claims more data than the file holds empties the table
// without allocating what it claims.
TEST_F(SummaryFile, ReadDispChunksRefusesDataBeyondTheFile) {
    Bytes file = Riff("WAVE", {Disp(kDispFormatText, Text("Hall")), Disp(kDispFormatDib, {1, 2, 3, 4})});
    // The last chunk takes 16 bytes: header, format and four bytes of data. Its size field is
    // therefore 12 bytes before the end.
    Set32(file, file.size() - 16 + 4, 0x7FFFFFF0);
    ByteFile& f = Open(file);
    DispTable t;
    EXPECT_EQ(ReadDispChunks(f, t), 0);
    // The text chunk was intact and came first, but it is dropped as well; the result is still 0.
    EXPECT_EQ(t.Entry(0).Data, nullptr);
    EXPECT_EQ(t.Entry(1).Data, nullptr);
}

TEST_F(SummaryFile, DispChunksRoundTrip) {
    const Bytes original = Riff("WAVE", {SomeWave()});
    ByteFile& f = Open(original);
    DispTable t;
    t.Set(kDispFormatText, 5, "Hall");
    const uint8_t dib[6] = {40, 0, 0, 0, 7, 8};
    t.Set(kDispFormatDib, sizeof dib, dib);
    ASSERT_EQ(WriteDispChunks(f, t), 0);
    DispTable back;
    ASSERT_EQ(ReadDispChunks(f, back), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(back.Entry(0).Data.get()), "Hall");
    EXPECT_EQ(std::memcmp(back.Entry(1).Data.get(), dib, sizeof dib), 0);
    const Bytes all = Contents();
    Bytes expected = original;
    // The text comes first, in the order of the table's entries. Its body of 4 + 5 bytes is odd,
    // so that chunk ends with a pad byte, while the picture's 4 + 6 needs none.
    const Bytes text = Disp(kDispFormatText, Text("Hall")), picture = Disp(kDispFormatDib, Bytes(dib, dib + 6));
    expected.insert(expected.end(), text.begin(), text.end());
    expected.insert(expected.end(), picture.begin(), picture.end());
    Set32(expected, 4, static_cast<uint32_t>(expected.size() - 8));
    EXPECT_EQ(all, expected);
}

TEST_F(SummaryFile, CopySummaryCarriesTheListThePictureAndTheSchemeTitle) {
    // The source has two candidates for the display text. The one inside the INFO list wins, and
    // the separate DISP text is left behind.
    const std::string source = dir_.Write(
        "src.wav", Riff("WAVE", {SomeWave(), InfoList({Chunk("INAM", Text("Hall")), Chunk("DISP", Text("Scheme"))}),
                                 Disp(kDispFormatText, Text("not carried")), Disp(kDispFormatDib, {1, 2, 3})}));
    ByteFile src;
    ASSERT_TRUE(src.Open(source.c_str(), ByteFileMode::Read));
    // The destination has another form type and no chunks, so the RIFF size checked at the end
    // comes from the copy alone.
    ByteFile& dst = Open(Riff("WVIP", {}), "dst.wvi");
    ASSERT_EQ(CopySummary(dst, src), 0);

    SummaryStrings s;
    ASSERT_EQ(ReadInfoList(dst, s), 0);
    EXPECT_STREQ(s.Get(kSlotName), "Hall");
    EXPECT_EQ(s.Get(kInfoFieldDispSlot), nullptr);
    DispTable t;
    ASSERT_EQ(ReadDispChunks(dst, t), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.Entry(0).Data.get()), "Scheme");
    EXPECT_EQ(t.Entry(1).Size, 3u);
    const uint32_t size = static_cast<uint32_t>(dst.Size());
    EXPECT_EQ(size, Get32(Contents(), 4) + 8);
}

TEST_F(SummaryFile, CopySummaryWithoutAnInfoListWritesNothing) {
    const std::string source = dir_.Write("src.wav", Riff("WAVE", {SomeWave(), Disp(kDispFormatDib, {1, 2, 3})}));
    ByteFile src;
    ASSERT_TRUE(src.Open(source.c_str(), ByteFileMode::Read));
    const Bytes original = Riff("WVIP", {});
    ByteFile& dst = Open(original, "dst.wvi");
    // Without an INFO list the copy stops before writing, so even the picture the source does have
    // isn't carried over.
    EXPECT_EQ(CopySummary(dst, src), -2);
    EXPECT_EQ(Contents(), original);
}

// Every reader on every truncation and on every size field set to 0, odd,
// 2^31, 2^31 - 1 and just beyond the end: a defined code, no crash, and no
// entry larger than the file.
TEST_F(SummaryFile, DamagedSummariesAreReadSafely) {
    const Bytes good =
        Riff("WAVE", {SomeWave(), InfoList({Chunk("INAM", Text("Hall")), Chunk("ICMT", Text("Stone walls"))}),
                      Disp(kDispFormatText, Text("Hall")), Disp(kDispFormatDib, {1, 2, 3, 4, 5})});
    std::vector<Bytes> damaged;
    for (size_t n = 0; n < good.size(); ++n)
        damaged.emplace_back(good.begin(), good.begin() + n);
    // Offsets of every size field: the RIFF size, then each chunk's and each INFO sub-chunk's.
    std::vector<size_t> sizes = {4};
    // Steps through the chunks by their own sizes, rounding odd ones up to include the pad: 5
    // advances by 8 + 6.
    for (size_t at = 12; at + 8 <= good.size();) {
        sizes.push_back(at + 4);
        const uint32_t size = Get32(good, at + 4);
        // A LIST is also searched inside. Its first field starts 12 bytes in, after the header and
        // the list type, and the last one ends at the list's own size.
        if (std::memcmp(&good[at], "LIST", 4) == 0)
            for (size_t sub = at + 12; sub + 8 <= at + 8 + size; sub += 8 + ((Get32(good, sub + 4) + 1) & ~1u))
                sizes.push_back(sub + 4);
        at += 8 + ((size + 1) & ~1u);
    }
    // One field is changed at a time in a fresh copy, so the rest stays valid: seven fields with
    // six values give 42 files on top of the truncations.
    for (size_t at : sizes)
        for (uint32_t value : {0u, 1u, 3u, 0x80000000u, 0x7FFFFFFFu, static_cast<uint32_t>(good.size())}) {
            Bytes b = good;
            Set32(b, at, value);
            damaged.push_back(b);
        }

    for (const Bytes& b : damaged) {
        ByteFile& f = Open(b);
        // Filled, so that a buffer the reader leaves alone shows unterminated.
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        const int32_t field = ReadInfoField(f, MakeFourCC("ICMT"), buffer, sizeof buffer);
        // From -2, no list, up to 62 for this buffer of 64.
        const bool bounded = field >= -2 && field <= int32_t(sizeof buffer) - 2;
        EXPECT_TRUE(bounded) << field << ": cut to the capacity less two";
        if (bounded && field >= 0)
            EXPECT_EQ(buffer[field], '\0') << "the text ends after what was read";
        EXPECT_NE(std::memchr(buffer, 0, sizeof buffer - 1), nullptr) << "terminated within the capacity less one";
        SummaryStrings s;
        // The result isn't compared, since damage in one place can still leave good texts before
        // it. Only the length of what was stored is checked.
        ReadInfoList(f, s);
        for (uint32_t slot = 0; slot < kInfoFieldCount; ++slot)
            if (const char* text = s.Get(slot))
                EXPECT_LE(std::strlen(text), std::min<size_t>(1023, b.size())) << slot;
        DispTable t;
        ReadDispChunks(f, t);
        for (uint32_t i = 0; i < DispTable::kEntryCount; ++i)
            EXPECT_LE(t.Entry(i).Size, b.size());
        file_.Close();
    }
}

}  // namespace
