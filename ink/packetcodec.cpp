/*
 * Converts stroke integers and property bytes between memory and their packed stream forms. An
 * algorithm byte in front of the data selects the decoder: integers may be bit-packed, with or
 * without delta-delta, or Huffman-coded, while property bytes may be bit-packed in 8, 16 or 32-bit
 * units or LZ-compressed. Decoding checks sizes against the bytes left in the cursor before it
 * allocates, and reports bad data through the cursor and a false result. The encoders append to
 * their output and use just the simplest form of each kind, which the matching decoder reads back.
 */
#include "ink/packetcodec.h"

#include <algorithm>
#include <array>
#include <bit>

#include "ink/bitio.h"
#include "ink/mbint.h"

namespace tavrin::ink::isf::detail {

namespace {

// Row k has bits[k] payload bits, one of them the sign, so it covers 2^(bits[k] - 1) magnitudes,
// and the next row starts right after them. For {0, 1, 2, 4, ...} row 1 holds 1, row 2 holds 2 to
// 3, row 3 holds 4 to 11 and row 4 starts at 12. Row 0 is the value zero.
constexpr HuffmanTable makeTable(std::initializer_list<unsigned> bits) {
    HuffmanTable t{};
    t.length = static_cast<unsigned>(bits.size());
    unsigned k = 0;
    for (unsigned b : bits) {
        t.bits[k++] = b;
    }
    t.mins[0] = 0;
    t.mins[1] = 1;
    for (unsigned i = 2; i < t.length; ++i) {
        t.mins[i] = t.mins[i - 1] + (std::int64_t{1} << (t.bits[i - 1] - 1));
    }
    return t;
}

constexpr std::array<HuffmanTable, 8> kHuffmanTables{{
    makeTable({0, 1, 2, 4, 6, 8, 12, 16, 24, 32}),
    makeTable({0, 1, 1, 2, 4, 8, 12, 16, 24, 32}),
    makeTable({0, 1, 1, 1, 2, 4, 8, 14, 22, 32}),
    makeTable({0, 2, 2, 3, 5, 8, 12, 16, 24, 32}),
    makeTable({0, 3, 4, 5, 8, 12, 16, 24, 32}),
    makeTable({0, 4, 6, 8, 12, 16, 24, 32}),
    makeTable({0, 6, 8, 12, 16, 24, 32}),
    makeTable({0, 7, 8, 12, 16, 24, 32}),
}};
// Checks the running sum at compile time over a whole table: 8334 for row 8 plus 2^21 for its 22
// bits.
static_assert(kHuffmanTables[2].mins[9] == 2105486);

// Undoes the delta-delta transform (ISF 11.2). Arithmetic modulo 2^32 gives exactly the
// reconstruction in 64 bits truncated to int32, without overflow on hostile input.
class DeltaDelta {
public:
    // Takes the second difference and returns the value. Inputs 10, -8, 1 give 10, then -8 + 20 =
    // 12, then 1 + 24 - 10 = 15. Calls must follow array order, with a new object for each array.
    std::int32_t next(std::int64_t d) {
        const std::uint32_t x = static_cast<std::uint32_t>(d) + 2u * m_p1 - m_p2;
        m_p2 = m_p1;
        m_p1 = x;
        return static_cast<std::int32_t>(x);
    }

private:
    // The previous value and the one before it; starting both at zero lets the first two values
    // use the same formula.
    std::uint32_t m_p1 = 0;
    std::uint32_t m_p2 = 0;
};

// One Huffman code; false when the code is invalid. escapeAllowed: the escape of ISF 11.4 may
// not nest.
bool decodeHuffmanValue(BitReader& br, const HuffmanTable& t, bool escapeAllowed, std::int64_t& out) {
    // The count of leading ones picks the row, and a count equal to t.length is the escape.
    const unsigned k = br.countOnes(t.length);
    if (br.overrun() || k > t.length) {
        return false;
    }
    if (k == 0) {
        out = 0;
        return true;
    }
    // The lowest payload bit is the sign. In the first table, row 3 with payload 0101 gives 2 + 4
    // = 6, negated to -6.
    if (k < t.length) {
        const std::uint32_t r = br.read(t.bits[k]);
        const std::int64_t magnitude = static_cast<std::int64_t>(r >> 1) + t.mins[k];
        out = (r & 1) ? -magnitude : magnitude;
        return !br.overrun();
    }
    if (!escapeAllowed) {
        return false;
    }
    // An escaped value is two ordinary codes: the first carries the sign in its lowest bit and the
    // high part above it, the second the low 32 bits. For example 3 and 5 give -(2^32 + 5).
    std::int64_t extra = 0;
    std::int64_t low = 0;
    if (!decodeHuffmanValue(br, t, false, extra) || !decodeHuffmanValue(br, t, false, low)) {
        return false;
    }
    // Keeps the high part below 2^31, so the joined magnitude stays below 2^63 and can be negated
    // without overflow.
    if (extra < 0 || low < 0 || low > 0xFFFFFFFFll || (extra >> 1) >= (std::int64_t{1} << 31)) {
        return false;
    }
    const std::int64_t magnitude = (extra >> 1) << 32 | low;
    out = (extra & 1) ? -magnitude : magnitude;
    return true;
}

// Width of one packed item, and how many items at the end of the data are filler to drop.
struct PropertyPacking {
    unsigned bits;
    unsigned pads;
};

// Padding is needed only below 8 bits, where the unused end of the last byte can look like whole
// items. Three 1-bit items fill one byte with 5 spare, which is index 6. From index 24 on the
// width is i - 16 and can exceed the unit, so the caller must check it.
PropertyPacking propertyPacking(unsigned i) {
    static constexpr std::uint8_t kBits[24] = {8, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    static constexpr std::uint8_t kPads[24] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 0, 1, 2, 0, 1, 0, 1, 0, 1, 0, 1};
    if (i < 24) {
        return {kBits[i], kPads[i]};
    }
    return {i - 16, 0};
}

// Flag bits are taken lowest first: 1 means a literal byte, 0 a two-byte copy from the ring. Data
// may end between items, which leaves the remaining flag bits unused, but not inside a copy.
bool unpackLz(ByteCursor& data, std::vector<std::uint8_t>& out) {
    std::array<std::uint8_t, 4096> ring{};
    // Writing starts at 4080 in a zeroed ring, and copies name absolute ring positions, so both
    // must match the packer's starting state.
    std::size_t pos = 4096 - 16;
    while (!data.atEnd()) {
        std::uint8_t flags = 0;
        data.readByte(flags);
        for (int bit = 0; bit < 8 && !data.atEnd(); ++bit) {
            if ((flags >> bit) & 1) {
                std::uint8_t literal = 0;
                data.readByte(literal);
                out.push_back(literal);
                ring[pos] = literal;
                pos = (pos + 1) & 4095;
            } else {
                std::uint8_t b1 = 0;
                std::uint8_t b2 = 0;
                if (!data.readByte(b1) || !data.readByte(b2)) {
                    return false;
                }
                // b2's high nibble supplies the top 4 bits of the 12-bit position, its low nibble
                // the length less 3, giving 3 to 18 bytes. F0 F2 copies 5 bytes from position
                // 4080.
                std::size_t from = static_cast<std::size_t>((b2 & 0xF0) << 4 | b1);
                const unsigned length = (b2 & 0x0Fu) + 3;
                // Goes byte by byte because a copy may overlap its own output: after a single
                // literal at 4080, copying 5 bytes from 4080 repeats it five times.
                for (unsigned n = 0; n < length; ++n) {
                    const std::uint8_t v = ring[from];
                    from = (from + 1) & 4095;
                    out.push_back(v);
                    ring[pos] = v;
                    pos = (pos + 1) & 4095;
                }
            }
        }
    }
    return data.ok();
}

}  // namespace

// Unchecked; index must be below 8.
const HuffmanTable& huffmanTable(unsigned index) { return kHuffmanTables[index]; }

// The count isn't stored in the array, so the caller must supply it. The top two bits of the
// algorithm byte choose the method; values 1 and 3 are rejected.
bool decodePacketArray(ByteCursor& c, std::uint64_t count, std::vector<std::int32_t>& out) {
    out.clear();
    const std::size_t start = c.offset();
    std::uint8_t algorithm = 0;
    if (!c.readByte(algorithm)) {
        return false;
    }
    const std::uint64_t bitsLeft = static_cast<std::uint64_t>(c.remaining()) * 8;
    switch (algorithm >> 6) {
    case 0: {
        // Width 32 doesn't fit in five bits and is stored as 0.
        const unsigned w = (algorithm & 0x1F) == 0 ? 32u : (algorithm & 0x1Fu);
        if ((algorithm & 0x20) == 0) {
            // Testing count alone first keeps count * w from overflowing, and both tests come
            // before the resize so that a huge count can't force a huge allocation.
            if (count > bitsLeft || count * w > bitsLeft) {
                c.failAt(start, ErrorKind::Malformed, "packet array runs past the end of its stroke");
                return false;
            }
            out.resize(static_cast<std::size_t>(count));
            BitReader br(c.rest());
            for (auto& v : out) {
                v = br.readSigned(w);
            }
            return c.skip(br.bytesUsed());
        }
        if (count < 2) {
            c.failAt(start, ErrorKind::Malformed, "delta-delta bit packing needs two values");
            return false;
        }
        // The first two differences carry the start position and are often large, so they are
        // stored as multi-byte integers outside the packed width. 1000, 1010, 1021 become 1000,
        // -990 and 1, and only the 1 is bit-packed.
        std::int64_t first = 0;
        std::int64_t second = 0;
        if (!c.readMbSint(first) || !c.readMbSint(second)) {
            return false;
        }
        const std::uint64_t packed = count - 2;
        const std::uint64_t left = static_cast<std::uint64_t>(c.remaining()) * 8;
        if (packed > left || packed * w > left) {
            c.failAt(start, ErrorKind::Malformed, "packet array runs past the end of its stroke");
            return false;
        }
        out.resize(static_cast<std::size_t>(count));
        DeltaDelta dd;
        out[0] = dd.next(first);
        out[1] = dd.next(second);
        BitReader br(c.rest());
        for (std::size_t i = 2; i < out.size(); ++i) {
            out[i] = dd.next(br.readSigned(w));
        }
        return c.skip(br.bytesUsed());
    }
    case 2: {
        const unsigned index = algorithm & 0x1Fu;
        if (index >= kHuffmanTables.size()) {
            c.failAt(start, ErrorKind::Malformed, "unknown Huffman table");
            return false;
        }
        // A Huffman code takes at least one bit, so a count above the bits left can't be met.
        if (count > bitsLeft) {
            c.failAt(start, ErrorKind::Malformed, "packet array runs past the end of its stroke");
            return false;
        }
        const HuffmanTable& table = kHuffmanTables[index];
        out.resize(static_cast<std::size_t>(count));
        BitReader br(c.rest());
        DeltaDelta dd;
        for (auto& v : out) {
            std::int64_t d = 0;
            if (!decodeHuffmanValue(br, table, true, d)) {
                c.failAt(start, br.overrun() ? ErrorKind::Malformed : ErrorKind::Malformed,
                         br.overrun() ? "packet array runs past the end of its stroke" : "invalid Huffman code");
                // The vector was already sized, so it is emptied to keep a partly decoded array
                // from the caller.
                out.clear();
                return false;
            }
            v = dd.next(d);
        }
        return c.skip(br.bytesUsed());
    }
    default:
        c.failAt(start, ErrorKind::Malformed, "invalid packet compression algorithm");
        return false;
    }
}

// Bits for the largest magnitude plus one for the sign: 5 needs 4. Empty or all-zero input gives
// 1. The magnitude of INT32_MIN needs 32 bits by itself, hence the cap, and is formed in unsigned
// arithmetic because negating it as int32 would overflow.
unsigned packedWidth(std::span<const std::int32_t> values) {
    std::uint32_t m = 0;
    for (std::int32_t v : values) {
        const std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        m = std::max(m, magnitude);
    }
    return std::min(32u, static_cast<unsigned>(std::bit_width(m)) + 1);
}

void encodePacketArray(std::span<const std::int32_t> values, std::vector<std::uint8_t>& out) {
    const unsigned w = packedWidth(values);
    // The upper bits stay zero, which selects plain bit packing; a width of 32 masks to 0, as the
    // decoder expects.
    out.push_back(static_cast<std::uint8_t>(w & 0x1F));
    out.reserve(out.size() + (values.size() * w + 7) / 8);
    BitWriter bw(out);
    for (std::int32_t v : values) {
        bw.write(static_cast<std::uint32_t>(v), w);
    }
    bw.flush();
}

// The stored size counts only the data after the algorithm byte, so the child cursor is cut after
// both have been read.
bool decodeProperty(ByteCursor& c, std::vector<std::uint8_t>& out) {
    std::uint64_t n = 0;
    std::uint8_t algorithm = 0;
    if (!c.readMbUint(n) || !c.readByte(algorithm)) {
        return false;
    }
    ByteCursor data = c;
    if (!c.child(n, data)) {
        return false;
    }
    return unpackProperty(data, algorithm, out);
}

// Replaces out and reads data to its end. After a false result out may hold bytes from before the
// failure.
bool unpackProperty(ByteCursor& data, std::uint8_t algorithm, std::vector<std::uint8_t>& out) {
    out.clear();
    // Errors point at the algorithm byte, taken to lie just before the data; the zero test
    // prevents a wrap.
    const std::size_t start = data.offset() == 0 ? 0 : data.offset() - 1;
    // Must come before the test of bit 0x80 below, which rejects the other values with that bit
    // set.
    if (algorithm == 0x80 || (algorithm & 0xF0) == 0xA0) {
        if (!unpackLz(data, out)) {
            data.failAt(start, ErrorKind::Malformed, "compressed property data ends inside an item");
            return false;
        }
        return true;
    }
    if (algorithm & 0x80) {
        data.failAt(start, ErrorKind::Malformed, "invalid property compression algorithm");
        return false;
    }
    unsigned unitBits = 8;
    unsigned index = algorithm & 0x1Fu;
    // 32-bit units use a six-bit index, which reaches widths above 15; the other two have five
    // bits.
    if ((algorithm & 0xC0) == 0x40) {
        unitBits = 32;
        index = algorithm & 0x3Fu;
    } else if (algorithm & 0x20) {
        unitBits = 16;
    }
    const PropertyPacking packing = propertyPacking(index);
    if (packing.bits > unitBits) {
        data.failAt(start, ErrorKind::Malformed, "property packing wider than its unit");
        return false;
    }
    const std::uint64_t bits = static_cast<std::uint64_t>(data.remaining()) * 8;
    const std::uint64_t items = bits / packing.bits;
    if (items < packing.pads) {
        data.failAt(start, ErrorKind::Malformed, "property data shorter than its padding");
        return false;
    }
    const std::uint64_t count = items - packing.pads;
    // Whole bytes need no unpacking; this is the form encodeProperty writes.
    if (unitBits == 8 && packing.bits == 8) {
        out.assign(data.position(), data.position() + count);
        data.skip(data.remaining());
        return true;
    }
    out.reserve(static_cast<std::size_t>(count * unitBits / 8));
    BitReader br(data.rest());
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t v = br.read(packing.bits);
        // Only 32-bit units are sign-extended: 3-bit 110 becomes 0xFFFFFFFE, or -2. Width 32 is
        // excluded because shifting by 32 is undefined.
        if (unitBits == 32 && packing.bits < 32 && ((v >> (packing.bits - 1)) & 1)) {
            v |= ~((1u << packing.bits) - 1);
        }
        // Units are written low byte first, whatever the host's byte order.
        for (unsigned b = 0; b < unitBits; b += 8) {
            out.push_back(static_cast<std::uint8_t>(v >> b));
        }
    }
    data.skip(data.remaining());
    return true;
}

// Algorithm 0x00 means 8-bit items without padding, so the bytes follow unchanged.
void encodeProperty(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    appendMbUint(out, bytes.size());
    out.push_back(0x00);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace tavrin::ink::isf::detail
