#include "forms/random.h"

#include <bit>

namespace tavrin::forms {

namespace {

// splitmix64: one additive step, then a mixing of the 64 bits.
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void DefaultRandom::seed(float seed) {
    m_state = 0x853c49e6748fea9bULL ^ (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(seed)) << 17);
    splitmix64(m_state);
}

float DefaultRandom::next() {
    // 24 bits fill a float's mantissa exactly, so the result is below 1.
    const std::uint64_t bits = splitmix64(m_state) >> 40;
    return static_cast<float>(bits) / 16777216.0f;
}

}  // namespace tavrin::forms
