#pragma once

// A compressing ISF writer for tests, written from the format description alone (ISF 11, 12),
// independent of the codec: packets Huffman coded (table chosen as ISF 11.4 describes) or
// bit-packed with delta-delta, stroke ids Huffman coded, fractional widths with their mantissa
// packed as signed longs, the ink's properties as bit-packed bytes, attributes always as a table.
// Handles inks of X, Y and optional pressure with the attributes our model holds.

#include <cstdint>
#include <vector>

#include "ink/ink.h"

namespace tavrin::ink::test {

std::vector<std::uint8_t> compressedStream(const Ink& ink);

}  // namespace tavrin::ink::test
