// The file writers and readers under a comma decimal separator: Qt sets the C library's locale
// from the environment, so nothing in a file may depend on it.

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

#include "experiment/trialfiles.h"
#include "forms/numbertext.h"
#include "forms/printformat.h"
#include "tests/support/testsupport.h"

namespace tavrin::experiment {
namespace {

// Puts the C library and Qt's default locale under German rules for one test. gtest runs TearDown
// even when SetUp skips or fails, so m_previous is set before the first step that can stop.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // A null locale argument only asks for the current name. The text is copied at once
        // because the next setlocale call may overwrite it.
        const char* previous = std::setlocale(LC_ALL, nullptr);
        m_previous = previous ? previous : "C";
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8")) {
            GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (scripts/install-deps makes it)";
        }
        // Without a real comma in printf output the tests below would pass without proving
        // anything.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the C library does not use the comma";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override {
        std::setlocale(LC_ALL, m_previous.c_str());
        QLocale::setDefault(QLocale::c());
    }

private:
    std::string m_previous;
};

// Both writers take times in tenths, so 123 becomes 12.3 and 32 becomes 3.2, with a full stop
// despite the locale.
TEST_F(CommaLocale, FilesKeepTheFullStop) {
    test::TempDir dir{true};
    std::filesystem::create_directories(dir / "sub_1" / "Trial_0");
    forms::FileChannels ch;

    ASSERT_TRUE(ch.openOutput(kDrawTimeChannel, "sub_1\\Trial_0\\draw_time.txt"));
    ASSERT_TRUE(write_time_line(ch, 3, 123));
    ASSERT_TRUE(ch.openOutput(kViewTimeChannel, "sub_1\\Trial_0\\view_time.txt"));
    ASSERT_TRUE(write_view_line(ch, 1.5, 32));
    ch.closeAll();
    EXPECT_EQ(test::readText(dir / "sub_1/Trial_0/draw_time.txt"), "3     12.3 \r\n");
    EXPECT_EQ(test::readText(dir / "sub_1/Trial_0/view_time.txt"), "Start : 1.5       Stop :  3.2 \r\n");

    TrialWindowState s;
    s.DirName = "sub_1";
    s.stim_count = 1;
    s.form_no = -1;
    s.stim_order[0] = 1;
    s.stim_order[1] = -1;
    ASSERT_TRUE(write_subject_state(ch, s));
    ASSERT_TRUE(ch.close(kSubjectStateChannel));
    EXPECT_EQ(test::readText(dir / "sub_1/data.txt"), " 1 \r\n-1 \r\n 1 \r\n 1 \r\n");
    // data.txt holds no counts, so the reader must be told them beforehand.
    TrialWindowState back;
    back.DirName = "sub_1";
    back.stim_count = 1;
    back.form_no = -1;
    ASSERT_TRUE(read_subject_state(ch, back));
    ch.closeAll();
    EXPECT_EQ(back.stim_order, s.stim_order);
    EXPECT_EQ(back.ImageCount, 1);

    EXPECT_EQ(forms::printDouble(-3276.8), "-3276.8 ");
    EXPECT_EQ(forms::parseDecimal("12.3"), 12.3);
    EXPECT_EQ(forms::parseDecimal("12,3"), std::nullopt);
}

// The counterpart of the file rules: text for people uses the comma. 12.3f is not exactly 12.3 in
// binary, yet must show as 12,3 without stray digits.
TEST_F(CommaLocale, WhatPeopleTypeAndReadFollowsTheirLocale) {
    EXPECT_EQ(forms::numberFromUserText(QStringLiteral("2,5")), 2.5);
    EXPECT_EQ(forms::singleToUserText(0.5f), QStringLiteral("0,5"));
    EXPECT_EQ(forms::singleToUserText(12.3f), QStringLiteral("12,3"));
}

}  // namespace
}  // namespace tavrin::experiment
