#include "viewer/snapshotreader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavrin::viewer {

namespace {

constexpr std::uint16_t kExtendedMarker = 0xFFFF;
constexpr std::uint16_t kReservedInkLen = 0x7FFF;

SnapshotHeader failure(SnapshotProblem problem, std::string reason) {
    SnapshotHeader header;
    header.problem = problem;
    header.reason = std::move(reason);
    return header;
}

std::string inQuotes(const std::string& path) {
    return "\"" + path + "\"";
}

}  // namespace

SnapshotHeader parseSnapshotHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    if (head.size() < kShortHeaderSize || fileSize < kShortHeaderSize) {
        const auto size = std::min<std::uint64_t>(head.size(), fileSize);
        return failure(SnapshotProblem::NoHeader,
                       std::string(size == 0 ? "it is empty" : "it is 1 byte long") +
                           ", too short for its 2-byte length field");
    }
    const auto inkLen = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
    SnapshotHeader header;
    if (inkLen == kExtendedMarker) {
        if (head.size() < kExtendedHeaderSize || fileSize < kExtendedHeaderSize) {
            return failure(SnapshotProblem::BadExtension,
                           "its length field FF FF is not followed by the 4-byte count of an "
                           "extended snapshot");
        }
        const std::uint32_t count = static_cast<std::uint32_t>(head[2]) |
                                    (static_cast<std::uint32_t>(head[3]) << 8) |
                                    (static_cast<std::uint32_t>(head[4]) << 16) |
                                    (static_cast<std::uint32_t>(head[5]) << 24);
        if (count <= kMaxShortInk) {
            return failure(SnapshotProblem::BadExtension,
                           "its extended header counts " + std::to_string(count) +
                               " ink bytes, which an extended snapshot never holds (more than " +
                               std::to_string(kMaxShortInk) + " are needed)");
        }
        header.headerSize = kExtendedHeaderSize;
        header.inkSize = count;
    } else if (inkLen == kReservedInkLen) {
        return failure(SnapshotProblem::ReservedLength,
                       "its length field 7F FF (32,767) announces 32,768 ink bytes, more than the "
                       "2-byte header can carry");
    } else if (inkLen > kReservedInkLen) {
        return failure(SnapshotProblem::NegativeLength,
                       "its length field " + std::to_string(static_cast<int>(inkLen) - 65536) +
                           " is negative");
    } else {
        header.headerSize = kShortHeaderSize;
        header.inkSize = static_cast<std::uint64_t>(inkLen) + 1;
    }
    const std::uint64_t present = fileSize - header.headerSize;
    if (present < header.inkSize) {
        return failure(SnapshotProblem::Truncated,
                       "it is shorter than its header says: " + std::to_string(header.inkSize) +
                           " ink bytes announced, " + std::to_string(present) + " present");
    }
    return header;
}

SnapshotRead parseSnapshot(std::span<const std::uint8_t> bytes) {
    SnapshotRead result;
    const SnapshotHeader header =
        parseSnapshotHeader(bytes.first(std::min(bytes.size(), kExtendedHeaderSize)), bytes.size());
    if (header.problem != SnapshotProblem::None) {
        result.problem = header.problem;
        result.message = "The snapshot cannot be read: " + header.reason + ".";
        return result;
    }
    const auto ink = bytes.subspan(header.headerSize, static_cast<std::size_t>(header.inkSize));
    result.ink.assign(ink.begin(), ink.end());
    return result;
}

SnapshotRead readSnapshotFile(const std::string& path) {
    namespace fs = std::filesystem;
    SnapshotRead result;
    auto fail = [&](SnapshotProblem problem, const std::string& reason) {
        result.problem = problem;
        result.message = "The snapshot file " + inQuotes(path) + " cannot be read: " + reason + ".";
        result.ink.clear();
        return result;
    };

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (path.empty() || status.type() == fs::file_type::not_found) {
        return fail(SnapshotProblem::Missing, "there is no such file");
    }
    if (ec) {
        return fail(SnapshotProblem::CannotOpen, ec.message());
    }
    if (status.type() == fs::file_type::directory) {
        return fail(SnapshotProblem::CannotOpen, "it is a folder");
    }
    if (status.type() != fs::file_type::regular) {
        // A pipe or a device would block the window or never end.
        return fail(SnapshotProblem::CannotOpen, "it is not an ordinary file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(SnapshotProblem::CannotOpen, std::strerror(errno));
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) {
        return fail(SnapshotProblem::CannotOpen, "its length cannot be found");
    }
    const auto fileSize = static_cast<std::uint64_t>(end);

    std::uint8_t head[kExtendedHeaderSize] = {};
    const auto headWanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kExtendedHeaderSize));
    in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(headWanted));
    if (static_cast<std::size_t>(in.gcount()) != headWanted) {
        return fail(SnapshotProblem::CannotOpen, "reading its header failed");
    }
    const SnapshotHeader header = parseSnapshotHeader(std::span(head, headWanted), fileSize);
    if (header.problem != SnapshotProblem::None) {
        return fail(header.problem, header.reason);
    }

    in.clear();
    in.seekg(static_cast<std::streamoff>(header.headerSize), std::ios::beg);
    result.ink.resize(static_cast<std::size_t>(header.inkSize));
    in.read(reinterpret_cast<char*>(result.ink.data()),
            static_cast<std::streamsize>(result.ink.size()));
    if (static_cast<std::uint64_t>(in.gcount()) != header.inkSize) {
        // The file shrank between measuring and reading.
        return fail(SnapshotProblem::Truncated,
                    "it is shorter than its header says: " + std::to_string(header.inkSize) +
                        " ink bytes announced, " + std::to_string(in.gcount()) + " read");
    }
    return result;
}

}  // namespace tavrin::viewer
