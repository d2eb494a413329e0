// Compressed streams (made by the test's own compressor) decode to the same strokes as their
// uncompressed twins from our encoder.

#include <gtest/gtest.h>

#include "ink/erase.h"
#include "ink/isf.h"
#include "tests/ink/inkgen.h"
#include "tests/ink/robustness.h"
#include "tests/ink/testcompressor.h"

namespace tavrin::ink {
namespace {

using test::InkShape;

void expectTwins(const Ink& ink) {
    const auto plain = isf::decode(isf::encode(ink));
    const auto compressed = isf::decode(test::compressedStream(ink));
    ASSERT_TRUE(plain.status.isOk()) << plain.status.message;
    ASSERT_TRUE(compressed.status.isOk()) << compressed.status.message << " at " << compressed.status.offset;
    EXPECT_EQ(compressed.ink.strokes(), plain.ink.strokes());
    EXPECT_EQ(compressed.ink.strokes(), ink.strokes());
    EXPECT_EQ(compressed.ink.globalProperties, plain.ink.globalProperties);
}

TEST(IsfCompressed, DecodesAsItsUncompressedTwin) {
    struct Case {
        const char* name;
        InkShape shape;
    };
    const Case cases[] = {
        {"handwriting with pressure", {.strokes = 40, .minPoints = 1, .maxPoints = 120, .pressure = true}},
        {"several attribute sets, fractional widths", {.strokes = 30, .attributeSets = 5}},
        {"negative coordinates", {.strokes = 20, .coordMin = -30000, .coordMax = -10}},
        {"extreme coordinates", {.strokes = 20, .maxPoints = 40, .coordMin = INT32_MIN, .coordMax = INT32_MAX}},
    };
    std::uint32_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectTwins(test::generateInk(seed++, c.shape));
    }
}

TEST(IsfCompressed, HuffmanEscapesForJumpsBeyond32Bits) {
    Stroke s;
    // Delta-deltas -3 * 2^31 + 2 and 3 * 2^31 - 1 need the escape; their low 32 bits still fit
    // a normal code, as the escape requires.
    s.x = {INT32_MAX, INT32_MIN, 0, 0, -5};
    s.y = {0, 0, 1, 2, 3};
    Ink ink;
    ink.addStroke(s);
    expectTwins(ink);
    expectRobust(test::compressedStream(ink));
}

TEST(IsfCompressed, IdsAndPackedPropertiesAfterAnErase) {
    Ink ink = test::generateInk(7, {.strokes = 12, .minPoints = 30, .maxPoints = 40, .pressure = true,
                                    .coordMin = 0, .coordMax = 4000});
    ASSERT_TRUE(pointErase(ink, 0, 2000, 4000, 2000));
    // Values that pack in 1, 3 and 5 bits per byte, with padding items.
    ink.globalProperties.push_back({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0, {1, 0, 1}});
    ink.globalProperties.push_back({{2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0, {7, 6, 5, 4, 3}});
    ink.globalProperties.push_back({{3, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0, {31, 0, 17}});
    expectTwins(ink);
    expectRobust(test::compressedStream(ink));
}

}  // namespace
}  // namespace tavrin::ink
