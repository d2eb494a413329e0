// The multi-byte integers of ISF 2.1 and 2.2, as tables used both ways.

#include <gtest/gtest.h>

#include "ink/bytecursor.h"
#include "ink/mbint.h"
#include "tests/support/testsupport.h"

namespace tavrin::ink::isf::detail {
namespace {

using test::hex;

struct UintCase {
    std::uint64_t value;
    const char* bytes;
};

// Seven bits go into each byte, lowest group first, and the high bit says that more follow. 300 is
// 2 * 128 + 44, so 44 with the high bit set gives AC, and then comes 02. Ten bytes suffice for 64
// bits, with a single bit in the last.
const UintCase kUints[] = {
    {0, "00"},
    {1, "01"},
    {127, "7F"},
    {128, "80 01"},
    {300, "AC 02"},
    {16383, "FF 7F"},
    {16384, "80 80 01"},
    {0xFFFFFFFFu, "FF FF FF FF 0F"},
    {0x1'0000'0001ull, "81 80 80 80 10"},
    {~0ull, "FF FF FF FF FF FF FF FF FF 01"},
};

TEST(IsfIntegers, UnsignedBothWays) {
    for (const UintCase& c : kUints) {
        SCOPED_TRACE(c.bytes);
        std::vector<std::uint8_t> out;
        appendMbUint(out, c.value);
        EXPECT_EQ(test::toHex(out), test::toHex(hex(c.bytes)));
        EXPECT_EQ(mbUintSize(c.value), hex(c.bytes).size());
        ErrorSink sink;
        const auto bytes = hex(c.bytes);
        ByteCursor cursor(bytes, sink, 4);
        std::uint64_t v = 0;
        EXPECT_TRUE(cursor.readMbUint(v));
        EXPECT_EQ(v, c.value);
        // The reader must take the whole encoding and leave no byte behind.
        EXPECT_TRUE(cursor.atEnd());
    }
}

struct SintCase {
    std::int64_t value;
    const char* bytes;
};

// The magnitude is shifted up by one and the sign goes into the lowest bit: -64 is stored as 64 *
// 2 + 1 = 129, which is 81 01. INT32_MIN becomes 2^32 + 1 and so needs more than 32 bits in the
// stored form.
const SintCase kSints[] = {
    {0, "00"},
    {1, "02"},
    {-1, "03"},
    {63, "7E"},
    {-63, "7F"},
    {64, "80 01"},
    {-64, "81 01"},
    {INT32_MAX, "FE FF FF FF 0F"},
    {INT32_MIN, "81 80 80 80 10"},
};

TEST(IsfIntegers, SignedBothWays) {
    for (const SintCase& c : kSints) {
        SCOPED_TRACE(c.bytes);
        std::vector<std::uint8_t> out;
        appendMbSint(out, c.value);
        EXPECT_EQ(test::toHex(out), test::toHex(hex(c.bytes)));
        EXPECT_EQ(mbSintSize(c.value), hex(c.bytes).size());
        ErrorSink sink;
        const auto bytes = hex(c.bytes);
        ByteCursor cursor(bytes, sink, 4);
        std::int32_t v = 0;
        EXPECT_TRUE(cursor.readMbSint32(v));
        EXPECT_EQ(v, c.value);
    }
}

TEST(IsfIntegers, MinusZeroReadsAsZero) {
    ErrorSink sink;
    const auto bytes = hex("01");
    ByteCursor cursor(bytes, sink, 4);
    // Starts at 7, so the zero has to come from the reader. The byte 01 is a set sign bit with
    // magnitude 0.
    std::int64_t v = 7;
    EXPECT_TRUE(cursor.readMbSint(v));
    EXPECT_EQ(v, 0);
}

TEST(IsfIntegers, LengthAndOverflowCaps) {
    struct Case {
        const char* bytes;
        unsigned bits;
        ErrorKind kind;
        std::size_t offset;  // an overlong or overflowing integer is reported where it starts
    };
    // In the ten-byte case the last byte may hold only bit 63, and 02 would be bit 64. Truncated
    // input is reported at the place where the next byte is missing, so "80" gives offset 1.
    const Case cases[] = {
        {"FF FF FF FF 1F", 32, ErrorKind::Malformed, 0},     // 2^32 and more
        {"80 80 80 80 80 00", 32, ErrorKind::Malformed, 0},  // six bytes for a 32-bit field
        {"FF FF FF FF FF FF FF FF FF 02", 64, ErrorKind::Malformed, 0},
        {"80 80 80 80 80 80 80 80 80 80 00", 64, ErrorKind::Malformed, 0},
        {"80", 64, ErrorKind::Truncated, 1},
        {"", 32, ErrorKind::Truncated, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ErrorSink sink;
        const auto bytes = hex(c.bytes);
        ByteCursor cursor(bytes, sink, 4);
        std::uint64_t v = 0;
        EXPECT_FALSE(cursor.readMbUint(v, c.bits));
        EXPECT_EQ(sink.status.kind, c.kind);
        EXPECT_EQ(sink.status.offset, c.offset);
    }
    // Out of the int32 range for coordinates.
    ErrorSink sink;
    const auto big = hex("82 80 80 80 10");  // 2^31
    ByteCursor cursor(big, sink, 4);
    std::int32_t v = 0;
    EXPECT_FALSE(cursor.readMbSint32(v));
    EXPECT_EQ(sink.status.kind, ErrorKind::Malformed);
}

TEST(IsfIntegers, ChildBlocksCannotReachPastTheirParent) {
    ErrorSink sink;
    const auto bytes = hex("01 02 03 04");
    ByteCursor top(bytes, sink, 2);
    ByteCursor child = top;
    ASSERT_TRUE(top.child(3, child));
    ByteCursor grandchild = child;
    // The data has four bytes, but the child was given three, and its own length is what limits
    // the grandchild.
    EXPECT_FALSE(child.child(4, grandchild));
    EXPECT_EQ(sink.status.kind, ErrorKind::Malformed);

    ErrorSink deep;
    // The last argument limits the nesting. With 1 a first child opens, but a child of that one is
    // refused with LimitExceeded, although its single byte would fit into the two of its parent.
    ByteCursor level0(bytes, deep, 1);
    ByteCursor level1 = level0;
    ASSERT_TRUE(level0.child(2, level1));
    ByteCursor level2 = level1;
    EXPECT_FALSE(level1.child(1, level2));
    EXPECT_EQ(deep.status.kind, ErrorKind::LimitExceeded);
}

}  // namespace
}  // namespace tavrin::ink::isf::detail
