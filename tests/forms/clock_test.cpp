/*
 * Checks the time, random number and unit conversion helpers. Ticks are whole periods of 100 ms
 * between two clock readings, and the manual clock lets a test pass almost an hour without
 * waiting.
 */
#include "forms/clock.h"

#include <gtest/gtest.h>

#include <set>

#include "forms/random.h"
#include "forms/twips.h"

namespace tavrin::forms {
namespace {

using std::chrono::milliseconds;

// From 50 to 249 ms is 199 ms, which is one tick. A start later than now gives 0, not a negative
// count.
TEST(TicksBetween, CountsWholeHundredMillisecondPeriods) {
    const struct {
        milliseconds start, now;
        std::int64_t ticks;
    } cases[] = {
        {milliseconds(0), milliseconds(0), 0},       {milliseconds(0), milliseconds(99), 0},
        {milliseconds(0), milliseconds(100), 1},     {milliseconds(50), milliseconds(249), 1},
        {milliseconds(0), milliseconds(3276800), 32768},
        {milliseconds(500), milliseconds(100), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ticksBetween(c.start, c.now), c.ticks);
}

TEST(ManualClock, StepsWithoutWaiting) {
    ManualClock clock;
    const auto start = clock.now();
    // 3,276,800 ms, which is 32,768 ticks and one more than a 16-bit integer holds.
    clock.advance(milliseconds(54 * 60 * 1000 + 36 * 1000 + 800));  // past 32,767 ticks
    EXPECT_EQ(ticksBetween(start, clock.now()), 32768);
}

TEST(SteadyClock, NeverGoesBack) {
    const auto a = steadyClock().now();
    const auto b = steadyClock().now();
    EXPECT_LE(a, b);
}

TEST(SecondsSinceMidnight, IsWithinADay) {
    const float s = secondsSinceMidnight();
    EXPECT_GE(s, 0.0f);
    // Leaves room for a float that is rounded up to 86,400.
    EXPECT_LT(s, 86401.0f);
}

TEST(DefaultRandom, DrawsInTheUnitIntervalAndRepeatsForASeed) {
    DefaultRandom a;
    DefaultRandom b;
    a.seed(12345.67f);
    b.seed(12345.67f);
    std::set<float> seen;
    for (int i = 0; i < 10000; ++i) {
        const float r = a.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        ASSERT_EQ(r, b.next());
        seen.insert(r);
    }
    // Allows up to 99 repeated values in the 10,000 draws.
    EXPECT_GT(seen.size(), 9900u);
    DefaultRandom c;
    c.seed(12345.68f);
    a.seed(12345.67f);
    EXPECT_NE(a.next(), c.next());
}

// A pixel is 15 twips, and halves round up: 7 gives 0 and 7.5 gives 1. 96 pixels are 2540 ink
// units.
TEST(Twips, OneMappingForPaintingAndHitTesting) {
    EXPECT_EQ(twipsToPixels(15), 1);
    EXPECT_EQ(twipsToPixels(7), 0);
    EXPECT_EQ(twipsToPixels(7.5), 1);
    EXPECT_EQ(twipsToPixels(13500), 900);
    EXPECT_EQ(pixelsToTwips(640), 9600);
    EXPECT_DOUBLE_EQ(pixelsToInkUnits(96), 2540.0);
    EXPECT_DOUBLE_EQ(inkUnitsToPixels(2540.0), 96.0);
}

}  // namespace
}  // namespace tavrin::forms
