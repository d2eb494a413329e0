#pragma once

#include <deque>

#include "forms/random.h"

namespace tavrin::test {

// Gives the numbers it was handed, then 0; counts the draws and the seedings.
class FixedRandom final : public forms::RandomSource {
public:
    FixedRandom() = default;
    explicit FixedRandom(std::deque<float> v) : values(std::move(v)) {}
    void seed(float) override { ++seeds; }
    float next() override {
        ++draws;
        if (values.empty()) return 0.0f;
        const float r = values.front();
        values.pop_front();
        return r;
    }
    std::deque<float> values;
    int draws = 0;
    int seeds = 0;
};

}  // namespace tavrin::test
