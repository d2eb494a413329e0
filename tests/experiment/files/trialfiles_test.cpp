/*
 * Runs the writers and readers of a trial's files in a temporary folder and compares what reaches
 * the disk byte for byte. Draw-time and view-time lines go to a channel that the test must open
 * first, while the subject state opens its own channel and leaves it open for the caller to close.
 * Snapshots need no channel. Paths are passed with backslashes and relative to the temporary
 * folder; the checks read the same files through the test helpers.
 */
#include "experiment/trialfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "forms/printformat.h"
#include "tests/support/testsupport.h"

namespace tavrin::experiment {
namespace {

namespace fs = std::filesystem;
using forms::RunError;
using test::hex;
using test::readBytes;
using test::TempDir;
using test::toHex;

// The step of 7 is odd, so all 256 byte values occur before the pattern repeats (3, 10, 17, ...).
// Lost or shifted bytes therefore show up in a comparison.
std::vector<std::uint8_t> inkOf(std::size_t n) {
    std::vector<std::uint8_t> ink(n);
    for (std::size_t i = 0; i < n; ++i) ink[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return ink;
}

// Only sub_7/Trial_3 exists at the start; the tests for missing folders rely on Trial_9 and sub_8
// being absent.
class TrialFolder : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "sub_7" / "Trial_3"); }
    // Several tests end with a channel still open, so it is closed here, before the members are
    // destroyed.
    void TearDown() override { ch.closeAll(); }

    TempDir dir{true};
    forms::FileChannels ch;
};

// idle counts tenths of a second; bytes is the whole expected file in hex.
struct TimeLineCase {
    std::int64_t snap;
    std::int64_t idle;
    const char* bytes;
};

class TimeLine : public TrialFolder, public ::testing::WithParamInterface<TimeLineCase> {};

// The file is read while the channel is still open, so the line must have reached it by the time
// write_time_line returns.
TEST_P(TimeLine, IsWrittenByteForByte) {
    ASSERT_TRUE(ch.openOutput(kDrawTimeChannel, "sub_7\\Trial_3\\draw_time.txt"));
    ASSERT_TRUE(write_time_line(ch, GetParam().snap, GetParam().idle));
    EXPECT_EQ(toHex(readBytes(dir / "sub_7/Trial_3/draw_time.txt")), toHex(hex(GetParam().bytes)));
}

// Tenths are divided by ten: 999 gives 99.9, and 1000 gives 100 with no decimal part. Tests are
// named by index because several cases share a snap, and gtest needs unique names without
// characters such as a minus sign.
INSTANTIATE_TEST_SUITE_P(
    Examples, TimeLine,
    ::testing::Values(TimeLineCase{2, 0, "32 20 20 20 20 20 30 20 0D 0A"},
                      TimeLineCase{2, 5, "32 20 20 20 20 20 2E 35 20 0D 0A"},
                      TimeLineCase{2, 123, "32 20 20 20 20 20 31 32 2E 33 20 0D 0A"},
                      TimeLineCase{2, 1000, "32 20 20 20 20 20 31 30 30 20 0D 0A"},
                      TimeLineCase{0, 0, "30 20 20 20 20 20 30 20 0D 0A"},
                      TimeLineCase{12, 999, "31 32 20 20 20 20 20 39 39 2E 39 20 0D 0A"},
                      // The minus sign takes the place of the space.
                      TimeLineCase{1, -32768, "31 20 20 20 20 2D 33 32 37 36 2E 38 20 0D 0A"},
                      // The clock goes on past 16 bits: 54 minutes 36.8 seconds.
                      TimeLineCase{40000, 32768, "34 30 30 30 30 20 20 20 20 20 33 32 37 36 2E 38 20 0D 0A"}),
    [](const auto& testInfo) { return "case" + std::to_string(testInfo.index); });

// Checks the hex helper first, since the byte comparisons here rest on it. The later values are an
// hour (36000 tenths) and a tenth of a second past a day (864001), which must keep all seven
// digits.
TEST(DrawTimeItem, IsTheClockOverTenInThePrintFormat) {
    EXPECT_EQ(toHex(hex("2D 33 32 37 36 2E 38 20")),
              toHex(std::vector<std::uint8_t>{'-', '3', '2', '7', '6', '.', '8', ' '}));
    EXPECT_EQ(drawTimeItem(-32768), "-3276.8 ");
    EXPECT_EQ(drawTimeItem(37), " 3.7 ");
    EXPECT_EQ(drawTimeItem(36000), " 3600 ");
    EXPECT_EQ(drawTimeItem(864001), " 86400.1 ");
}

