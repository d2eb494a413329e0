/*
 * Checks how the program ends, once with a hook that lets endProgram return and once for real in a
 * child process. In both cases the channels are closed first, so a replacing channel still puts
 * its content into its file.
 */
#include "forms/endprogram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "forms/filechannels.h"
#include "tests/support/testsupport.h"

namespace tavrin::forms {
namespace {

TEST(EndProgram, WithAHookClosesTheChannelsAndReturns) {
    test::TempDir dir{true};
    test::writeText(dir / "data.txt", "old\r\n");
    ASSERT_TRUE(channels().openOutputReplacing(3, "data.txt"));
    ASSERT_TRUE(channels().print(3, " 1 \r\n"));
    ASSERT_TRUE(channels().openOutput(1, "draw_time.txt"));
    int calls = 0;
    setEndHook([&] {
        ++calls;
        EXPECT_FALSE(channels().isOpen(3));
    });
    EXPECT_FALSE(programEnded());
    endProgram();
    // The hook refers to the local calls, so it must be gone before this test returns.
    setEndHook({});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(programEnded());
    EXPECT_FALSE(channels().isOpen(1));
    EXPECT_EQ(test::readText(dir / "data.txt"), " 1 \r\n");
    resetProgramEnded();
    EXPECT_FALSE(programEnded());
}

// Global because an exit handler takes no arguments.
std::filesystem::path g_atexitMark;

void markAtExit() { test::writeText(g_atexitMark, "ran"); }

// The real end: the process leaves at once with code 0, after the channels are written out, and
// no exit handler runs (nothing of the windows could act again).
TEST(EndProgramDeathTest, EndsTheProcessAtOnceAfterClosingTheChannels) {
    test::TempDir dir;
    const auto data = dir / "data.txt";
    g_atexitMark = dir / "atexit.txt";
    // The child's results reach the parent only through its exit code and the files. Should
    // endProgram return, abort would spoil the exit code.
    EXPECT_EXIT(
        {
            std::atexit(markAtExit);
            channels().openOutputReplacing(3, data.string());
            channels().print(3, " 0 \r\n");
            endProgram();
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::readText(data), " 0 \r\n");
    EXPECT_FALSE(std::filesystem::exists(g_atexitMark));
}

}  // namespace
}  // namespace tavrin::forms
