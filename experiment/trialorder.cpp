#include "experiment/trialorder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrin::experiment {

void shuffle_order(TrialOrder& order, std::int16_t n, forms::RandomSource& random) {
    const int last = std::min<int>(n, kOrderEntries - 1);
    for (int i = 0; i <= last; ++i) {
        const int k = last - i;
        const float r = random.next();
        // k x r is exact in double for these sizes; a generator outside 0 <= r < 1 still stays
        // within the partner range.
        const double product = static_cast<double>(static_cast<float>(k)) * static_cast<double>(r);
        const int j = std::clamp(static_cast<int>(std::floor(product)), 0, std::max(k - 1, 0));
        std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(k)]);
    }
}

}  // namespace tavrin::experiment
