/*
 * Checks how Ink hands out stroke ids and what deleting by id leaves behind.
 */
#include <gtest/gtest.h>

#include "ink/ink.h"

namespace tavrin::ink {
namespace {

Stroke strokeWithId(std::uint32_t id, int points = 2) {
    Stroke s;
    s.id = id;
    for (int i = 0; i < points; ++i) {
        s.x.push_back(i * 10);
        s.y.push_back(i * 5);
    }
    return s;
}

// Id 0 asks for a new number and other ids are kept. Adding 3 does not lower the highest id, so
// the next new one is 8 + 1 = 9.
TEST(InkModel, AddStrokeNumbersAfterTheHighestId) {
    Ink ink;
    EXPECT_EQ(ink.addStroke(strokeWithId(0)), 1u);
    EXPECT_EQ(ink.addStroke(strokeWithId(7)), 7u);
    EXPECT_EQ(ink.addStroke(strokeWithId(0)), 8u);
    EXPECT_EQ(ink.addStroke(strokeWithId(3)), 3u);
    EXPECT_EQ(ink.addStroke(strokeWithId(0)), 9u);
    EXPECT_EQ(ink.strokeIds(), (std::vector<std::uint32_t>{1, 7, 8, 3, 9}));
    EXPECT_EQ(ink.highestId(), 9u);
}

TEST(InkModel, DeleteStrokesRemovesOnlyTheIdsGiven) {
    Ink ink;
    for (int i = 0; i < 5; ++i) {
        ink.addStroke(strokeWithId(0, i + 1));
    }
    EXPECT_EQ(ink.pointCount(), 15u);
    // Strokes 2 and 4 take 2 + 4 of the 15 points with them, and 42, which no stroke has, is
    // ignored.
    ink.deleteStrokes({2, 4, 42});
    EXPECT_EQ(ink.strokeIds(), (std::vector<std::uint32_t>{1, 3, 5}));
    EXPECT_EQ(ink.pointCount(), 9u);
    ink.deleteStrokes(ink.strokeIds());
    EXPECT_TRUE(ink.empty());
    EXPECT_EQ(ink.highestId(), 0u);
    EXPECT_EQ(ink.pointCount(), 0u);
}

}  // namespace
}  // namespace tavrin::ink
