/*
 * Checks how the text of a draw time file becomes an optional first line plus a list of floats,
 * and what is reported when that fails. A table of inputs with expected results drives
 * parseDrawTimes; further tests cover the numeric locale, a long file, message texts, reading from
 * disk and the rule that tells a time line from other text. The table and the last test have to
 * agree on that rule, since a first line that is no time line becomes the FormPathLine.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "viewer/drawtimereader.h"

namespace tavrin::viewer {
namespace {

// In rows that fail, formPathLine and times stay blank: a problem on a later line also withholds
// the values read before it, as with 1 ahead of abc.
struct Case {
    const char* name;
    std::string text;
    DrawTimeProblem problem;
    std::optional<std::string> formPathLine;
    std::vector<float> times;
};

// Rows worth tracing: "Null,3" followed by 4 gives the path line Null and the times 3 and 4,
// because a comma separates entries as a line end does. "0   2" has three spaces, so it is taken
// whole as the path line and only 3 remains. 1e39 is a number but exceeds the largest float, about
// 3.4e38, hence OutOfRange instead of NotANumber.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"form 3 and four time lines",
         ".\\images\\form3.bmp\r\n0     0 \r\n1     1.5 \r\n2     3 \r\n3     12.3 \r\n",
         DrawTimeProblem::None,
         ".\\images\\form3.bmp",
         {0.0f, 1.5f, 3.0f, 12.3f}},
        {"no forms", "Null\r\n0     .5 \r\n", DrawTimeProblem::None, "Null", {0.5f}},
        {"the line numbers are not read",
         "Null\r\n5     1 \r\n6     2 \r\n7     3 \r\n",
         DrawTimeProblem::None,
         "Null",
         {1.0f, 2.0f, 3.0f}},
        {"a FormPathLine only", "Null\r\n", DrawTimeProblem::None, "Null", {}},
        {"negative draw time",
         "Null\r\n0    -3276.8 \r\n",
         DrawTimeProblem::None,
         "Null",
         {-3276.8f}},
        {"no FormPathLine: the first line is snapshot 0",
         "0     2 \r\n1     100 \r\n",
         DrawTimeProblem::None,
         std::nullopt,
         {2.0f, 100.0f}},
        {"no FormPathLine, negative time",
         "0    -1.5 \r\n",
         DrawTimeProblem::None,
         std::nullopt,
         {-1.5f}},
        {"a comma in a time line makes two entries",
         "Null\r\n0     1,5 \r\n1     2 \r\n",
         DrawTimeProblem::None,
         "Null",
         {1.0f, 5.0f, 2.0f}},
        {"a comma ends the FormPathLine",
         "Null,3\r\n0     4 \r\n",
         DrawTimeProblem::None,
         "Null",
         {3.0f, 4.0f}},
        {"a comma in the first time line without FormPathLine",
         "0     1,5 \r\n",
         DrawTimeProblem::None,
         std::nullopt,
         {1.0f, 5.0f}},
        {"LF line ends and no last line end",
         "Null\n0     2 \n1     3 ",
         DrawTimeProblem::None,
         "Null",
         {2.0f, 3.0f}},
        {"trailing empty lines",
         "Null\r\n0     2 \r\n\r\n\r\n",
         DrawTimeProblem::None,
         "Null",
         {2.0f}},
        {"three spaces are no time line",
         "0   2 \r\n1     3 \r\n",
         DrawTimeProblem::None,
         "0   2",
         {3.0f}},
        {"empty file", "", DrawTimeProblem::Empty, std::nullopt, {}},
        {"only line ends", "\r\n\r\n", DrawTimeProblem::Empty, std::nullopt, {}},
        {"a time that is no number",
         "Null\r\n0     1 \r\n1     abc \r\n",
         DrawTimeProblem::NotANumber,
         std::nullopt,
         {}},
        {"an empty line between time lines",
         "Null\r\n\r\n0     1 \r\n",
         DrawTimeProblem::NotANumber,
         std::nullopt,
         {}},
        {"a time written with a decimal comma and text",
         "Null\r\n0     1,x \r\n",
         DrawTimeProblem::NotANumber,
         std::nullopt,
         {}},
        {"beyond single precision",
         "Null\r\n0     1e39 \r\n",
         DrawTimeProblem::OutOfRange,
         std::nullopt,
         {}},
    };
    return table;
}

TEST(DrawTimeReader, ParsesTheTable) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const DrawTimeList list = parseDrawTimes(c.text);
        EXPECT_EQ(list.problem, c.problem) << list.message;
        EXPECT_EQ(list.formPathLine, c.formPathLine);
        // Floats are compared exactly: the parser has to arrive at the same float as the compiler
        // does for a literal such as 12.3f.
        EXPECT_EQ(list.drawTimes, c.times);
        EXPECT_EQ(list.message.empty(), c.problem == DrawTimeProblem::None);
    }
}

TEST(DrawTimeReader, IsNotSwayedByACommaLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The copy is needed because a later setlocale call may overwrite the string the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    // Under this locale strtof and its kin stop at the point and would read 12.3 as 12.
    const DrawTimeList list = parseDrawTimes("Null\r\n0     12.3 \r\n1     .5 \r\n");
    // Restored ahead of the expectations, since the locale is process-wide and later tests would
    // inherit it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(list.ok()) << list.message;
    EXPECT_EQ(list.drawTimes, (std::vector<float>{12.3f, 0.5f}));
}

TEST(DrawTimeReader, GrowsPastAThousandLines) {
    std::string text = ".\\images\\form0.bmp\r\n";
    for (int i = 0; i < 5000; ++i) {
        text += std::to_string(i) + "     " + std::to_string(i % 10) + " \r\n";
    }
    const DrawTimeList list = parseDrawTimes(text);
    ASSERT_TRUE(list.ok()) << list.message;
    ASSERT_EQ(list.drawTimes.size(), 5000u);
    EXPECT_EQ(list.drawTimes[4999], 9.0f);
}

TEST(DrawTimeReader, MessagesNameTheFileAndTheField) {
    const DrawTimeList list =
        parseDrawTimes("Null\r\n0     1 \r\n1     abc \r\n", "/t/draw_time.txt");
    EXPECT_NE(list.message.find("/t/draw_time.txt"), std::string::npos) << list.message;
    EXPECT_NE(list.message.find("\"abc\""), std::string::npos) << list.message;
    // Counting starts at 0, so the second time line, the one with abc, is snapshot 1.
    EXPECT_NE(list.message.find("snapshot 1"), std::string::npos) << list.message;
}

TEST(DrawTimeReader, ReadsAFileAndNamesAMissingOne) {
    test::TempDir dir;
    const std::string path = (dir / "draw_time.txt").string();
    const DrawTimeList missing = readDrawTimeFile(path);
    EXPECT_EQ(missing.problem, DrawTimeProblem::Missing);
    EXPECT_NE(missing.message.find(path), std::string::npos);

    test::writeText(path, "Null\r\n0     0 \r\n1     2.5 \r\n");
    const DrawTimeList list = readDrawTimeFile(path);
    EXPECT_TRUE(list.ok()) << list.message;
    EXPECT_EQ(list.drawTimes, (std::vector<float>{0.0f, 2.5f}));

    // A pipe would block the window until something writes into it.
    const std::string pipe = (dir / "pipe.txt").string();
    // Opening a pipe for reading normally waits for a writer and none exists here, so a reader
    // that simply opened the path would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(readDrawTimeFile(pipe).problem, DrawTimeProblem::CannotOpen);
}

TEST(DrawTimeReader, RecognisesTimeLines) {
    struct Line {
        const char* text;
        bool timeLine;
    };
    // The gap matters: four spaces pass in "12    -3.5", three fail in "0   1". Numbers are needed
    // on both sides as well; -1 passes as the line number and .5 as the time.
    for (const Line& line : std::vector<Line>{{"0     0", true},
                                              {"12    -3.5", true},
                                              {"-1     2", true},
                                              {"7     .5", true},
                                              {"0   1", false},
                                              {"Null", false},
                                              {".\\images\\form3.bmp", false},
                                              {"0     abc", false},
                                              {"x0     1", false},
                                              {"", false}}) {
        EXPECT_EQ(looksLikeTimeLine(line.text), line.timeLine) << line.text;
    }
}

}  // namespace
}  // namespace tavrin::viewer
