// Any bytes through the ISF decoder: it must return, never crash or read out of bounds, and a
// failure must leave no ink.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "ink/isf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = tavrin::ink::isf::decode(std::span(data, size));
    if (result.status.isOk() ? result.consumed > size : (!result.ink.empty() || result.consumed != 0)) {
        std::abort();
    }
    return 0;
}
