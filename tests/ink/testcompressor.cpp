/*
 * Turns an ink into one compressed ISF stream. compressedStream gathers the distinct attribute
 * sets, then appends tagged blocks to a body: property GUIDs, attribute table, packet layout,
 * properties, stroke ids and strokes. Sizes are written before their contents, so a block of
 * varying length is built in its own buffer first. The array writers turn values into second
 * differences or plain fields and hand them to a bit buffer, which reaches the output only when it
 * is destroyed.
 */
#include "tests/ink/testcompressor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavrin::ink::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes seven bits per byte, lowest group first, with the high bit set on all but the last byte:
// 255 becomes FF 01. The loop tests at its end, so 0 still writes one byte.
void mbuint(Bytes& out, std::uint64_t v) {
    do {
        std::uint8_t b = v & 0x7F;
        v >>= 7;
        out.push_back(static_cast<std::uint8_t>(v ? b | 0x80 : b));
    } while (v);
}

// The sign goes into the lowest bit and the magnitude above it: 5 becomes 10 and -5 becomes 11.
// Negating as unsigned keeps the most negative value from overflowing.
void mbsint(Bytes& out, std::int64_t v) {
    const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    mbuint(out, magnitude << 1 | (v < 0 ? 1 : 0));
}

// Collects bits, highest first, and appends them to out in the destructor. Nothing else may write
// to out while a Bits is alive, or its bytes would land before the bits, so each user makes it the
// last thing in its scope.
struct Bits {
    Bytes& out;
    std::vector<bool> bits;
    void put(std::uint64_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;) {
            bits.push_back((value >> i) & 1);
        }
    }
    // The last byte is filled with zero bits: three 12-bit values are 36 bits and make five bytes.
    ~Bits() {
        for (std::size_t i = 0; i < bits.size(); i += 8) {
            std::uint8_t b = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                b = static_cast<std::uint8_t>(b << 1 | (i + k < bits.size() && bits[i + k] ? 1 : 0));
            }
            out.push_back(b);
        }
    }
};

// Each result is x minus twice the previous value plus the one before, with zeros before the
// start: 1000, 1100, 1250 gives 1000, -900, 50. The results are 64-bit because 32-bit inputs can
// give magnitudes up to 2^33.
std::vector<std::int64_t> deltaDelta(const std::vector<std::int32_t>& v) {
    std::vector<std::int64_t> d;
    std::int64_t p1 = 0;
    std::int64_t p2 = 0;
    for (std::int32_t x : v) {
        d.push_back(x - 2 * p1 + p2);
        p2 = p1;
        p1 = x;
    }
    return d;
}

// For a prefix of k ones, bits[k] is the width of the field that follows, sign included, and
// mins[k] the smallest magnitude it stands for.
struct Table {
    std::vector<unsigned> bits;
    std::vector<std::int64_t> mins;
};

Table table(unsigned index) {
    static const std::vector<std::vector<unsigned>> kBits = {
        {0, 1, 2, 4, 6, 8, 12, 16, 24, 32}, {0, 1, 1, 2, 4, 8, 12, 16, 24, 32}, {0, 1, 1, 1, 2, 4, 8, 14, 22, 32},
        {0, 2, 2, 3, 5, 8, 12, 16, 24, 32}, {0, 3, 4, 5, 8, 12, 16, 24, 32},    {0, 4, 6, 8, 12, 16, 24, 32},
        {0, 6, 8, 12, 16, 24, 32},          {0, 7, 8, 12, 16, 24, 32}};
    Table t{kBits[index], {0, 1}};
    // Each range starts where the one before ends; a field of n bits covers 2^(n-1) magnitudes,
    // since one bit is the sign. Widths 1, 2, 4 give minimums 1, 2, 4 and then 12. The loop starts
    // at 2 because bits[0] is 0 and would make the shift negative.
    for (std::size_t k = 2; k < t.bits.size(); ++k) {
        t.mins.push_back(t.mins[k - 1] + (std::int64_t{1} << (t.bits[k - 1] - 1)));
    }
    return t;
}

