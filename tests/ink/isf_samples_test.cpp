// The three real streams written by other ink software (read from the shared samples folder).

#include <gtest/gtest.h>

#include <algorithm>

#include "ink/isf.h"
#include "tests/ink/robustness.h"
#include "tests/support/testsupport.h"

namespace tavrin::ink {
namespace {

// The counts are the expected results: strokes in the file, and points summed over all its
// strokes.
struct Sample {
    const char* file;
    std::size_t strokes;
    std::size_t points;
};

// Test names may not contain a dot, so the name is cut at the first one: "hittest.isf" gives
// "hittest". Two files that differ only after the dot would give the same name, which GoogleTest
// rejects.
std::string sampleName(const ::testing::TestParamInfo<Sample>& param) {
    const std::string name = param.param.file;
    return name.substr(0, name.find('.'));
}

class IsfSamples : public ::testing::TestWithParam<Sample> {};

TEST_P(IsfSamples, DecodeToTheirDeclaredSizeAndCounts) {
    const auto bytes = test::readBytes(test::isfSamplesDir() / GetParam().file);
    // Separates a file that could not be read from a decoder failure.
    ASSERT_FALSE(bytes.empty());
    const auto decoded = isf::decode(bytes);
    ASSERT_TRUE(decoded.status.isOk()) << decoded.status.message << " at " << decoded.status.offset;
    EXPECT_EQ(decoded.consumed, bytes.size());
    EXPECT_EQ(decoded.ink.strokes().size(), GetParam().strokes);
    EXPECT_EQ(decoded.ink.pointCount(), GetParam().points);
    expectRobust(bytes);
}

// Compares decoded strokes and properties, not bytes, because the encoder is free to pack the same
// ink differently from the software that wrote the sample.
TEST_P(IsfSamples, ReencodeToTheSameStrokes) {
    const auto decoded = isf::decode(test::readBytes(test::isfSamplesDir() / GetParam().file));
    ASSERT_TRUE(decoded.status.isOk()) << decoded.status.message;
    const auto again = isf::decode(isf::encode(decoded.ink));
    ASSERT_TRUE(again.status.isOk()) << again.status.message;
    EXPECT_EQ(again.ink.strokes(), decoded.ink.strokes());
    EXPECT_EQ(again.ink.globalProperties, decoded.ink.globalProperties);
}

INSTANTIATE_TEST_SUITE_P(Shared, IsfSamples,
                         ::testing::Values(Sample{"hittest.isf", 11, 511}, Sample{"saveload.isf", 179, 11'903},
                                           Sample{"buttons.isf", 60, 2'748}),
                         sampleName);

TEST(IsfSamplesContent, CarryWhatTheyAreKnownFor) {
    const auto saveload = isf::decode(test::readBytes(test::isfSamplesDir() / "saveload.isf"));
    ASSERT_TRUE(saveload.status.isOk());
    EXPECT_TRUE(saveload.ink.inkSpaceRect.has_value());
    // Holds each distinct attribute set once, found by linear search and equality, so its size is
    // the number of sets that strokes really use.
    std::vector<DrawingAttributes> sets;
    bool fractional = false;
    bool transformed = false;
    for (const Stroke& s : saveload.ink.strokes()) {
        if (std::find(sets.begin(), sets.end(), s.attributes) == sets.end()) {
            sets.push_back(s.attributes);
        }
        // The cast drops the fraction: 98.603 becomes 98 and differs, while a whole width such as
        // 53 equals itself.
        fractional = fractional || s.attributes.width != static_cast<int>(s.attributes.width);
        transformed = transformed || s.transform.has_value();
    }
    // Eight of its nine attribute sets are used by strokes, six of them with fractional widths.
    EXPECT_EQ(sets.size(), 8u);
    EXPECT_TRUE(fractional);
    EXPECT_DOUBLE_EQ(saveload.ink.strokes()[0].attributes.width, 98.603);
    EXPECT_EQ(saveload.ink.strokes()[0].attributes.color, 0x0000FFu);
    EXPECT_TRUE(transformed);

    const auto buttons = isf::decode(test::readBytes(test::isfSamplesDir() / "buttons.isf"));
    ASSERT_TRUE(buttons.status.isOk());
    // Each stroke must report two buttons and hold one buttonBits entry per point. The number of
    // strokes, 60, is checked by the parameterised test above.
    for (const Stroke& s : buttons.ink.strokes()) {
        EXPECT_EQ(s.buttons.size(), 2u);
        EXPECT_EQ(s.buttonBits.size(), s.size());
    }
}

}  // namespace
}  // namespace tavrin::ink