// The path line is printed by the caller; write_time_line only appends to the open channel. Text
// goes out as it is, whereas a number gets a sign place before it and a space after it.
TEST_F(TrialFolder, DrawTimeFileIsTheFormPathLineThenTheTimeLines) {
    ASSERT_TRUE(ch.openOutput(kDrawTimeChannel, "sub_7\\Trial_3\\draw_time.txt"));
    ASSERT_TRUE(ch.print(kDrawTimeChannel, forms::printLine({forms::Text{".\\images\\form3.bmp"}})));
    ASSERT_TRUE(write_time_line(ch, 0, 0));
    ASSERT_TRUE(write_time_line(ch, 1, 5));
    ASSERT_TRUE(ch.close(kDrawTimeChannel));
    EXPECT_EQ(test::readText(dir / "sub_7/Trial_3/draw_time.txt"),
              ".\\images\\form3.bmp\r\n0     0 \r\n1     .5 \r\n");
}

// The two times have different units: start is printed as given (1.5), stop is in tenths (32
// becomes 3.2).
TEST_F(TrialFolder, ViewLineExample) {
    ASSERT_TRUE(ch.openOutput(kViewTimeChannel, "sub_7\\Trial_3\\view_time.txt"));
    ASSERT_TRUE(write_view_line(ch, 1.5, 32));
    const auto bytes = readBytes(dir / "sub_7/Trial_3/view_time.txt");
    EXPECT_EQ(bytes.size(), 32u);
    EXPECT_EQ(toHex(bytes), toHex(hex("53 74 61 72 74 20 3A 20 31 2E 35 20 20 20 20 20 20 20 53 74 "
                                      "6F 70 20 3A 20 20 33 2E 32 20 0D 0A")));
}

// An absent start drops the number along with its sign place and trailing space, so the line gets
// shorter. A start of 0.0 is a value and prints as 0.
TEST_F(TrialFolder, ViewLineWithAnEmptyStartPrintsNothingForIt) {
    ASSERT_TRUE(ch.openOutput(kViewTimeChannel, "sub_7\\Trial_3\\view_time.txt"));
    ASSERT_TRUE(write_view_line(ch, std::nullopt, 0));
    ASSERT_TRUE(write_view_line(ch, 0.0, 10));
    EXPECT_EQ(test::readText(dir / "sub_7/Trial_3/view_time.txt"),
              "Start :      Stop :  0 \r\nStart : 0       Stop :  1 \r\n");
}

// Neither writer opens a channel by itself, so a caller that forgot openOutput gets an error.
TEST_F(TrialFolder, TimeAndViewLinesNeedTheirChannel) {
    EXPECT_EQ(write_time_line(ch, 0, 0).error(), RunError::BadFileNameOrNumber);
    EXPECT_EQ(write_view_line(ch, 1.0, 0).error(), RunError::BadFileNameOrNumber);
}

struct SnapshotCase {
    std::size_t inkBytes;
    const char* header;
};

class SnapshotHeader : public ::testing::TestWithParam<SnapshotCase> {};

// The size must be asserted first: the three-iterator std::equal reads ink.size() bytes from file
// without knowing where it ends.
TEST_P(SnapshotHeader, PrecedesTheInkBytes) {
    const auto ink = inkOf(GetParam().inkBytes);
    const auto file = snapshotFileBytes(ink);
    const auto header = hex(GetParam().header);
    ASSERT_EQ(file.size(), header.size() + ink.size());
    EXPECT_EQ(toHex(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<long>(header.size()))),
              toHex(header));
    EXPECT_TRUE(std::equal(ink.begin(), ink.end(), file.begin() + static_cast<long>(header.size())));
}

// Sizes 1 to 32767 are stored as N - 1 in 16 bits, low byte first: 100 gives 99, or 63 00. For N =
// 0 that field would wrap to FF FF, the mark of the long form, so an empty ink takes the long form
// too. The sizes differ, so they can serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SnapshotHeader,
    ::testing::Values(SnapshotCase{1, "00 00"}, SnapshotCase{100, "63 00"},
                      SnapshotCase{256, "FF 00"}, SnapshotCase{32767, "FE 7F"},
                      // Beyond the 16-bit field: FF FF, then N itself as 32-bit LE.
                      SnapshotCase{32768, "FF FF 00 80 00 00"},
                      SnapshotCase{65536, "FF FF 00 00 01 00"},
                      SnapshotCase{100000, "FF FF A0 86 01 00"},
                      SnapshotCase{0, "FF FF 00 00 00 00"}),
    [](const auto& testInfo) { return "bytes" + std::to_string(testInfo.param.inkBytes); });

