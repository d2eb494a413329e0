#pragma once

// The bounded reader of the ISF decoder. Every byte the decoder looks at is read through a
// ByteCursor; a length read from the stream becomes a child cursor that cannot see past that
// length (nor past its parent). The first error wins: it is kept in the shared ErrorSink, and a
// failed cursor reads as empty from then on, so every parsing loop ends.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "ink/isf.h"

namespace tavrin::ink::isf::detail {

struct ErrorSink {
    Status status;
    bool failed() const { return !status.isOk(); }
    void fail(ErrorKind kind, std::size_t offset, std::string message) {
        if (!failed()) {
            status = Status{kind, offset, std::move(message)};
        }
    }
};

class ByteCursor {
public:
    // The whole buffer: running out of bytes is Truncated.
    ByteCursor(std::span<const std::uint8_t> bytes, ErrorSink& sink, std::size_t maxNesting)
        : m_pos(bytes.data()),
          m_end(bytes.data() + bytes.size()),
          m_origin(bytes.data()),
          m_sink(&sink),
          m_depth(0),
          m_maxDepth(maxNesting),
          m_shortKind(ErrorKind::Truncated) {}

    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_pos); }
    bool atEnd() const { return m_pos == m_end; }
    bool ok() const { return !m_sink->failed(); }
    // Offset of the next byte from the start of the buffer given to the decoder.
    std::size_t offset() const { return static_cast<std::size_t>(m_pos - m_origin); }
    const std::uint8_t* position() const { return m_pos; }
    std::span<const std::uint8_t> rest() const { return {m_pos, remaining()}; }
    ErrorSink& sink() const { return *m_sink; }

    void fail(ErrorKind kind, std::string message) {
        m_sink->fail(kind, offset(), std::move(message));
        m_pos = m_end;
    }
    void failAt(std::size_t offset, ErrorKind kind, std::string message) {
        m_sink->fail(kind, offset, std::move(message));
        m_pos = m_end;
    }

    bool skip(std::uint64_t n) {
        if (!ok()) {
            return false;
        }
        if (n > remaining()) {
            fail(m_shortKind, "data runs past the end of its block");
            return false;
        }
        m_pos += n;
        return true;
    }

    bool readByte(std::uint8_t& out) {
        if (!ok() || m_pos == m_end) {
            if (ok()) {
                fail(m_shortKind, "data runs past the end of its block");
            }
            out = 0;
            return false;
        }
        out = *m_pos++;
        return true;
    }

    // ISF 2.1: at most maxBytes bytes, no value beyond maxBits bits.
    bool readMbUint(std::uint64_t& out, unsigned maxBits = 64) {
        out = 0;
        const unsigned maxBytes = (maxBits + 6) / 7;
        const std::size_t start = offset();
        for (unsigned i = 0; i < maxBytes; ++i) {
            std::uint8_t b = 0;
            if (!readByte(b)) {
                return false;
            }
            const unsigned shift = 7 * i;
            const std::uint64_t group = b & 0x7Fu;
            if (shift + 7 > maxBits && (group >> (maxBits - shift)) != 0) {
                failAt(start, ErrorKind::Malformed, "multi-byte integer overflows its field");
                return false;
            }
            out |= group << shift;
            if ((b & 0x80) == 0) {
                return true;
            }
        }
        failAt(start, ErrorKind::Malformed, "multi-byte integer too long");
        return false;
    }

    bool readMbUint32(std::uint32_t& out) {
        std::uint64_t v = 0;
        const bool good = readMbUint(v, 32);
        out = static_cast<std::uint32_t>(v);
        return good;
    }

    // ISF 2.2: sign and magnitude; "-0" reads as 0. The magnitude may take 63 bits.
    bool readMbSint(std::int64_t& out) {
        std::uint64_t u = 0;
        out = 0;
        if (!readMbUint(u, 64)) {
            return false;
        }
        const auto magnitude = static_cast<std::int64_t>(u >> 1);
        out = (u & 1) ? -magnitude : magnitude;
        return true;
    }

    bool readMbSint32(std::int32_t& out) {
        const std::size_t start = offset();
        std::int64_t v = 0;
        out = 0;
        if (!readMbSint(v)) {
            return false;
        }
        if (v < INT32_MIN || v > INT32_MAX) {
            failAt(start, ErrorKind::Malformed, "signed integer out of range");
            return false;
        }
        out = static_cast<std::int32_t>(v);
        return true;
    }

    bool readBytes(std::size_t n, std::span<const std::uint8_t>& out) {
        out = {};
        if (!ok()) {
            return false;
        }
        if (n > remaining()) {
            fail(m_shortKind, "data runs past the end of its block");
            return false;
        }
        out = {m_pos, n};
        m_pos += n;
        return true;
    }

    bool readUint32Le(std::uint32_t& out) {
        std::span<const std::uint8_t> b;
        out = 0;
        if (!readBytes(4, b)) {
            return false;
        }
        out = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
              static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return true;
    }

    bool readFloat32(float& out) {
        std::uint32_t bits = 0;
        const bool good = readUint32Le(bits);
        out = std::bit_cast<float>(bits);
        return good;
    }

    bool readFloat64(double& out) {
        std::span<const std::uint8_t> b;
        out = 0;
        if (!readBytes(8, b)) {
            return false;
        }
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) {
            bits = bits << 8 | b[static_cast<std::size_t>(i)];
        }
        out = std::bit_cast<double>(bits);
        return true;
    }

    // Takes the next n bytes as a child block and moves past them. A child that runs short
    // reports Malformed: its length was declared by the stream.
    bool child(std::uint64_t n, ByteCursor& out) {
        out = ByteCursor(m_pos, m_pos, m_origin, m_sink, m_depth + 1, m_maxDepth);
        if (!ok()) {
            return false;
        }
        if (m_depth + 1 > m_maxDepth) {
            fail(ErrorKind::LimitExceeded, "blocks nested too deeply");
            return false;
        }
        if (n > remaining()) {
            fail(m_shortKind, "block runs past the end of its enclosing block");
            return false;
        }
        out.m_end = m_pos + n;
        m_pos += n;
        return true;
    }

    // A sized block must be used exactly.
    bool expectConsumed(const char* what) {
        if (ok() && !atEnd()) {
            fail(ErrorKind::Malformed, std::string(what) + " has bytes left over");
            return false;
        }
        return ok();
    }

private:
    ByteCursor(const std::uint8_t* pos, const std::uint8_t* end, const std::uint8_t* origin,
               ErrorSink* sink, std::size_t depth, std::size_t maxDepth)
        : m_pos(pos),
          m_end(end),
          m_origin(origin),
          m_sink(sink),
          m_depth(depth),
          m_maxDepth(maxDepth),
          m_shortKind(ErrorKind::Malformed) {}

    const std::uint8_t* m_pos;
    const std::uint8_t* m_end;
    const std::uint8_t* m_origin;
    ErrorSink* m_sink;
    std::size_t m_depth;
    std::size_t m_maxDepth;
    ErrorKind m_shortKind;
};

}  // namespace tavrin::ink::isf::detail
