// Decode; when the stream is read, encode the ink and decode that again: the strokes (and the ink
// properties) must come back the same.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "ink/isf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::ink;
    const auto first = isf::decode(std::span(data, size));
    if (!first.status.isOk()) {
        return 0;
    }
    const auto bytes = isf::encode(first.ink);
    const auto second = isf::decode(bytes);
    if (!second.status.isOk()) {
        std::fprintf(stderr, "our own stream does not decode: %s at %zu\n", second.status.message.c_str(),
                     second.status.offset);
        std::abort();
    }
    if (second.ink.strokes() != first.ink.strokes() || second.ink.globalProperties != first.ink.globalProperties) {
        std::fprintf(stderr, "strokes differ after a round trip\n");
        std::abort();
    }
    if (isf::encode(second.ink) != bytes) {
        std::fprintf(stderr, "encoding is not stable\n");
        std::abort();
    }
    return 0;
}
