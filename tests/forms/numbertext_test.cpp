/*
 * Checks the conversions between numbers and text. numberFromUserText and singleToUserText follow
 * the default QLocale, parseDecimal takes one fixed notation with a point, and wholePart16 brings
 * a double down to a 16-bit whole number. Input that gives no number yields an empty optional.
 */
#include "forms/numbertext.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <optional>

namespace tavrin::forms {
namespace {

// The default locale is shared by the whole process. Setting it before and after each test lets a
// test body switch to German without changing the results of later tests.
class UserLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

struct UserTextCase {
    const char* text;
    std::optional<double> value;
};

TEST_F(UserLocale, NumberFromUserText) {
    // Blanks around a number are dropped, but text with anything else left over is refused as a
    // whole. Under US English that includes "2,5", which the German test below accepts.
    const UserTextCase cases[] = {
        {"5", 5.0},       {"  12  ", 12.0}, {"2.9", 2.9}, {"-0.5", -0.5}, {"1e2", 100.0},
        {"", std::nullopt}, {"   ", std::nullopt}, {"abc", std::nullopt}, {"5x", std::nullopt},
        {"2,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberFromUserText(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST_F(UserLocale, NumberFromUserTextFollowsACommaLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(numberFromUserText(QStringLiteral("2,5")), 2.5);
    EXPECT_EQ(numberFromUserText(QStringLiteral(" -0,5 ")), -0.5);
    EXPECT_EQ(numberFromUserText(QStringLiteral("7")), 7.0);
}

// The result is the floor, not the truncated value, so -0.5 gives -1. The range applies to the
// floor: 32767.9 still fits as 32767, while -32768.1 would become -32769 and gives nothing.
TEST(WholePart16, IsTheFloorWithinSixteenBits) {
    const struct {
        double x;
        std::optional<std::int16_t> whole;
    } cases[] = {
        {2.9, 2},         {-0.5, -1},       {0.0, 0},           {-0.0, 0},
        {32767.9, 32767}, {32768.0, std::nullopt}, {-32768.0, -32768},
        {-32768.1, std::nullopt}, {1e300, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(wholePart16(c.x), c.whole) << c.x;
    EXPECT_EQ(wholePart16(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

// Stricter than the reading of user text, as a blank at either end is refused. A number too large
// for a double, such as 1e999, gives nothing rather than infinity.
TEST(ParseDecimal, TakesExactlyADecimalNumber) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0", 0.0},   {"12.3", 12.3}, {".5", 0.5},   {"-3276.8", -3276.8}, {"+4", 4.0},
        {"1E+15", 1e15}, {"1e-05", 1e-5}, {"", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"1,5", std::nullopt}, {"+-1", std::nullopt}, {"-", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
}

// The digits are those of a single, not of the double it widens to: 12.3f is about 12.30000019 as
// a double, yet the text must be "12.3".
TEST_F(UserLocale, SingleToUserText) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},         {0.5f, "0.5"},       {12.3f, "12.3"},     {100.0f, "100"},
        {-3276.8f, "-3276.8"}, {0.1f, "0.1"},     {3276.7f, "3276.7"}, {1234567.0f, "1234567"},
        {-0.25f, "-0.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(singleToUserText(c.value).toStdString(), c.text) << c.text;
}

TEST_F(UserLocale, SingleToUserTextUsesTheCommaOfTheLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(singleToUserText(0.5f), QStringLiteral("0,5"));
    EXPECT_EQ(singleToUserText(12.3f), QStringLiteral("12,3"));
    EXPECT_EQ(singleToUserText(100.0f), QStringLiteral("100"));
}

}  // namespace
}  // namespace tavrin::forms
