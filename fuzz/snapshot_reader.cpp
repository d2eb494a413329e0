// The snapshot file reader on any bytes: ink bytes or a reason, never a read past the input.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "viewer/snapshotreader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace viewer = tavrin::viewer;
    const std::span<const std::uint8_t> bytes(data, size);
    const viewer::SnapshotRead read = viewer::parseSnapshot(bytes);
    if (read.ok()) {
        if (read.ink.empty() || read.ink.size() + viewer::kShortHeaderSize > size) {
            std::abort();
        }
    } else if (!read.ink.empty() || read.message.empty()) {
        std::abort();
    }
    // The header alone, as the file reader sees it: the first bytes, and a file longer than them.
    (void)viewer::parseSnapshotHeader(
        bytes.first(size < viewer::kExtendedHeaderSize ? size : viewer::kExtendedHeaderSize),
        static_cast<std::uint64_t>(size) * 2);
    return 0;
}
