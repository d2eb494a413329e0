#pragma once

// MSB-first bit streams (ISF 2.4). The reader sees only the span it is given and has a sticky
// overrun flag: a read past the end yields zeros and sets it, so callers check once at the end.

#include <cstdint>
#include <span>
#include <vector>

namespace tavrin::ink::isf::detail {

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : m_data(bytes.data()), m_bitSize(static_cast<std::uint64_t>(bytes.size()) * 8), m_size(bytes.size()) {}

    bool overrun() const { return m_overrun; }
    std::uint64_t bitsRead() const { return m_bitPos; }
    std::uint64_t bitsLeft() const { return m_bitSize - m_bitPos; }
    std::size_t bytesUsed() const { return static_cast<std::size_t>((m_bitPos + 7) / 8); }

    // w in 1..32.
    std::uint32_t read(unsigned w) {
        if (w > bitsLeft()) {
            m_overrun = true;
            m_bitPos = m_bitSize;
            return 0;
        }
        const std::size_t byte = static_cast<std::size_t>(m_bitPos >> 3);
        const unsigned shift = static_cast<unsigned>(m_bitPos & 7);
        std::uint64_t acc = 0;
        if (byte + 8 <= m_size) {
            for (int i = 0; i < 8; ++i) {
                acc = acc << 8 | m_data[byte + static_cast<std::size_t>(i)];
            }
        } else {
            for (std::size_t i = 0; i < 8; ++i) {
                acc = acc << 8 | (byte + i < m_size ? m_data[byte + i] : 0u);
            }
        }
        m_bitPos += w;
        return static_cast<std::uint32_t>((acc << shift) >> (64 - w));
    }

    std::int32_t readSigned(unsigned w) {
        const std::uint32_t v = read(w);
        if (w < 32 && (v >> (w - 1)) != 0) {
            return static_cast<std::int32_t>(v | ~((1u << w) - 1));
        }
        return static_cast<std::int32_t>(v);
    }

    bool readBit() {
        if (m_bitPos >= m_bitSize) {
            m_overrun = true;
            return false;
        }
        const bool bit = (m_data[m_bitPos >> 3] >> (7 - (m_bitPos & 7))) & 1;
        ++m_bitPos;
        return bit;
    }

    // Counts one bits up to the first zero bit, which is consumed; stops after limit + 1 ones.
    unsigned countOnes(unsigned limit) {
        unsigned k = 0;
        while (k <= limit) {
            if (m_bitPos >= m_bitSize) {
                m_overrun = true;
                return k;
            }
            if (!readBit()) {
                return k;
            }
            ++k;
        }
        return k;
    }

private:
    const std::uint8_t* m_data;
    std::uint64_t m_bitSize;
    std::size_t m_size;
    std::uint64_t m_bitPos = 0;
    bool m_overrun = false;
};

// Appends MSB-first bits to a byte vector; flush() pads the last byte with zeros.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    // The low w bits of value, w in 1..32.
    void write(std::uint32_t value, unsigned w) {
        const std::uint64_t masked = w == 32 ? value : (value & ((1u << w) - 1));
        m_acc = m_acc << w | masked;
        m_bits += w;
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out.push_back(static_cast<std::uint8_t>(m_acc >> m_bits));
        }
    }

    void flush() {
        if (m_bits > 0) {
            m_out.push_back(static_cast<std::uint8_t>(m_acc << (8 - m_bits)));
            m_bits = 0;
        }
        m_acc = 0;
    }

private:
    std::vector<std::uint8_t>& m_out;
    std::uint64_t m_acc = 0;
    unsigned m_bits = 0;
};

}  // namespace tavrin::ink::isf::detail