// Writes k ones, a zero, then the distance from mins[k] with the sign as its lowest bit. With
// table 2, 1000 falls in k = 7, where mins[7] is 142: seven ones and a zero, then 858 * 2 = 1716
// in 14 bits.
void huffmanValue(Bits& bits, const Table& t, std::int64_t d, bool escapeAllowed = true) {
    if (d == 0) {
        bits.put(0, 1);
        return;
    }
    const std::uint64_t a = d < 0 ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
    const std::size_t length = t.bits.size();
    std::size_t k = length - 1;
    // Stops at k = 1 at the latest, because mins[1] is 1 and a is not 0 here; the shift below
    // therefore never sees width 0.
    while (static_cast<std::uint64_t>(t.mins[k]) > a) {
        --k;
    }
    const std::uint64_t rest = a - static_cast<std::uint64_t>(t.mins[k]);
    // Only the last range can fail this test, as every other range ends where the next one begins.
    if (rest < (std::uint64_t{1} << (t.bits[k] - 1))) {
        for (std::size_t i = 0; i < k; ++i) {
            bits.put(1, 1);
        }
        bits.put(0, 1);
        bits.put(rest << 1 | (d < 0 ? 1 : 0), t.bits[k]);
        return;
    }
    if (!escapeAllowed) {
        std::abort();  // the test chose a value the escape cannot carry
    }
    // The escape: one more 1 than any normal prefix, then the part above 32 bits with the sign,
    // then the low 32 bits, both as ordinary values. For -(2^32 + 5) these are 3 and 5.
    for (std::size_t i = 0; i < length; ++i) {
        bits.put(1, 1);
    }
    bits.put(0, 1);
    huffmanValue(bits, t, static_cast<std::int64_t>((a >> 32) << 1 | (d < 0 ? 1 : 0)), false);
    huffmanValue(bits, t, static_cast<std::int64_t>(a & 0xFFFFFFFF), false);
}

// Picks a table from 2 to 7 by the spread of the second differences; the first two entries are
// left out because they carry the starting position and step. For 1000, 1100, 1250 only 50 counts:
// 0.205625 * 2500 / 2 is about 257, above 36, so table 7. Needs at least two values to divide by;
// callers pass three or more.
unsigned chooseTable(const std::vector<std::int64_t>& d) {
    double sum = 0;
    for (std::size_t i = 2; i < d.size(); ++i) {
        sum += static_cast<double>(d[i]) * static_cast<double>(d[i]);
    }
    const double s = 0.205625 * sum / static_cast<double>(d.size() - 1);
    const double thresholds[] = {1, 1, 1, 4, 9, 16, 36, 49};
    for (int i = 6; i >= 2; --i) {
        if (s > thresholds[i]) {
            return static_cast<unsigned>(i + 1);
        }
    }
    return 2;
}

void huffmanArray(Bytes& out, const std::vector<std::int32_t>& v, int forcedTable = -1) {
    const auto d = deltaDelta(v);
    const unsigned index = forcedTable >= 0 ? static_cast<unsigned>(forcedTable) : chooseTable(d);
    out.push_back(static_cast<std::uint8_t>(0x80 | index));
    const Table t = table(index);
    Bits bits{out, {}};
    for (std::int64_t x : d) {
        huffmanValue(bits, t, x);
    }
}

// The smallest width that holds m and a sign bit, capped at 32: 0 needs 1, and 1250 needs 12,
// since 2^11 is the first power above it.
unsigned widthFor(std::int64_t m) {
    unsigned w = 1;
    while (w < 32 && m >= (std::int64_t{1} << (w - 1))) {
        ++w;
    }
    return w;
}

// Delta-delta bit packing (ISF 11.3); values past 32 bits are packed as their low 32 bits, which
// the reconstruction modulo 2^32 undoes.
void deltaPackedArray(Bytes& out, const std::vector<std::int32_t>& v) {
    const auto d = deltaDelta(v);
    std::int64_t m = 0;
    for (std::size_t i = 2; i < d.size(); ++i) {
        m = std::max(m, std::abs(d[i]));
    }
    const unsigned w = widthFor(m);
    // The width field has five bits, so 32 is stored as 0.
    out.push_back(static_cast<std::uint8_t>(0x20 | (w & 0x1F)));
    // The first two entries go out as whole numbers, so large starting coordinates do not widen
    // the packed ones. The array must therefore have at least two values.
    mbsint(out, d[0]);
    mbsint(out, d[1]);
    Bits bits{out, {}};
    for (std::size_t i = 2; i < d.size(); ++i) {
        bits.put(static_cast<std::uint64_t>(d[i]) & ((std::uint64_t{1} << w) - 1), w);
    }
}

