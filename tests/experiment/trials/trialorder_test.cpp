/*
 * Checks shuffle_order() and orderEntry() on orders that start as the identity, fed by a source of
 * fixed random numbers that counts its draws. One test compares exact results, one follows the
 * shuffled entries as links of a chain, and the last two go beyond the order's end. The n handed
 * to the shuffle is the last position in use, not a count, so n = 3 shuffles four entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <vector>

#include "experiment/trialorder.h"
#include "tests/experiment/trials/fixedrandom.h"

namespace tavrin::experiment {
namespace {

using Fixed = test::FixedRandom;

// n is the last position filled, so -1 leaves every entry zero. The zeros after n let a test see
// whether a shuffle touched the rest of the order.
TrialOrder identity(int n) {
    TrialOrder order{};
    for (int i = 0; i <= n; ++i) order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    return order;
}

std::vector<std::int16_t> head(const TrialOrder& order, int count) {
    return {order.begin(), order.begin() + count};
}

struct ShuffleCase {
    int n;
    std::deque<float> randoms;
    std::vector<std::int16_t> expected;
};

TEST(ShuffleOrder, GivesTheSingleCycleOfItsDraws) {
    // The largest float below 1 must still pick a place below k: floor(2 x 0.99999994) = 1, not 2.
    const float justBelowOne = 0.99999994f;
    const std::vector<ShuffleCase> cases = {
        {-1, {}, {}},
        {0, {0.7f}, {0}},
        {1, {0.0f, 0.3f}, {1, 0}},
        {1, {justBelowOne, justBelowOne}, {1, 0}},
        {2, {0.2f, 0.0f, 0.0f}, {1, 2, 0}},
        {2, {0.49999997f, justBelowOne, 0.0f}, {1, 2, 0}},
        {2, {0.5f, 0.0f, 0.0f}, {2, 0, 1}},
        {2, {justBelowOne, justBelowOne, justBelowOne}, {2, 0, 1}},
        // k = 3: j = floor(3 x 0.34) = 1; k = 2: j = floor(2 x 0.6) = 1; k = 1: j = 0.
        {3, {0.34f, 0.6f, 0.1f, 0.9f}, {2, 0, 3, 1}},
    };
    for (const ShuffleCase& c : cases) {
        TrialOrder order = identity(c.n);
        Fixed random(c.randoms);
        shuffle_order(order, static_cast<std::int16_t>(c.n), random);
        EXPECT_EQ(head(order, c.n + 1), c.expected) << "n = " << c.n;
        // One number is drawn per entry, position 0 included although it has no swap left: n = 3
        // takes four, n = -1 takes none.
        EXPECT_EQ(random.draws, std::max(c.n + 1, 0)) << "n = " << c.n;
        EXPECT_TRUE(std::all_of(order.begin() + c.n + 1, order.end(), [](auto e) { return e == 0; }));
    }
}

TEST(ShuffleOrder, NoEntryKeepsItsPlaceAndTheResultIsOneCycle) {
    const std::vector<float> grid = {0.0f, 0.1f, 0.26f, 0.5f, 0.74f, 0.9f, 0.99999994f};
    for (int n = 1; n <= 6; ++n) {
        for (float r0 : grid) {
            for (float r1 : grid) {
                std::deque<float> draws;
                for (int i = 0; i <= n; ++i) draws.push_back(i % 2 ? r1 : r0);
                TrialOrder order = identity(n);
                Fixed random(draws);
                shuffle_order(order, static_cast<std::int16_t>(n), random);
                std::vector<std::int16_t> sorted = head(order, n + 1);
                std::sort(sorted.begin(), sorted.end());
                std::vector<std::int16_t> expected(static_cast<std::size_t>(n + 1));
                std::iota(expected.begin(), expected.end(), std::int16_t{0});
                // Fatal on purpose: the walk below uses the entries as indexes, so they must first
                // be known to be 0 to n.
                ASSERT_EQ(sorted, expected);
                int length = 0;
                int at = 0;
                // Follows the links from position 0. A shorter cycle comes back early, as {1, 0,
                // 2} does after two steps instead of three.
                do {
                    EXPECT_NE(order[static_cast<std::size_t>(at)], at) << "n = " << n;
                    at = order[static_cast<std::size_t>(at)];
                    ++length;
                } while (at != 0 && length <= n + 1);
                EXPECT_EQ(length, n + 1) << "n = " << n;
            }
        }
    }
}

// A last position of 500 is cut to 100, which makes 101 draws.
TEST(ShuffleOrder, StaysWithinTheOrdersEntries) {
    TrialOrder order = identity(100);
    Fixed random;
    shuffle_order(order, 500, random);
    EXPECT_EQ(random.draws, 101);
}

TEST(OrderEntry, PositionsOutsideTheOrderReadZero) {
    TrialOrder order = identity(100);
    EXPECT_EQ(orderEntry(order, 100), 100);
    EXPECT_EQ(orderEntry(order, 101), 0);
    EXPECT_EQ(orderEntry(order, -1), 0);
}

}  // namespace
}  // namespace tavrin::experiment
