#pragma once

// Reading a snapshot file <k>.tvr back into its ink bytes. Plain C++: bytes in, ink bytes or a
// reason out; no input makes it read past a buffer or allocate more than the file holds.
//
// The two layouts the runner writes:
//   short:    ink_len (N - 1, 16-bit little-endian, 0..32,766), then the N ink bytes;
//   extended: FF FF, then N as a 32-bit little-endian unsigned count (N > 32,767), then N bytes.
// Bytes behind the ink are ignored, as they always were.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavrin::viewer {

enum class SnapshotProblem {
    None,
    Missing,         // no such file
    CannotOpen,      // exists but cannot be opened or read (a folder, no permission, I/O error)
    NoHeader,        // fewer than the 2 bytes of ink_len
    ReservedLength,  // ink_len 0x7FFF: 32,768 bytes do not fit the short header
    NegativeLength,  // ink_len 0x8000..0xFFFE: below -1 as a signed number
    BadExtension,    // FF FF without a 4-byte count above 32,767 behind it
    Truncated,       // fewer ink bytes than the header says
};

inline constexpr std::size_t kShortHeaderSize = 2;
inline constexpr std::size_t kExtendedHeaderSize = 6;
inline constexpr std::size_t kMaxShortInk = 32767;

struct SnapshotHeader {
    SnapshotProblem problem = SnapshotProblem::None;
    std::size_t headerSize = 0;  // bytes before the ink
    std::uint64_t inkSize = 0;   // N, the number of ink bytes the header announces
    std::string reason;          // when problem != None: what is wrong, without the file's name
};

// Decodes the header from the first bytes of a file. head holds up to kExtendedHeaderSize bytes
// (fewer when the file is shorter); fileSize is the whole file's length and bounds N.
SnapshotHeader parseSnapshotHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize);

struct SnapshotRead {
    SnapshotProblem problem = SnapshotProblem::None;
    std::string message;            // names the file (or "the snapshot") and the reason
    std::vector<std::uint8_t> ink;  // exactly the N ink bytes; empty on failure
    bool ok() const { return problem == SnapshotProblem::None; }
};

// The ink bytes of a whole snapshot file held in memory.
SnapshotRead parseSnapshot(std::span<const std::uint8_t> bytes);

// Reads the snapshot file at path (a native path, "/" separated). Reads the header, checks the
// announced size against the file's length, then reads exactly the ink bytes.
SnapshotRead readSnapshotFile(const std::string& path);

}  // namespace tavrin::viewer
