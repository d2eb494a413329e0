/*
 * Decodes the whole stream first as the reference, then every shorter prefix and three lengthened
 * copies, and holds each result against it. The number of decodes grows with the stream's length.
 */
#include "tests/ink/robustness.h"

#include <gtest/gtest.h>

#include "ink/isf.h"

namespace tavrin::ink {

void expectRobust(const std::vector<std::uint8_t>& stream) {
    const auto whole = isf::decode(stream);
    ASSERT_TRUE(whole.status.isOk()) << whole.status.message << " at " << whole.status.offset;
    EXPECT_EQ(whole.consumed, stream.size());
    for (std::size_t n = 0; n < stream.size(); ++n) {
        const auto cut = isf::decode(std::span(stream.data(), n));
        EXPECT_FALSE(cut.status.isOk()) << "prefix of " << n << " bytes decoded";
        EXPECT_TRUE(cut.ink.empty()) << "prefix of " << n << " bytes left ink";
        // The reported error position must lie within the bytes given, or at their end.
        EXPECT_LE(cut.status.offset, n);
    }
    // The last tail is the stream itself: a second valid ink behind the first must not be read as
    // part of it.
    const std::vector<std::vector<std::uint8_t>> tails = {
        {0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, stream};
    for (const auto& tail : tails) {
        std::vector<std::uint8_t> longer = stream;
        longer.insert(longer.end(), tail.begin(), tail.end());
        const auto padded = isf::decode(longer);
        ASSERT_TRUE(padded.status.isOk()) << padded.status.message;
        EXPECT_EQ(padded.consumed, stream.size());
        EXPECT_EQ(padded.ink, whole.ink);
    }
}

}  // namespace tavrin::ink