// 102 is the two-byte header plus 100 ink bytes. The folder listing shows that no helper file
// stays behind.
TEST_F(TrialFolder, WriteSnapshotWritesTheFile) {
    ASSERT_TRUE(write_snapshot("sub_7\\Trial_3\\0.tvr", inkOf(100)));
    const auto bytes = readBytes(dir / "sub_7/Trial_3/0.tvr");
    ASSERT_EQ(bytes.size(), 102u);
    EXPECT_EQ(bytes[0], 0x63);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(test::listFolder(dir / "sub_7/Trial_3"), (std::vector<std::string>{"0.tvr"}));
}

// 32768 is the first size that needs the six-byte header. The last byte is checked as well, so a
// file of the right length with a wrong end would fail.
TEST_F(TrialFolder, ALargeSnapshotIsNeverCut) {
    ASSERT_TRUE(write_snapshot("sub_7\\Trial_3\\5.tvr", inkOf(32768)));
    const auto bytes = readBytes(dir / "sub_7/Trial_3/5.tvr");
    ASSERT_EQ(bytes.size(), 6u + 32768u);
    EXPECT_EQ(toHex(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6)), "FF FF 00 80 00 00");
    EXPECT_EQ(bytes.back(), inkOf(32768).back());
}

// The new file has 12 bytes; overwriting in place without truncation would leave 4988 old ones
// after them.
TEST_F(TrialFolder, ASnapshotReplacesALongerEarlierFileWhole) {
    test::writeBytes(dir / "sub_7/Trial_3/2.tvr", std::vector<std::uint8_t>(5000, 0xAA));
    ASSERT_TRUE(write_snapshot("sub_7\\Trial_3\\2.tvr", inkOf(10)));
    EXPECT_EQ(readBytes(dir / "sub_7/Trial_3/2.tvr"), snapshotFileBytes(inkOf(10)));
    EXPECT_EQ(test::listFolder(dir / "sub_7/Trial_3"), (std::vector<std::string>{"2.tvr"}));
}

// snapshotFileBytes can encode an empty ink, but write_snapshot refuses it before touching the
// disk, whether or not an earlier file is there.
TEST_F(TrialFolder, EmptyInkWritesNothingAndKeepsTheEarlierFile) {
    test::writeBytes(dir / "sub_7/Trial_3/1.tvr", snapshotFileBytes(inkOf(3)));
    EXPECT_FALSE(write_snapshot("sub_7\\Trial_3\\1.tvr", {}));
    EXPECT_EQ(readBytes(dir / "sub_7/Trial_3/1.tvr"), snapshotFileBytes(inkOf(3)));
    EXPECT_FALSE(write_snapshot("sub_7\\Trial_3\\2.tvr", {}));
    EXPECT_EQ(test::listFolder(dir / "sub_7/Trial_3"), (std::vector<std::string>{"1.tvr"}));
}

// The writer does not create folders. Its message must name the path, with forward slashes, and
// give the system's reason.
TEST_F(TrialFolder, ASnapshotIntoAMissingFolderCreatesNoFileAndSaysSo) {
    const forms::Status st = write_snapshot("sub_7\\Trial_9\\0.tvr", inkOf(100));
    EXPECT_FALSE(st);
    EXPECT_NE(st.message().find("sub_7/Trial_9/0.tvr"), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("No such file or directory"), std::string::npos) << st.message();
    EXPECT_FALSE(fs::exists(dir / "sub_7/Trial_9"));
    EXPECT_EQ(test::listFolder(dir / "sub_7"), (std::vector<std::string>{"Trial_3"}));
}

// stim_count and form_no are highest indices, not numbers of entries: 1 means entries 0 and 1, and
// -1 means none.
TrialWindowState twoByTwo() {
    TrialWindowState s;
    s.DirName = "sub_7";
    s.stim_count = 1;
    s.form_no = 1;
    s.stim_order[0] = 1;
    s.stim_order[1] = 0;
    s.form_order[0] = 1;
    s.form_order[1] = 0;
    return s;
}

