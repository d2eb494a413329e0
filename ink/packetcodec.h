#pragma once

// Packet arrays (ISF 11) and property payloads (ISF 12): decoding of every algorithm, encoding of
// the uncompressed forms our encoder writes.

#include <cstdint>
#include <span>
#include <vector>

#include "ink/bytecursor.h"

namespace tavrin::ink::isf::detail {

// Reads one packet array of count values at the cursor (algorithm byte and data) and moves the
// cursor past it. The caller has checked count against its limits; this checks it against the
// bytes left before allocating. On failure the cursor's sink holds the error.
bool decodePacketArray(ByteCursor& c, std::uint64_t count, std::vector<std::int32_t>& out);

// Appends the values bit-packed at the smallest width that holds them, without delta-delta
// (ISF 11.3).
void encodePacketArray(std::span<const std::int32_t> values, std::vector<std::uint8_t>& out);

// The width bit packing uses for these values: bits of the largest magnitude plus a sign bit.
unsigned packedWidth(std::span<const std::int32_t> values);

// Reads `mbuint n`, the algorithm byte and n data bytes (ISF 5.2) and unpacks the data (ISF 12).
bool decodeProperty(ByteCursor& c, std::vector<std::uint8_t>& out);

// Unpacks property data that follows an algorithm byte.
bool unpackProperty(ByteCursor& data, std::uint8_t algorithm, std::vector<std::uint8_t>& out);

// Appends `mbuint n`, algorithm 0 (bytes as they are) and the bytes.
void encodeProperty(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

// The built-in Huffman bit-count tables (ISF 11.4).
struct HuffmanTable {
    unsigned length;
    unsigned bits[10];
    std::int64_t mins[10];
};
const HuffmanTable& huffmanTable(unsigned index);  // index 0..7

}  // namespace tavrin::ink::isf::detail
