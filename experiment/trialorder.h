#pragma once

#include <cstdint>

#include "experiment/state.h"
#include "forms/random.h"

namespace tavrin::experiment {

// Permutes entries 0 to n of order in place into a single cycle (Sattolo's algorithm): for
// k = n down to 0 one draw r (single precision, 0 <= r < 1), j = floor(k x r) in double from the
// single r, entries j and k swapped. So j lies in 0 .. k - 1 and no entry keeps its place when
// n >= 1. Exactly n + 1 numbers are drawn (none when n < 0). n is limited to the order's last index.
void shuffle_order(TrialOrder& order, std::int16_t n, forms::RandomSource& random);

// The entry of an order at a position; a position outside the order's 101 entries reads 0, as an
// entry that nothing has written does.
inline std::int16_t orderEntry(const TrialOrder& order, std::int64_t position) {
    if (position < 0 || position >= kOrderEntries) return 0;
    return order[static_cast<std::size_t>(position)];
}

}  // namespace tavrin::experiment