void plainPackedArray(Bytes& out, const std::vector<std::int32_t>& v) {
    std::int64_t m = 0;
    for (std::int32_t x : v) {
        // Widened before abs, because the magnitude of INT32_MIN does not fit in 32 bits.
        m = std::max(m, std::abs(static_cast<std::int64_t>(x)));
    }
    const unsigned w = widthFor(m);
    out.push_back(static_cast<std::uint8_t>(w & 0x1F));
    Bits bits{out, {}};
    for (std::int32_t x : v) {
        bits.put(static_cast<std::uint32_t>(x) & ((std::uint64_t{1} << w) - 1), w);
    }
}

// From three values on, even indexes get Huffman codes and odd ones delta packing. The caller
// passes i for x and i + 1 for y, so every such stroke uses both.
void packetArray(Bytes& out, const std::vector<std::int32_t>& v, std::size_t strokeIndex) {
    if (v.size() < 2) {
        plainPackedArray(out, v);
    } else if (v.size() < 3 || strokeIndex % 2 == 1) {
        deltaPackedArray(out, v);
    } else {
        huffmanArray(out, v);
    }
}

// A size as integral mbuint and, for a fraction, a mantissa packed as one signed long of 10 bits
// (algorithm 0x40 | 26, ISF 12.1).
void size(Bytes& out, std::uint64_t tag, double v) {
    // Rounding to nearest keeps the fraction within -500 to 500 thousandths, which fits ten signed
    // bits. 98.603 gives 99 and -397, stored as 627.
    const double integral = std::round(v);
    const auto f = static_cast<std::int32_t>(std::round((v - integral) * 1000));
    mbuint(out, tag);
    mbuint(out, static_cast<std::uint64_t>(integral));
    if (f != 0) {
        mbuint(out, 27);
        out.push_back(2);
        out.push_back(0x40 | 26);
        Bits bits{out, {}};
        // Ten bits and six of padding make the two data bytes announced above.
        bits.put(static_cast<std::uint32_t>(f) & 0x3FF, 10);
        bits.put(0, 6);
    }
}

Bytes attributeList(const DrawingAttributes& a) {
    Bytes list;
    // Width first, then the rest in an order of our own: readers must not depend on it.
    size(list, 69, a.width);
    // A rectangle tip writes its height even when it equals the width; other tips write it only
    // when it differs.
    if (a.penTip == PenTip::Rectangle) {
        mbuint(list, 71);
        mbuint(list, 1);
        size(list, 70, a.height);
    } else if (a.height != a.width) {
        size(list, 70, a.height);
    }
    mbuint(list, 68);
    mbuint(list, a.color);
    mbuint(list, 80);
    mbuint(list, a.transparency);
    mbuint(list, 72);
    mbuint(list, a.flags);
    return list;
}

// Bytes bit-packed at the smallest width with the padding the format allows (ISF 12.1).
void packedBytes(Bytes& out, const Bytes& value) {
    unsigned maxByte = 0;
    for (std::uint8_t b : value) {
        maxByte = std::max<unsigned>(maxByte, b);
    }
    // (cBits, cPads) -> index, for cBits 1..7 with pads; 8 -> index 0.
    unsigned bitsNeeded = 1;
    while (bitsNeeded < 8 && maxByte >= (1u << bitsNeeded)) {
        ++bitsNeeded;
    }
    // The index tells a reader how many whole values of padding to drop. Three bytes no larger
    // than 5 need 3 bits each: 9 bits in two bytes leave 7 spare, room for two more values, so the
    // index is 13 + 2 = 15.
    static const int kFirstIndex[9] = {0, 1, 9, 13, 16, 18, 20, 22, 0};
    static const int kMaxPads[9] = {0, 7, 3, 2, 1, 1, 1, 1, 0};
    const std::size_t totalBits = value.size() * bitsNeeded;
    const std::size_t dataBytes = (totalBits + 7) / 8;
    const std::size_t spare = dataBytes * 8 - totalBits;
    const unsigned pads = static_cast<unsigned>(spare / bitsNeeded);
    if (bitsNeeded == 8 || pads > static_cast<unsigned>(kMaxPads[bitsNeeded])) {
        mbuint(out, value.size());
        out.push_back(0x00);
        out.insert(out.end(), value.begin(), value.end());
        return;
    }
    mbuint(out, dataBytes);
    out.push_back(static_cast<std::uint8_t>(kFirstIndex[bitsNeeded] + static_cast<int>(pads)));
    Bits bits{out, {}};
    for (std::uint8_t b : value) {
        bits.put(b, bitsNeeded);
    }
}

}  // namespace

