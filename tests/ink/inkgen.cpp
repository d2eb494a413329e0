/*
 * Builds an ink by drawing attribute sets first and then strokes, each a random walk from a random
 * start. All draws come from one generator, so a draw that is added, dropped or moved changes the
 * values after it and with them the ink of a given seed.
 */
#include "tests/ink/inkgen.h"

#include <algorithm>
#include <random>

namespace tavrin::ink::test {

Ink generateInk(std::uint32_t seed, const InkShape& shape) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int64_t> coord(shape.coordMin, shape.coordMax);
    std::uniform_int_distribution<std::size_t> length(shape.minPoints, shape.maxPoints);
    std::uniform_int_distribution<std::int32_t> step(-120, 120);
    std::uniform_int_distribution<std::int32_t> pressure(0, 1023);
    std::vector<DrawingAttributes> sets;
    for (std::size_t i = 0; i < shape.attributeSets; ++i) {
        DrawingAttributes a;
        // The first set keeps the default attributes.
        if (i > 0) {
            a.color = static_cast<std::uint32_t>(rng() & 0xFFFFFF);
            a.width = a.height = 20.0 + static_cast<double>(rng() % 400000) / 1000.0;
            a.transparency = static_cast<std::uint8_t>(i % 2 == 0 ? rng() % 256 : 0);
        }
        sets.push_back(a);
    }
    Ink ink;
    for (std::size_t s = 0; s < shape.strokes; ++s) {
        Stroke stroke;
        // Needs at least one attribute set, as the remainder by zero is undefined.
        stroke.attributes = sets[s % sets.size()];
        const std::size_t n = length(rng);
        std::int64_t x = coord(rng);
        std::int64_t y = coord(rng);
        for (std::size_t i = 0; i < n; ++i) {
            stroke.x.push_back(static_cast<std::int32_t>(x));
            stroke.y.push_back(static_cast<std::int32_t>(y));
            if (shape.pressure) {
                stroke.pressure.push_back(pressure(rng));
            }
            // The sum is made in 64 bits, so a step past the int32 limits is clamped and does not
            // overflow.
            x = std::clamp<std::int64_t>(x + step(rng), shape.coordMin, shape.coordMax);
            y = std::clamp<std::int64_t>(y + step(rng), shape.coordMin, shape.coordMax);
        }
        ink.addStroke(std::move(stroke));
    }
    return ink;
}

}  // namespace tavrin::ink::test
