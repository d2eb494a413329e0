#pragma once

// Generated inks for codec tests: deterministic for a seed.

#include <cstdint>

#include "ink/ink.h"

namespace tavrin::ink::test {

struct InkShape {
    std::size_t strokes = 10;
    std::size_t minPoints = 1;
    std::size_t maxPoints = 50;
    bool pressure = false;
    std::size_t attributeSets = 1;  // distinct colours, widths and transparencies, used in turn
    std::int32_t coordMin = 0;
    std::int32_t coordMax = 30000;
};

Ink generateInk(std::uint32_t seed, const InkShape& shape);

}  // namespace tavrin::ink::test