Bytes compressedStream(const Ink& ink) {
    const auto& strokes = ink.strokes();
    std::vector<DrawingAttributes> sets;
    std::vector<std::size_t> setOf;
    for (const Stroke& s : strokes) {
        auto it = std::find(sets.begin(), sets.end(), s.attributes);
        if (it == sets.end()) {
            sets.push_back(s.attributes);
            // push_back may move the elements and invalidate the iterator, so it is set again.
            it = sets.end() - 1;
        }
        setOf.push_back(static_cast<std::size_t>(it - sets.begin()));
    }
    // One packet layout serves the whole stream, so the strokes must either all have pressure or
    // all lack it.
    const bool pressure = !strokes.empty() && strokes.front().hasPressure();
    Bytes body;
    // Ink properties: each with a GUID of its own from the table.
    if (!ink.globalProperties.empty()) {
        mbuint(body, 1);
        mbuint(body, 16 * ink.globalProperties.size());
        for (const RawProperty& p : ink.globalProperties) {
            body.insert(body.end(), p.guid.begin(), p.guid.end());
        }
    }
    Bytes table;
    for (const DrawingAttributes& a : sets) {
        const Bytes list = attributeList(a);
        mbuint(table, list.size());
        table.insert(table.end(), list.begin(), list.end());
    }
    mbuint(body, 2);
    mbuint(body, table.size());
    body.insert(body.end(), table.begin(), table.end());
    if (pressure) {
        body.insert(body.end(), {0x05, 0x01, 0x38});
    }
    // Tag 100 + i refers to the i-th GUID written above, so both loops must keep the same order.
    for (std::size_t i = 0; i < ink.globalProperties.size(); ++i) {
        mbuint(body, 100 + i);
        packedBytes(body, ink.globalProperties[i].bytes);
    }
    // Ids that run 1, 2, 3 and so on are not written at all; any other sequence gets a block of
    // its own.
    bool plainIds = true;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        plainIds = plainIds && strokes[i].id == i + 1;
    }
    if (!plainIds) {
        std::vector<std::int32_t> ids;
        for (const Stroke& s : strokes) {
            ids.push_back(static_cast<std::int32_t>(s.id));
        }
        Bytes block;
        mbuint(block, ids.size());
        if (ids.size() >= 3) {
            huffmanArray(block, ids);
        } else {
            plainPackedArray(block, ids);
        }
        mbuint(body, 30);
        mbuint(body, block.size());
        body.insert(body.end(), block.begin(), block.end());
    }
    // Sets are numbered by first appearance, so the first stroke always uses set 0 and needs no
    // switch. A switch is written only on a change: sets 0, 0, 1, 0 write one before the third
    // stroke and one before the fourth.
    std::size_t didx = 0;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (setOf[i] != didx) {
            didx = setOf[i];
            mbuint(body, 9);
            mbuint(body, didx);
        }
        const Stroke& s = strokes[i];
        Bytes stroke;
        mbuint(stroke, s.size());
        packetArray(stroke, s.x, i);
        packetArray(stroke, s.y, i + 1);
        if (pressure) {
            packetArray(stroke, s.pressure, i);
        }
        mbuint(body, 10);
        mbuint(body, stroke.size());
        body.insert(body.end(), stroke.begin(), stroke.end());
    }
    Bytes out{0x00};
    mbuint(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace tavrin::ink::test
