/*
 * Checks how numbers and texts are laid out in output lines. printDouble and printInt16 put a sign
 * or a blank in front and a blank behind, plainDecimal adds no blanks, and printLine joins items
 * and ends the line with CR LF. Doubles are also read back with parseDecimal, after unpadded has
 * taken off the blanks, to show that the text still stands for the value.
 */
#include "forms/printformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/numbertext.h"
#include "tests/support/testsupport.h"

namespace tavrin::forms {
namespace {

using test::hex;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The item text without its sign space and its trailing space, as a reader takes it.
std::string unpadded(const std::string& item) {
    // Needs an item of at least two characters, since front() must not be called on an empty
    // string. " 12.3 " becomes "12.3", and "-.5 " keeps its minus as "-.5".
    std::string s = item.substr(0, item.size() - 1);
    return s.front() == ' ' ? s.substr(1) : s;
}

struct DoubleCase {
    double value;
    const char* bytes;
};

class PrintDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(PrintDouble, WritesTheItemAndReadsBack) {
    const DoubleCase& c = GetParam();
    const std::string item = printDouble(c.value);
    EXPECT_EQ(test::toHex(bytesOf(item)), test::toHex(hex(c.bytes)));
    const std::optional<double> back = parseDecimal(unpadded(item));
    ASSERT_TRUE(back.has_value()) << item;
    EXPECT_DOUBLE_EQ(*back, c.value);
}

// No zero is written before the point: 0.5 gives 20 2E 35 20, which is " .5 ".
INSTANTIATE_TEST_SUITE_P(
    DrawTimes, PrintDouble,
    ::testing::Values(DoubleCase{0.0, "20 30 20"}, DoubleCase{0.5, "20 2E 35 20"},
                      DoubleCase{12.3, "20 31 32 2E 33 20"}, DoubleCase{100.0, "20 31 30 30 20"},
                      DoubleCase{-3276.8, "2D 33 32 37 36 2E 38 20"},
                      DoubleCase{3276.7, "20 33 32 37 36 2E 37 20"},
                      DoubleCase{-0.5, "2D 2E 35 20"},
                      DoubleCase{99.9, "20 39 39 2E 39 20"},
                      // -0 prints as 0, like any value that is not below 0.
                      DoubleCase{-0.0, "20 30 20"}),
    [](const auto& testInfo) { return "case" + std::to_string(testInfo.index); });

// 0.1 + 0.2 is 0.30000000000000004 as a double, and fifteen digits round it to .3. In
// 123456789.123457 nine digits stand before the point, which leaves six after it.
TEST(PrintDouble, RoundsToFifteenSignificantDigits) {
    EXPECT_EQ(printDouble(1.0 / 3.0), " .333333333333333 ");
    EXPECT_EQ(printDouble(2.0 / 3.0), " .666666666666667 ");
    EXPECT_EQ(printDouble(123456789.123456789), " 123456789.123457 ");
    EXPECT_EQ(printDouble(0.1 + 0.2), " .3 ");
    EXPECT_EQ(printDouble(999999999999999.0), " 999999999999999 ");
}

// 999999999999999 has fifteen digits and is still written out, while 1e15 would need sixteen and
// gets an exponent. At the small end the change lies between 0.0001 and 0.00001.
TEST(PrintDouble, VeryLargeAndSmallValuesUseExponentNotation) {
    EXPECT_EQ(printDouble(1e15), " 1E+15 ");
    EXPECT_EQ(printDouble(-2.5e20), "-2.5E+20 ");
    EXPECT_EQ(printDouble(0.0001), " .0001 ");
    EXPECT_EQ(printDouble(0.00001), " 1E-05 ");
    EXPECT_EQ(printDouble(1.25e-100), " 1.25E-100 ");
}

TEST(PrintDouble, EveryDrawTimeOfASixteenBitClockHasAtMostOneDecimal) {
    for (int ticks = -32768; ticks <= 32767; ++ticks) {
        const std::string item = printDouble(ticks / 10.0);
        const std::size_t point = item.find('.');
        if (point != std::string::npos) {
            // Three characters from the point on are the point, one digit and the blank, as in "
            // 1.5 ", where the length is 5 and the point is at index 2.
            ASSERT_EQ(item.size() - point, 3u) << ticks << " -> [" << item << "]";
            // A whole number is printed without a point, so ".0" must not occur.
            ASSERT_NE(item[point + 1], '0') << ticks;
        }
        // Exact equality holds, as ticks / 10.0 is the double nearest to the printed decimal and
        // reading the text gives that same double.
        ASSERT_EQ(*parseDecimal(unpadded(item)), ticks / 10.0) << ticks;
    }
}

struct IntCase {
    std::int16_t value;
    const char* text;
};

class PrintInt16 : public ::testing::TestWithParam<IntCase> {};

TEST_P(PrintInt16, WritesSignDigitsAndSpace) {
    EXPECT_EQ(printInt16(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, PrintInt16,
                         ::testing::Values(IntCase{0, " 0 "}, IntCase{1, " 1 "}, IntCase{-1, "-1 "},
                                           IntCase{100, " 100 "}, IntCase{32767, " 32767 "},
                                           IntCase{-32768, "-32768 "}),
                         [](const auto& testInfo) { return "case" + std::to_string(testInfo.index); });

TEST(PlainDecimal, HasNoBlanksNorLeadingZeros) {
    EXPECT_EQ(plainDecimal(0), "0");
    EXPECT_EQ(plainDecimal(12), "12");
    EXPECT_EQ(plainDecimal(-7), "-7");
    EXPECT_EQ(plainDecimal(40000), "40000");
    // The lowest value has no positive counterpart in 64 bits, so negating it before writing the
    // digits would overflow.
    EXPECT_EQ(plainDecimal(INT64_MIN), "-9223372036854775808");
}

TEST(PrintLine, JoinsItemsAndEndsWithCrLf) {
    EXPECT_EQ(printLine({Text{".\\images\\form3.bmp"}}), ".\\images\\form3.bmp\r\n");
    EXPECT_EQ(printLine({std::int16_t{1}}), " 1 \r\n");
    // Numbers keep their blanks inside a line: "Stop : " followed by " 3.2 " gives two blanks
    // between the colon and the digit.
    EXPECT_EQ(printLine({Text{"Start :"}, 1.5, Text{"      Stop : "}, 3.2}),
              "Start : 1.5       Stop :  3.2 \r\n");
    EXPECT_EQ(printLine({}), "\r\n");
}

}  // namespace
}  // namespace tavrin::forms
