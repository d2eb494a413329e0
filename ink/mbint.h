#pragma once

// Writers of the ISF multi-byte integers (ISF 2.1, 2.2); ByteCursor reads them.

#include <cstdint>
#include <vector>

namespace tavrin::ink::isf::detail {

inline void appendMbUint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

inline std::size_t mbUintSize(std::uint64_t value) {
    std::size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Sign and magnitude, not zig-zag: u = |v| << 1 | sign. |v| must stay below 2^63.
inline std::uint64_t mbSintCode(std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return magnitude << 1 | (value < 0 ? 1u : 0u);
}

inline void appendMbSint(std::vector<std::uint8_t>& out, std::int64_t value) {
    appendMbUint(out, mbSintCode(value));
}

inline std::size_t mbSintSize(std::int64_t value) { return mbUintSize(mbSintCode(value)); }

}  // namespace tavrin::ink::isf::detail
