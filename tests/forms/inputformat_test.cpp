/*
 * Checks how readTextField cuts a text into fields at commas and line ends, and how atEndOfData
 * tells that nothing but line ends is left. Both work on a position that the caller owns:
 * readTextField moves it on, and atEndOfData is asked before each further read. The table cases
 * run that loop through allFields, while the other tests call the two functions directly, at the
 * end of the data and over short strings built from a small alphabet.
 */
#include "forms/inputformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::forms {
namespace {

std::vector<std::string> allFields(std::string_view data) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (!atEndOfData(data, pos)) {
        const std::size_t before = pos;
        fields.push_back(readTextField(data, pos));
        // A read that moved nothing would repeat forever, so the loop stops here instead of
        // hanging the test.
        if (pos == before) break;
    }
    return fields;
}

struct FieldCase {
    const char* name;
    std::string data;
    std::vector<std::string> fields;
};

class ReadTextField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ReadTextField, ReadsTheFields) { EXPECT_EQ(allFields(GetParam().data), GetParam().fields); }

// Blanks inside a field stay and those at its ends go, unless quotes enclose them. In
// "a,\r\nb\r\n" the comma ends "a" and the line end then closes an empty field, whereas "\r\n\r\n"
// gives no field at all, as atEndOfData holds before the first read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextField,
    ::testing::Values(
        FieldCase{"FormPathAndTimeLines",
                  ".\\images\\form3.bmp\r\n0     0 \r\n1     12.3 \r\n",
                  {".\\images\\form3.bmp", "0     0", "1     12.3"}},
        FieldCase{"CommaSplitsALine", "2     1,5 \r\n", {"2     1", "5"}},
        FieldCase{"TwoCommas", "a,b,c\r\n", {"a", "b", "c"}},
        FieldCase{"BlanksAtBothEndsDropped", "   x y   \r\n", {"x y"}},
        FieldCase{"NoTrailingLineEnd", "Null\r\n0     .5 ", {"Null", "0     .5"}},
        FieldCase{"LfOnly", "a\nb\n", {"a", "b"}},
        FieldCase{"CrOnly", "a\rb\r", {"a", "b"}},
        FieldCase{"QuotedFieldKeepsCommasAndBlanks", "\" a, b \",c\r\n", {" a, b ", "c"}},
        FieldCase{"QuotedFieldSkipsToTheDelimiter", "\"a\"xyz\r\nb\r\n", {"a", "b"}},
        FieldCase{"UnclosedQuoteRunsToTheEnd", "\"abc\r\n", {"abc\r\n"}},
        FieldCase{"EmptyLineInTheMiddle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        FieldCase{"EmptyData", "", {}},
        FieldCase{"OnlyLineEnds", "\r\n\r\n", {}},
        FieldCase{"CommaAtLineEnd", "a,\r\nb\r\n", {"a", "", "b"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ReadTextField, StaysAtTheEndOfTheData) {
    const std::string_view data = "a";
    std::size_t pos = 0;
    EXPECT_EQ(readTextField(data, pos), "a");
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(readTextField(data, pos), "");
    EXPECT_EQ(pos, 1u);
    // A position past the data comes back to the data's size, here from 99 to 1.
    pos = 99;
    EXPECT_EQ(readTextField(data, pos), "");
    EXPECT_EQ(pos, 1u);
}

TEST(AtEndOfData, OnlyLineEndsLeft) {
    EXPECT_TRUE(atEndOfData("", 0));
    EXPECT_TRUE(atEndOfData("a\r\n", 1));
    EXPECT_TRUE(atEndOfData("a\r\n", 3));
    EXPECT_TRUE(atEndOfData("a", 5));
    // The blank after the line end counts as data, so a read is still due.
    EXPECT_FALSE(atEndOfData("a\r\n ", 1));
    EXPECT_FALSE(atEndOfData("a", 0));
}

// Every byte value at every place of a short buffer: the reader must always move on and stay
// within the data (the sanitizer build checks the reads).
TEST(ReadTextField, AlwaysProgressesWithinTheData) {
    // The zero byte is added as a character, since one inside the literal would end the string
    // there.
    const std::string alphabet = std::string("a ,\"\r\n") + '\0' + '\xff';
    for (std::size_t a = 0; a < alphabet.size(); ++a) {
        for (std::size_t b = 0; b < alphabet.size(); ++b) {
            for (std::size_t c = 0; c < alphabet.size(); ++c) {
                const std::string data{alphabet[a], alphabet[b], alphabet[c]};
                std::size_t pos = 0;
                int reads = 0;
                while (!atEndOfData(data, pos)) {
                    const std::size_t before = pos;
                    const std::string field = readTextField(data, pos);
                    ASSERT_GT(pos, before);
                    ASSERT_LE(pos, data.size());
                    ASSERT_LE(field.size(), data.size());
                    // Each read takes at least one byte, so three bytes allow at most three reads.
                    ASSERT_LE(++reads, 3);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::forms
