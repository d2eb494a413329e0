#pragma once

#include <cstdint>

namespace tavrin::forms {

// The pseudo-random generator: each draw yields a single-precision number 0 <= r < 1.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed(float seed) = 0;
    virtual float next() = 0;
};

// Our generator (a 64-bit mixing generator; 24 random bits per draw).
class DefaultRandom final : public RandomSource {
public:
    void seed(float seed) override;
    float next() override;

private:
    std::uint64_t m_state = 0x853c49e6748fea9bULL;
};

}  // namespace tavrin::forms
