// decode(encode(ink)) gives the same strokes, for generated inks of many shapes.

#include <gtest/gtest.h>

#include "ink/erase.h"
#include "ink/isf.h"
#include "tests/ink/inkgen.h"
#include "tests/ink/robustness.h"

namespace tavrin::ink {
namespace {

using test::InkShape;

// ASSERT_* returns from this helper only, so after a fatal failure the calling test still goes on
// with its next statement or case.
void expectRoundTrip(const Ink& ink) {
    const auto bytes = isf::encode(ink);
    const auto decoded = isf::decode(bytes);
    ASSERT_TRUE(decoded.status.isOk()) << decoded.status.message << " at " << decoded.status.offset;
    EXPECT_EQ(decoded.consumed, bytes.size());
    // Must be fatal: the loop below indexes the decoded strokes by the count of the original ink.
    ASSERT_EQ(decoded.ink.strokes().size(), ink.strokes().size());
    for (std::size_t i = 0; i < ink.strokes().size(); ++i) {
        EXPECT_EQ(decoded.ink.strokes()[i], ink.strokes()[i]) << "stroke " << i;
    }
}

TEST(IsfRoundTrip, GeneratedInks) {
    struct Case {
        const char* name;
        InkShape shape;
    };
    // Shape fields that a case leaves out keep InkShape's defaults. In the extreme case two
    // neighbouring points can lie up to 4294967295 apart, so their differences do not fit in 32
    // bits.
    const Case cases[] = {
        {"no strokes", {.strokes = 0}},
        {"one one-point stroke", {.strokes = 1, .minPoints = 1, .maxPoints = 1}},
        {"one-point strokes with pressure", {.strokes = 20, .minPoints = 1, .maxPoints = 1, .pressure = true}},
        {"many short strokes", {.strokes = 500, .minPoints = 1, .maxPoints = 5}},
        {"long strokes with pressure", {.strokes = 5, .minPoints = 500, .maxPoints = 2000, .pressure = true}},
        {"colours, fractional widths, transparency",
         {.strokes = 60, .minPoints = 2, .maxPoints = 30, .attributeSets = 7}},
        {"negative coordinates", {.strokes = 30, .coordMin = -50000, .coordMax = -1}},
        {"coordinates around zero", {.strokes = 30, .coordMin = -200, .coordMax = 200}},
        {"extreme coordinates", {.strokes = 30, .pressure = true, .coordMin = INT32_MIN, .coordMax = INT32_MAX}},
        {"large coordinates", {.strokes = 30, .coordMin = 1 << 29, .coordMax = INT32_MAX}},
    };
    // Each case takes the next seed, the first 1 and the second 2, so a case inserted in the
    // middle changes the inks of those after it.
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ink ink = test::generateInk(seed++, c.shape);
        expectRoundTrip(ink);
        // expectRobust decodes every prefix of the stream, so its cost grows faster than the
        // stream does; only inks under 400 points go through it.
        if (ink.pointCount() < 400) {
            expectRobust(isf::encode(ink));
        }
    }
}

TEST(IsfRoundTrip, StrokesWithAndWithoutPressureAndSeveralSets) {
    Ink ink = test::generateInk(11, {.strokes = 12, .pressure = true, .attributeSets = 3});
    Ink plain = test::generateInk(12, {.strokes = 12, .attributeSets = 2});
    for (const Stroke& s : plain.strokes()) {
        Stroke copy = s;
        // The id belonged to the other ink, so it is cleared before the stroke joins this one.
        copy.id = 0;
        ink.addStroke(copy);
    }
    expectRoundTrip(ink);
    expectRobust(isf::encode(ink));
}

TEST(IsfRoundTrip, IdsThatAreNotOneToNAfterAnErase) {
    Ink ink = test::generateInk(21, {.strokes = 40, .minPoints = 20, .maxPoints = 60, .pressure = true});
    ASSERT_TRUE(pointErase(ink, 0, 15000, 30000, 15000));
    // Deleting id 1 keeps the ids from running from 1 to N, and the ASSERT_NE below stops the test
    // if they could still do so.
    ink.deleteStrokes({1});
    const auto ids = ink.strokeIds();
    ASSERT_NE(ids.front(), 1u);
    expectRoundTrip(ink);
    const auto decoded = isf::decode(isf::encode(ink));
    EXPECT_EQ(decoded.ink.strokeIds(), ids);
}

TEST(IsfRoundTrip, EveryAttributeOfTheModel) {
    Stroke s;
    s.x = {1, 2, 3};
    s.y = {4, 5, 6};
    s.pressure = {0, 512, 1023};
    s.attributes.color = 0x00123456;
    s.attributes.transparency = 128;
    s.attributes.width = 0.5;
    s.attributes.height = 777.125;
    s.attributes.penTip = PenTip::Rectangle;
    s.attributes.rasterOperation = 9;
    s.attributes.flags = 0x10 | 0x01;
    s.attributes.fitToCurve = true;
    s.attributes.ignorePressure = false;
    Stroke rect = s;
    rect.attributes.height = 1;
    Stroke thin = s;
    thin.attributes.penTip = PenTip::Ball;
    thin.attributes.width = thin.attributes.height = 0.25;
    // This stroke shares its attributes with the first one, while rect and thin each differ. In
    // the order added below, the stream has to return to the first attributes after two others.
    Stroke transformed = s;
    transformed.transform = Transform{26.458333, 0, 0, 26.458333, 0.1, -7};
    Ink ink;
    for (const Stroke& each : {s, rect, thin, transformed}) {
        ink.addStroke(each);
    }
    expectRoundTrip(ink);
    expectRobust(isf::encode(ink));
}

TEST(IsfRoundTrip, ALargeInkIsWrittenWhole) {
    const Ink ink = test::generateInk(31, {.strokes = 400, .minPoints = 200, .maxPoints = 300, .pressure = true});
    const auto bytes = isf::encode(ink);
    // Proves that the ink is big enough for the test's purpose: a stream within 32767 bytes would
    // pass the round trip without showing anything about large ones.
    EXPECT_GT(bytes.size(), 32767u);
    expectRoundTrip(ink);
}

}  // namespace
}  // namespace tavrin::ink
