// The derived test vectors of ISF 17, both ways where our encoder writes them.

#include <gtest/gtest.h>

#include "ink/isf.h"
#include "tests/ink/robustness.h"
#include "tests/support/testsupport.h"

namespace tavrin::ink {
namespace {

using test::hex;

// The stroke that most vectors describe. Its second differences are 1000, -900, 50 for x and 2000,
// -2000, -10 for y, which are the values the Huffman vector codes.
Stroke threePoints() {
    Stroke s;
    s.id = 1;
    s.x = {1000, 1100, 1250};
    s.y = {2000, 2000, 1990};
    return s;
}

// Lets a case build its ink in one expression. The strokes are taken by value, so they can be
// moved into the ink.
Ink inkOf(std::vector<Stroke> strokes) {
    Ink ink;
    for (Stroke& s : strokes) {
        ink.addStroke(std::move(s));
    }
    return ink;
}

TEST(IsfVectors, EncoderWritesTheDocumentedBytes) {
    struct Case {
        const char* name;
        Ink ink;
        const char* bytes;
    };
    Stroke pressured = threePoints();
    pressured.pressure = {512, 600, 700};
    Stroke red;
    red.x = {0, -5};
    red.y = {7, 7};
    red.attributes.color = 0x0000FF;
    red.attributes.width = red.attributes.height = 106;
    // In T3 the x values follow the byte 0C, which gives 12 bits per value: 1250 needs 11 bits and
    // a sign. 3E8, 44C and 4E2 are 1000, 1100 and 1250, and a zero half-byte fills the fifth byte.
    // T6 packs 0 and -5 in 4 bits each, giving 0B.
    const Case cases[] = {
        {"T3 default attributes", inkOf({threePoints()}), "00 15 03 04 48 10 45 35 0A 0D 03 0C 3E 84 4C 4E 20 0C 7D 07 D0 7C 60"},
        {"T5 pressure", inkOf({pressured}),
         "00 1E 03 04 48 10 45 35 05 01 38 0A 13 03 0C 3E 84 4C 4E 20 0C 7D 07 D0 7C 60 0B 40 09 61 5E 00"},
        {"T6 red, 106 wide", inkOf({red}), "00 10 03 07 48 10 44 FF 01 45 6A 0A 05 02 04 0B 04 77"},
        {"empty ink", Ink{}, "00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides pass through toHex, so the spacing of the literal does not matter and a
        // mismatch prints as readable hex.
        EXPECT_EQ(test::toHex(isf::encode(c.ink)), test::toHex(hex(c.bytes)));
        const auto decoded = isf::decode(hex(c.bytes));
        ASSERT_TRUE(decoded.status.isOk()) << decoded.status.message;
        EXPECT_EQ(decoded.ink.strokes(), c.ink.strokes());
        expectRobust(hex(c.bytes));
    }
}

TEST(IsfVectors, DecoderReadsTheDocumentedStreams) {
    struct Case {
        const char* name;
        const char* bytes;
    };
    // All three must give the same stroke. T2 is T3 without its six-byte attributes block, so its
    // size byte is 0F instead of 15. T4 packs the same points with Huffman codes.
    const Case cases[] = {
        {"T2 no attributes block", "00 0F 0A 0D 03 0C 3E 84 4C 4E 20 0C 7D 07 D0 7C 60"},
        {"T3", "00 15 03 04 48 10 45 35 0A 0D 03 0C 3E 84 4C 4E 20 0C 7D 07 D0 7C 60"},
        {"T4 Huffman table 2", "00 1A 03 04 48 10 45 35 0A 12 03 82 FE 1A D3 F8 5E DF C9 00 82 FE 3A 13 F8 E8 5F A4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = isf::decode(hex(c.bytes));
        ASSERT_TRUE(decoded.status.isOk()) << decoded.status.message;
        EXPECT_EQ(decoded.consumed, hex(c.bytes).size());
        ASSERT_EQ(decoded.ink.strokes().size(), 1u);
        EXPECT_EQ(decoded.ink.strokes()[0], threePoints());
        expectRobust(hex(c.bytes));
    }
}

TEST(IsfVectors, FractionalWidthReadsAndWritesItsMantissa) {
    // T7: 98.603 is 99 and -397 thousandths.
    const auto bytes = hex("00 0E 03 09 48 10 45 63 1B 02 00 73 FE 0A 01 00");
    // In the bytes, 63 is 99 and 73 FE is -397 as a little-endian 16-bit number. The stroke block
    // at the end, 0A 01 00, has zero points, yet it still counts as a stroke and carries the
    // attributes.
    const auto decoded = isf::decode(bytes);
    ASSERT_TRUE(decoded.status.isOk()) << decoded.status.message;
    ASSERT_EQ(decoded.ink.strokes().size(), 1u);
    EXPECT_DOUBLE_EQ(decoded.ink.strokes()[0].attributes.width, 98.603);
    // The stream gives no height, so the height has to follow the width, fraction included.
    EXPECT_DOUBLE_EQ(decoded.ink.strokes()[0].attributes.height, 98.603);
    EXPECT_EQ(test::toHex(isf::encode(decoded.ink)), test::toHex(bytes));
}

TEST(IsfVectors, MalformedInputsFailWithTheirKind) {
    struct Case {
        const char* bytes;
        isf::ErrorKind kind;
    };
    // Truncated means that the stream ends before its own size says: "00 05 0A" promises five
    // bytes and has one. A block that overruns a complete stream is Malformed instead: "00 03 0A
    // 7F 01" has its three bytes, but the stroke block inside claims 127.
    const Case cases[] = {
        {"01 00", isf::ErrorKind::Unsupported},
        {"00 05 0A", isf::ErrorKind::Truncated},
        {"00 03 0A 7F 01", isf::ErrorKind::Malformed},
        {"00 05 0A 03 FF 00 00", isf::ErrorKind::Malformed},
        {"00 04 0A 02 01 C0", isf::ErrorKind::Malformed},
        {"00 04 0A 02 01 88", isf::ErrorKind::Malformed},
        {"00 03 03 01 64", isf::ErrorKind::Malformed},
        {"", isf::ErrorKind::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto decoded = isf::decode(hex(c.bytes));
        EXPECT_EQ(decoded.status.kind, c.kind) << decoded.status.message;
        EXPECT_TRUE(decoded.ink.empty());
    }
}

}  // namespace
}  // namespace tavrin::ink

namespace tavrin::ink {
namespace {

TEST(IsfLimits, StreamsBeyondTheLimitsFailWhole) {
    Ink ink;
    for (int i = 0; i < 3; ++i) {
        Stroke s;
        s.x = {1, 2, 3, 4};
        s.y = {1, 2, 3, 4};
        ink.addStroke(s);
    }
    const auto bytes = isf::encode(ink);
    struct Case {
        isf::Limits limits;
        isf::ErrorKind kind;
    };
    // The ink has 3 strokes of 4 points, 12 in all. Limits are inclusive, so 3 and 12 pass, and
    // maxPoints counts over the whole ink: 11 fails although no stroke has more than 4.
    const Case cases[] = {
        {{.maxStrokes = 3, .maxPoints = 12}, isf::ErrorKind::Ok},
        {{.maxStrokes = 2}, isf::ErrorKind::LimitExceeded},
        {{.maxPoints = 11}, isf::ErrorKind::LimitExceeded},
        {{.maxNesting = 0}, isf::ErrorKind::LimitExceeded},
    };
    for (const Case& c : cases) {
        const auto decoded = isf::decode(bytes, c.limits);
        EXPECT_EQ(decoded.status.kind, c.kind) << decoded.status.message;
        // A limit reached part of the way through must not leave the strokes read before it.
        EXPECT_EQ(decoded.ink.strokes().size(), c.kind == isf::ErrorKind::Ok ? 3u : 0u);
    }
}

}  // namespace
}  // namespace tavrin::ink
