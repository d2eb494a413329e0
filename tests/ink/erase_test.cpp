// Point erase on hand-built strokes. The eraser is 212 wide (radius 106); a 53-wide stroke is
// touched within 106 + 26.5 = 132.5 of the eraser's path.

#include <gtest/gtest.h>

#include "ink/erase.h"

namespace tavrin::ink {
namespace {

// Points every 100 units along y = y0 from x = 0 to x = 100 * (n - 1); pressure = index.
Stroke line(int n, std::int32_t y0 = 0, double width = 53) {
    // The id is left unset here. The pressure lets a test tell which packets survived, even after
    // the stroke has been cut.
    Stroke s;
    for (int i = 0; i < n; ++i) {
        s.x.push_back(i * 100);
        s.y.push_back(y0);
        s.pressure.push_back(i);
    }
    s.attributes.width = s.attributes.height = width;
    s.attributes.color = 0x00FF00;
    return s;
}

// addStroke numbers these strokes 1, 2, 3 and so on in the order of the list, which the ids
// expected in the tests rely on.
Ink inkOf(std::initializer_list<Stroke> strokes) {
    Ink ink;
    for (const Stroke& s : strokes) {
        ink.addStroke(s);
    }
    return ink;
}

// Both ends are included, so range(0, 48) has 49 values.
std::vector<std::int32_t> range(std::int32_t from, std::int32_t to, std::int32_t step = 1) {
    std::vector<std::int32_t> v;
    for (std::int32_t i = from; i <= to; i += step) {
        v.push_back(i);
    }
    return v;
}

TEST(PointErase, ThroughTheMiddleCutsTheStrokeInTwo) {
    Ink ink = inkOf({line(101)});
    // The path runs straight down x = 5000 across the stroke, so the distance of a packet is its
    // horizontal one: 5100 is 100 away and goes, 5200 is 200 away and stays.
    ASSERT_TRUE(pointErase(ink, 5000, -1000, 5000, 1000));
    ASSERT_EQ(ink.strokes().size(), 2u);
    const Stroke& left = ink.strokes()[0];
    const Stroke& right = ink.strokes()[1];
    // 4900, 5000 and 5100 are within 132.5 of x = 5000.
    EXPECT_EQ(left.x, range(0, 4800, 100));
    EXPECT_EQ(right.x, range(5200, 10000, 100));
    EXPECT_EQ(left.pressure, range(0, 48));
    EXPECT_EQ(right.pressure, range(52, 100));
    // The first piece keeps the id of the stroke and the second gets the next one.
    EXPECT_EQ(left.id, 1u);
    EXPECT_EQ(right.id, 2u);
    EXPECT_EQ(left.attributes, line(1).attributes);
    EXPECT_EQ(right.attributes, line(1).attributes);
}

TEST(PointErase, AtAnEndShortensTheStroke) {
    Ink ink = inkOf({line(101)});
    // A path that starts and ends at one point erases a disc. Packets 0 and 100 are within 132.5
    // of it, 200 is not. As only one piece is left, no new id is given out.
    ASSERT_TRUE(pointErase(ink, 0, 0, 0, 0));
    ASSERT_EQ(ink.strokes().size(), 1u);
    EXPECT_EQ(ink.strokes()[0].x, range(200, 10000, 100));
    EXPECT_EQ(ink.strokes()[0].pressure, range(2, 100));
    EXPECT_EQ(ink.strokes()[0].id, 1u);
}

// The reach is 106 plus half the stroke's width: 132.5 for 53, 111 for 10 and 256 for 300. The
// eraser runs parallel to the stroke, so where it touches, the 21 packets from 4000 to 6000 go and
// 101 - 21 = 80 stay. Packet 3900 stays at width 53, as it is about 156 from the start of the
// path.
TEST(PointErase, TheStrokesWidthCountsAsTouchable) {
    struct Case {
        const char* name;
        double strokeWidth;
        double eraserY;
        std::size_t pointsLeft;  // of 101
    };
    const Case cases[] = {
        {"only the pen's padding touched", 53, 120, 80},   // 4000..6000 go
        {"a thin pen at the same distance", 10, 120, 101},
        {"a wide pen further away", 300, 250, 80},         // reach 256
        {"just out of reach", 53, 133, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ink ink = inkOf({line(101, 0, c.strokeWidth)});
        const bool changed = pointErase(ink, 4000, c.eraserY, 6000, c.eraserY);
        EXPECT_EQ(changed, c.pointsLeft != 101);
        EXPECT_EQ(ink.pointCount(), c.pointsLeft);
    }
}

TEST(PointErase, TheWholeStrokeGoes) {
    // The first stroke lies wholly under the path and vanishes. The second is not renumbered and
    // keeps id 2.
    Ink ink = inkOf({line(5), line(3, 5000)});
    ASSERT_TRUE(pointErase(ink, -100, 0, 500, 0));
    ASSERT_EQ(ink.strokes().size(), 1u);
    EXPECT_EQ(ink.strokes()[0].id, 2u);
}

TEST(PointErase, ASegmentCrossedBetweenItsPacketsIsCut) {
    Stroke s;
    s.x = {0, 10000};
    s.y = {0, 0};
    Ink ink = inkOf({s});
    // Both packets are 5000 away from the path, so neither is erased. The line between them is
    // crossed, though, and that alone parts the stroke into two pieces of one packet each.
    ASSERT_TRUE(pointErase(ink, 5000, -500, 5000, 500));
    ASSERT_EQ(ink.strokes().size(), 2u);
    EXPECT_EQ(ink.strokes()[0].x, std::vector<std::int32_t>{0});
    EXPECT_EQ(ink.strokes()[1].x, std::vector<std::int32_t>{10000});
}

TEST(PointErase, NewPiecesFollowTheirStrokeWithTheNextIds) {
    Ink ink = inkOf({line(101), line(101, 5000), line(101, 300)});
    // Through the middle of strokes 1 and 3 (y = 0 and y = 300), not of 2.
    ASSERT_TRUE(pointErase(ink, 5000, -200, 5000, 500));
    // Strokes 1 and 3 are cut. Their new pieces take 4 and 5, counted on from the highest id in
    // the whole ink, but stand directly behind the stroke they came from, so the order is not that
    // of the ids.
    EXPECT_EQ(ink.strokeIds(), (std::vector<std::uint32_t>{1, 4, 2, 3, 5}));
    Stroke untouched = line(101, 5000);
    // line() sets no id, so the copy takes the one that addStroke gave before the two are
    // compared.
    untouched.id = 2;
    EXPECT_EQ(ink.strokes()[2], untouched);
}

TEST(PointErase, EveryChannelOfTheRemainingPacketsIsKept) {
    Stroke s = line(10);
    PacketChannel status;
    status.tag = 53;
    status.values = range(100, 109);
    s.otherChannels.push_back(status);
    s.buttons = {PropertyId{}, PropertyId{}};
    // The first bit alternates with the packet's index, so bits that went out of step with their
    // packets would show.
    for (int i = 0; i < 10; ++i) {
        s.buttonBits.push_back({static_cast<std::uint8_t>(i & 1), 1});
    }
    Ink ink = inkOf({s});
    // The path is 50 away from packets 400 and 500 and 150 away from 300 and 600.
    ASSERT_TRUE(pointErase(ink, 450, 0, 450, 0));  // 400 and 500 go
    ASSERT_EQ(ink.strokes().size(), 2u);
    const Stroke& second = ink.strokes()[1];
    EXPECT_EQ(second.x, range(600, 900, 100));
    EXPECT_EQ(second.pressure, range(6, 9));
    EXPECT_EQ(second.otherChannels.at(0).values, range(106, 109));
    EXPECT_EQ(second.buttonBits.size(), 4u);
    // This is packet 6 of the old stroke, whose first bit is 6 & 1 = 0. The two button entries
    // checked below belong to the stroke, not to its packets, and stay whole.
    EXPECT_EQ(second.buttonBits[0], (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(second.buttons.size(), 2u);
}

// Each stroke runs 500 units and the next begins 500 further on. A pass at x = 50000 therefore
// meets the first packet of column 50, while the ends of column 49 at 49500 stay out of reach.
TEST(PointErase, ManyStrokesOnlyTheTouchedChange) {
    Ink ink;
    for (int row = 0; row < 100; ++row) {
        for (int col = 0; col < 100; ++col) {
            Stroke s;
            s.x = {col * 1000, col * 1000 + 500};
            s.y = {row * 1000, row * 1000};
            ink.addStroke(s);
        }
    }
    // pointErase changes the ink in place, so a copy is needed to compare with. Comparing by index
    // works because each touched stroke loses an end packet and none is removed or split.
    const Ink before = ink;
    // A vertical pass through column 50's first points: every row loses one point there.
    ASSERT_TRUE(pointErase(ink, 50000, -1000, 50000, 200000));
    ASSERT_EQ(ink.strokes().size(), 10000u);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < ink.strokes().size(); ++i) {
        if (ink.strokes()[i] != before.strokes()[i]) {
            ++changed;
            EXPECT_EQ(ink.strokes()[i].x, std::vector<std::int32_t>{50500});
        }
    }
    EXPECT_EQ(changed, 100u);
    // A path that touches nothing returns false.
    EXPECT_FALSE(pointErase(ink, -5000, -5000, -4000, -4000));
}

}  // namespace
}  // namespace tavrin::ink
