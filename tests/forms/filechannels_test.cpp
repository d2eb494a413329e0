/*
 * Exercises numbered file channels from opening to closing, against real files in a temporary
 * folder. A channel is opened for output, replacing output, input or random access, and that mode
 * decides which calls it accepts. Failures come back as a status with an error code and a message,
 * and the tests check both what is reported and what is left on disk.
 */
#include "forms/filechannels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "forms/atomicfile.h"
#include "tests/support/testsupport.h"

namespace tavrin::forms {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::TempDir;
using test::writeText;

// Each test gets a new folder and its own set of channels. The folder is declared first, so the
// channels are destroyed before it. The relative names given to the channels refer to files in
// this folder.
class Channels : public ::testing::Test {
protected:
    TempDir dir{true};
    FileChannels ch;
};

TEST_F(Channels, OutputCreatesOrEmptiesAndWritesEveryLineAtOnce) {
    writeText(dir / "a.txt", "old content that is longer\r\n");
    ASSERT_TRUE(ch.openOutput(1, "a.txt"));
    EXPECT_EQ(readText(dir / "a.txt"), "");
    ASSERT_TRUE(ch.print(1, "Null\r\n"));
    // Written through before the close.
    EXPECT_EQ(readText(dir / "a.txt"), "Null\r\n");
    ASSERT_TRUE(ch.print(1, "0     0 \r\n"));
    // "Null" with its line end is 6 bytes and the second line is 10, which makes 16.
    EXPECT_EQ(ch.length(1), 16);
    ASSERT_TRUE(ch.close(1));
    EXPECT_EQ(readText(dir / "a.txt"), "Null\r\n0     0 \r\n");
    EXPECT_FALSE(ch.isOpen(1));
}

TEST_F(Channels, BackslashPathsReachTheFolder) {
    fs::create_directories(dir / "sub_7" / "Trial_3");
    ASSERT_TRUE(ch.openOutput(2, "sub_7\\Trial_3\\view_time.txt"));
    // The path is kept as it was given, although the file is reached through slashes.
    EXPECT_EQ(ch.path(2), "sub_7\\Trial_3\\view_time.txt");
    ASSERT_TRUE(ch.close(2));
    EXPECT_TRUE(fs::exists(dir / "sub_7" / "Trial_3" / "view_time.txt"));
}

TEST_F(Channels, OutputIntoAMissingFolderFailsNamingTheFile) {
    const Status st = ch.openOutput(1, "nowhere\\draw_time.txt");
    EXPECT_EQ(st.error(), RunError::PathNotFound);
    // The message shows the converted path with slashes, followed by the system's own text.
    EXPECT_NE(st.message().find("nowhere/draw_time.txt"), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("No such file"), std::string::npos) << st.message();
    EXPECT_FALSE(ch.isOpen(1));
}

// Valid channel numbers are 1 to 3, so 0, 4 and -1 are refused like a closed channel. Closing a
// channel that is not open succeeds, and its length is empty rather than 0.
TEST_F(Channels, ClosedOrWrongChannelsGiveBadFileNumber) {
    EXPECT_EQ(ch.print(1, "x\r\n").error(), RunError::BadFileNameOrNumber);
    std::int16_t v = 0;
    EXPECT_EQ(ch.inputInt16(3, v).error(), RunError::BadFileNameOrNumber);
    EXPECT_EQ(ch.openOutput(0, "a.txt").error(), RunError::BadFileNameOrNumber);
    EXPECT_EQ(ch.openOutput(4, "a.txt").error(), RunError::BadFileNameOrNumber);
    EXPECT_EQ(ch.print(-1, "x").error(), RunError::BadFileNameOrNumber);
    EXPECT_TRUE(ch.close(2));
    EXPECT_EQ(ch.length(1), std::nullopt);
}

TEST_F(Channels, OpeningAnOpenChannelFails) {
    ASSERT_TRUE(ch.openOutput(1, "a.txt"));
    EXPECT_EQ(ch.openOutput(1, "b.txt").error(), RunError::FileAlreadyOpen);
    // The refused call must leave the first file on the channel.
    EXPECT_EQ(ch.path(1), "a.txt");
}

TEST_F(Channels, PrintNeedsOutputAndInputNeedsInput) {
    writeText(dir / "d.txt", " 1 \r\n");
    ASSERT_TRUE(ch.openInput(3, "d.txt"));
    EXPECT_EQ(ch.print(3, "x\r\n").error(), RunError::BadFileMode);
    ASSERT_TRUE(ch.openOutput(1, "o.txt"));
    std::int16_t v = 0;
    EXPECT_EQ(ch.inputInt16(1, v).error(), RunError::BadFileMode);
}

TEST_F(Channels, InputInt16ReadsNumbersAcrossLinesSpacesAndCommas) {
    // Numbers may be separated by line ends, blank lines, spaces or a comma, and the last one
    // needs no line end. 32767 and -32768 are the limits of the type.
    writeText(dir / "d.txt", " 1 \r\n-2 \r\n\r\n   32767,-32768 5\n7");
    ASSERT_TRUE(ch.openInput(3, "d.txt"));
    std::vector<std::int16_t> got;
    std::int16_t v = 0;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(ch.inputInt16(3, v)) << i;
        got.push_back(v);
    }
    EXPECT_EQ(got, (std::vector<std::int16_t>{1, -2, 32767, -32768, 5, 7}));
    EXPECT_TRUE(ch.atEnd(3));
    EXPECT_EQ(ch.inputInt16(3, v).error(), RunError::InputPastEndOfFile);
}

