#pragma once

#include <cstdint>
#include <vector>

namespace tavrin::ink {

// Checks a valid ISF stream: it decodes; every strict prefix fails cleanly (an error, no ink);
// trailing bytes after it change nothing.
void expectRobust(const std::vector<std::uint8_t>& stream);

}  // namespace tavrin::ink
