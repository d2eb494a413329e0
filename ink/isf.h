#pragma once

// The Ink Serialized Format codec: bytes in, strokes out, and back. Plain C++, no Qt.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ink.h"

namespace tavrin::ink::isf {

enum class ErrorKind { Ok, Truncated, Malformed, Unsupported, LimitExceeded };

struct Status {
    ErrorKind kind = ErrorKind::Ok;
    std::size_t offset = 0;  // byte offset in the buffer where the problem was found
    std::string message;
    bool isOk() const { return kind == ErrorKind::Ok; }
};

struct DecodeResult {
    Status status;
    Ink ink;                 // empty unless status is ok: nothing partial escapes a failure
    std::size_t consumed = 0;  // bytes of the stream read from the buffer's start
};

// Explicit limits; a stream beyond them fails with LimitExceeded.
struct Limits {
    std::size_t maxStrokes = 1'000'000;
    std::size_t maxPoints = 10'000'000;
    std::size_t maxNesting = 8;
};

// Decodes the one ISF stream at the start of bytes; bytes after its declared size are ignored.
DecodeResult decode(std::span<const std::uint8_t> bytes, const Limits& limits = {});

// Encodes as the platform's save with persistence format 0 and no compression does.
std::vector<std::uint8_t> encode(const Ink& ink);

}  // namespace tavrin::ink::isf