// Blank lines alone count as the end of the file, but a lone comma is an empty field and so a type
// mismatch, not a 0. A number outside 16 bits is an overflow however long it is.
TEST_F(Channels, InputInt16Errors) {
    const struct {
        const char* content;
        RunError error;
    } cases[] = {
        {"", RunError::InputPastEndOfFile},
        {" \r\n \r\n", RunError::InputPastEndOfFile},
        {" 32768 \r\n", RunError::Overflow},
        {"-32769\r\n", RunError::Overflow},
        {"99999999999999999999\r\n", RunError::Overflow},
        {"abc\r\n", RunError::TypeMismatch},
        {"1x\r\n", RunError::TypeMismatch},
        {",\r\n", RunError::TypeMismatch},
    };
    for (const auto& c : cases) {
        writeText(dir / "d.txt", c.content);
        ASSERT_TRUE(ch.openInput(3, "d.txt"));
        // A value that no case contains, to show that a failed read leaves the variable alone.
        std::int16_t v = 123;
        const Status st = ch.inputInt16(3, v);
        EXPECT_EQ(st.error(), c.error) << c.content;
        EXPECT_NE(st.message().find("d.txt"), std::string::npos) << st.message();
        EXPECT_EQ(v, 123) << c.content;
        // Without this the next case could not open channel 3 again.
        ch.close(3);
    }
}

TEST_F(Channels, InputOfAMissingFileIsFileNotFound) {
    const Status st = ch.openInput(3, "missing.txt");
    EXPECT_EQ(st.error(), RunError::FileNotFound);
    EXPECT_NE(st.message().find("missing.txt"), std::string::npos);
}

TEST_F(Channels, InputTextReadsFieldsUntilTheEnd) {
    writeText(dir / "draw_time.txt", ".\\images\\form1.bmp\r\n0     0 \r\n1     .5 \r\n");
    ASSERT_TRUE(ch.openInput(1, "draw_time.txt"));
    std::vector<std::string> fields;
    // The end must be reported right after the last line end; otherwise one more read would be
    // tried and fail.
    while (!ch.atEnd(1)) {
        std::string f;
        ASSERT_TRUE(ch.inputText(1, f));
        fields.push_back(f);
    }
    // A field loses its trailing space but keeps the spaces inside, so "0     0 " is read as "0
    // 0".
    EXPECT_EQ(fields, (std::vector<std::string>{".\\images\\form1.bmp", "0     0", "1     .5"}));
    std::string f;
    EXPECT_EQ(ch.inputText(1, f).error(), RunError::InputPastEndOfFile);
}

TEST_F(Channels, RandomCreatesWhenMissingAndKeepsContent) {
    ASSERT_TRUE(ch.openRandom(3, "data.txt"));
    EXPECT_EQ(ch.length(3), 0);
    ASSERT_TRUE(ch.close(3));
    EXPECT_TRUE(fs::exists(dir / "data.txt"));

    writeText(dir / "data.txt", " 0 \r\n 1 \r\n");
    ASSERT_TRUE(ch.openRandom(3, "data.txt"));
    // Two lines of 5 bytes each, so opening has not emptied the file.
    EXPECT_EQ(ch.length(3), 10);
    ASSERT_TRUE(ch.close(3));
    EXPECT_EQ(readText(dir / "data.txt"), " 0 \r\n 1 \r\n");
}

// The old content must stay readable until close puts the new one in its place. The stale
// temporary must neither block the opening nor survive the close.
TEST_F(Channels, ReplacingOutputTouchesNothingBeforeClose) {
    writeText(dir / "data.txt", "earlier content, longer than the new one\r\n");
    writeText(dir / ".data.txt.tmp", "stale temporary of a crash");
    ASSERT_TRUE(ch.openOutputReplacing(3, "data.txt"));
    ASSERT_TRUE(ch.print(3, " 0 \r\n"));
    EXPECT_EQ(readText(dir / "data.txt"), "earlier content, longer than the new one\r\n");
    ASSERT_TRUE(ch.close(3));
    EXPECT_EQ(readText(dir / "data.txt"), " 0 \r\n");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"data.txt"}));
}

// Closing everything at once must also bring the replacing channel's content into its file, not
// discard it.
TEST_F(Channels, CloseAllCommitsAReplacingChannel) {
    ASSERT_TRUE(ch.openOutputReplacing(3, "data.txt"));
    ASSERT_TRUE(ch.openOutput(1, "draw.txt"));
    ASSERT_TRUE(ch.print(3, " 1 \r\n"));
    ch.closeAll();
    EXPECT_FALSE(ch.isOpen(1));
    EXPECT_FALSE(ch.isOpen(3));
    EXPECT_EQ(readText(dir / "data.txt"), " 1 \r\n");
}

TEST_F(Channels, ReplacingIntoAMissingFolderFailsAndCreatesNothing) {
    const Status st = ch.openOutputReplacing(3, "sub_x\\data.txt");
    // The missing folder is reported at the opening, before anything is printed, and not first at
    // the close.
    EXPECT_FALSE(st);
    EXPECT_NE(st.message().find("sub_x/data.txt"), std::string::npos) << st.message();
    EXPECT_TRUE(test::listFolder(dir.path()).empty());
}

TEST_F(Channels, AReadOnlyFolderIsReportedAndTheOldFileKept) {
    // Root is not held back by the folder's permissions, so the error expected here would not
    // occur.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directory(dir / "ro");
    writeText(dir / "ro" / "data.txt", " 5 \r\n");
    // Read and execute allow listing and entering the folder, but no file can be created in it.
    // The opening must fail for that reason and leave the old content as it was.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ch.openOutputReplacing(3, "ro/data.txt").error(), RunError::PermissionDenied);
    EXPECT_EQ(readText(dir / "ro" / "data.txt"), " 5 \r\n");
}

}  // namespace
}  // namespace tavrin::forms