// Six lines of five bytes: the two stimulus entries, ImageCount + 1, the two form entries,
// FormCount + 1. The writer leaves the channel open, so closing it is up to the caller.
TEST_F(TrialFolder, SubjectStateExampleOfThirtyBytes) {
    ASSERT_TRUE(write_subject_state(ch, twoByTwo()));
    EXPECT_TRUE(ch.isOpen(kSubjectStateChannel));
    ASSERT_TRUE(ch.close(kSubjectStateChannel));
    EXPECT_EQ(toHex(readBytes(dir / "sub_7/data.txt")),
              toHex(hex("20 31 20 0D 0A 20 30 20 0D 0A 20 31 20 0D 0A 20 31 20 0D 0A 20 30 20 0D "
                        "0A 20 31 20 0D 0A")));
}

// stim_count 0 still means one entry, so there are three lines: that entry and the two positions.
TEST_F(TrialFolder, SubjectStateExampleOfFifteenBytes) {
    TrialWindowState s;
    s.DirName = "sub_7";
    s.stim_count = 0;
    s.form_no = -1;
    ASSERT_TRUE(write_subject_state(ch, s));
    ASSERT_TRUE(ch.close(kSubjectStateChannel));
    EXPECT_EQ(toHex(readBytes(dir / "sub_7/data.txt")),
              toHex(hex("20 30 20 0D 0A 20 31 20 0D 0A 20 31 20 0D 0A")));
}

// The two positions are written even without entries. 32767 + 1 wraps to -32768, and -2 + 1 gives
// -1.
TEST_F(TrialFolder, SubjectStateWithoutStimuliNorFormsIsTwoLines) {
    TrialWindowState s;
    s.DirName = "sub_7";
    s.stim_count = -1;
    s.form_no = -1;
    s.ImageCount = 32767;  // 16-bit positions wrap
    s.FormCount = -2;
    ASSERT_TRUE(write_subject_state(ch, s));
    ASSERT_TRUE(ch.close(kSubjectStateChannel));
    EXPECT_EQ(test::readText(dir / "sub_7/data.txt"), "-32768 \r\n-1 \r\n");
}

// The earlier file has eight lines of five bytes, 40 in all, and stays whole until the close puts
// the 30 new bytes in its place. Code that reads data.txt before closing the channel sees the old
// state.
TEST_F(TrialFolder, SubjectStateReplacesDataTxtOnlyWhenChannelThreeCloses) {
    test::writeText(dir / "sub_7/data.txt", " 9 \r\n 9 \r\n 9 \r\n 9 \r\n 9 \r\n 9 \r\n 9 \r\n 9 \r\n");
    ASSERT_TRUE(write_subject_state(ch, twoByTwo()));
    EXPECT_EQ(readBytes(dir / "sub_7/data.txt").size(), 40u);
    ASSERT_TRUE(ch.close(kSubjectStateChannel));
    EXPECT_EQ(readBytes(dir / "sub_7/data.txt").size(), 30u);
    EXPECT_EQ(test::listFolder(dir / "sub_7"), (std::vector<std::string>{"Trial_3", "data.txt"}));
}

// The failure comes from the write call itself, not from a later close, and leaves no channel
// open.
TEST_F(TrialFolder, SubjectStateIntoAMissingFolderFails) {
    TrialWindowState s = twoByTwo();
    s.DirName = "sub_8";
    const forms::Status st = write_subject_state(ch, s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message().find("sub_8/data.txt"), std::string::npos) << st.message();
    EXPECT_FALSE(ch.isOpen(kSubjectStateChannel));
    EXPECT_FALSE(fs::exists(dir / "sub_8"));
}

// As a highest index, kOrderEntries would need kOrderEntries + 1 entries. The refusal comes before
// the channel opens, so the existing data.txt is unharmed; the reader applies the same limit.
TEST_F(TrialFolder, SubjectStateRefusesCountsBeyondTheOrders) {
    test::writeText(dir / "sub_7/data.txt", " 1 \r\n");
    TrialWindowState s = twoByTwo();
    s.stim_count = kOrderEntries;
    EXPECT_EQ(write_subject_state(ch, s).error(), RunError::SubscriptOutOfRange);
    EXPECT_FALSE(ch.isOpen(kSubjectStateChannel));
    EXPECT_EQ(test::readText(dir / "sub_7/data.txt"), " 1 \r\n");
    EXPECT_EQ(read_subject_state(ch, s).error(), RunError::SubscriptOutOfRange);
}

TEST_F(TrialFolder, ReadSubjectStateRoundTrips) {
    // The pairs cover 101 entries in both orders, either order empty, both empty, and a single
    // entry in each.
    for (const auto& [stims, forms] : {std::pair{100, 100}, std::pair{4, -1}, std::pair{-1, 2},
                                       std::pair{-1, -1}, std::pair{0, 0}}) {
        TrialWindowState written;
        written.DirName = "sub_7";
        written.stim_count = static_cast<std::int16_t>(stims);
        written.form_no = static_cast<std::int16_t>(forms);
        for (int i = 0; i <= stims; ++i) written.stim_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(stims - i);
        // 37 and 101 have no common factor, so for 100 forms this is a shuffled order without
        // repeats. With forms at -1 the loop does not run, so there is no remainder by zero.
        for (int j = 0; j <= forms; ++j) written.form_order[static_cast<std::size_t>(j)] = static_cast<std::int16_t>((j * 37) % (forms + 1));
        written.ImageCount = 3;
        written.FormCount = -5;
        ASSERT_TRUE(write_subject_state(ch, written));
        ASSERT_TRUE(ch.close(kSubjectStateChannel));

        TrialWindowState read;
        read.DirName = "sub_7";
        read.stim_count = written.stim_count;
        read.form_no = written.form_no;
        ASSERT_TRUE(read_subject_state(ch, read)) << stims << " " << forms;
        EXPECT_TRUE(ch.isOpen(kSubjectStateChannel));
        ASSERT_TRUE(ch.close(kSubjectStateChannel));
        // Whole arrays are compared, so the reader must also leave the entries beyond the counts
        // alone.
        EXPECT_EQ(read.stim_order, written.stim_order);
        EXPECT_EQ(read.form_order, written.form_order);
        // The file holds the position after the current one, and the reader takes it as it stands:
        // 3 comes back as 4, and -5 as -4.
        EXPECT_EQ(read.ImageCount, 4);
        EXPECT_EQ(read.FormCount, -4);
    }
}

// With no counts in the file, the reader cannot notice a mismatch. Asked for three stimuli and one
// form, it splits the same six numbers as 1 0 1, 1, 0, 1.
TEST_F(TrialFolder, ReadSubjectStateWithOtherCountsTakesTheNumbersInOrder) {
    ASSERT_TRUE(write_subject_state(ch, twoByTwo()));  // 1 0 1 | 1 0 1
    ASSERT_TRUE(ch.close(kSubjectStateChannel));
    TrialWindowState s;
    s.DirName = "sub_7";
    s.stim_count = 2;
    s.form_no = 0;
    ASSERT_TRUE(read_subject_state(ch, s));
    EXPECT_EQ(s.stim_order[0], 1);
    EXPECT_EQ(s.stim_order[1], 0);
    EXPECT_EQ(s.stim_order[2], 1);
    EXPECT_EQ(s.ImageCount, 1);
    EXPECT_EQ(s.form_order[0], 0);
    EXPECT_EQ(s.FormCount, 1);
}

// twoByTwo needs six numbers, so the first case, with five, runs out at the last. 40000 does not
// fit in 16 bits.
TEST_F(TrialFolder, ReadSubjectStateErrors) {
    const struct {
        const char* content;
        RunError error;
    } cases[] = {
        {" 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n", RunError::InputPastEndOfFile},
        {"", RunError::InputPastEndOfFile},
        {" 1 \r\n 0 \r\n 40000 \r\n 1 \r\n 0 \r\n 1 \r\n", RunError::Overflow},
        {" 1 \r\n 0 \r\n x \r\n 1 \r\n 0 \r\n 1 \r\n", RunError::TypeMismatch},
    };
    for (const auto& c : cases) {
        test::writeText(dir / "sub_7/data.txt", c.content);
        TrialWindowState s = twoByTwo();
        const forms::Status st = read_subject_state(ch, s);
        EXPECT_EQ(st.error(), c.error) << c.content;
        EXPECT_NE(st.message().find("sub_7/data.txt"), std::string::npos) << st.message();
        // A failed read leaves the channel open, so it must be closed before the next round uses
        // it.
        EXPECT_TRUE(ch.isOpen(kSubjectStateChannel));
        ch.close(kSubjectStateChannel);
    }
    fs::remove(dir / "sub_7/data.txt");
    TrialWindowState s = twoByTwo();
    EXPECT_EQ(read_subject_state(ch, s).error(), RunError::FileNotFound);
}

}  // namespace
}  // namespace tavrin::experiment
