/*
 * Checks that ink bytes are taken out of a snapshot file only when its length header and the bytes
 * behind it fit together. Small builders assemble files in both header layouts, and cases() pairs
 * file contents with the expected problem and ink. The same table goes through parseSnapshot in
 * memory and readSnapshotFile on disk, so the two must agree row by row. Other tests cut valid
 * files short, try paths that are not regular files and look for key words in the messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "viewer/snapshotreader.h"

namespace tavrin::viewer {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::hex;

// Yields 03 0A 11 and so on, repeating only after 256 bytes because 7 is odd, so ink shifted by a
// byte compares unequal.
Bytes filler(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The two layouts as the runner writes them.
Bytes shortFile(const Bytes& ink) {
    // The header stores the size less one: 100 bytes give 63 00 and 32,767 give FE 7F. Ink must
    // not be empty, and one byte more than 32,767 would produce the reserved FF 7F.
    const auto len = static_cast<std::uint16_t>(ink.size() - 1);
    return concat({static_cast<std::uint8_t>(len & 0xFF), static_cast<std::uint8_t>(len >> 8)},
                  ink);
}

// Here the count is the size itself, low byte first, behind the marker FF FF: 40,001 is 0x9C41 and
// becomes 41 9C 00 00.
Bytes extendedFile(const Bytes& ink) {
    const auto n = static_cast<std::uint32_t>(ink.size());
    return concat({0xFF, 0xFF, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                   static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)},
                  ink);
}

struct Case {
    const char* name;
    Bytes file;
    SnapshotProblem problem;
    Bytes ink;  // when problem is None
};

// The first two bytes are a signed 16-bit number, low byte first: 00 80 is -32,768 and FE FF is
// -2, while FF FF, or -1, announces the extended count. That count is valid only from 32,768 up,
// so no size has two layouts. The row near 4 GB guards the length check: adding the 6 header bytes
// to FF FF FF FF in 32 bits wraps to 5, which the 8 bytes present would seem to satisfy.
std::vector<Case> cases() {
    const Bytes big = filler(40001);
    const Bytes max = filler(32767);
    const Bytes first = filler(32768);
    return {
        {"empty file", {}, SnapshotProblem::NoHeader, {}},
        {"one byte", hex("00"), SnapshotProblem::NoHeader, {}},
        {"header only", hex("00 00"), SnapshotProblem::Truncated, {}},
        {"one ink byte", hex("00 00 AA"), SnapshotProblem::None, hex("AA")},
        {"bytes behind the ink are ignored", hex("00 00 AA BB CC"), SnapshotProblem::None,
         hex("AA")},
        {"100 ink bytes, 63 00", shortFile(filler(100)), SnapshotProblem::None, filler(100)},
        {"one byte short", hex("02 00 AA BB"), SnapshotProblem::Truncated, {}},
        {"32,767 ink bytes, FE 7F", shortFile(max), SnapshotProblem::None, max},
        {"ink_len 32,767", concat(hex("FF 7F"), first), SnapshotProblem::ReservedLength, {}},
        {"ink_len -32,768", concat(hex("00 80"), filler(10)), SnapshotProblem::NegativeLength, {}},
        {"ink_len -2", concat(hex("FE FF"), filler(10)), SnapshotProblem::NegativeLength, {}},
        {"FF FF alone", hex("FF FF"), SnapshotProblem::BadExtension, {}},
        {"FF FF with half a count", hex("FF FF 00 80"), SnapshotProblem::BadExtension, {}},
        {"FF FF with three count bytes", hex("FF FF 00 80 00"), SnapshotProblem::BadExtension, {}},
        {"extended count of a short ink",
         extendedFile(filler(100)),
         SnapshotProblem::BadExtension,
         {}},
        {"extended count 32,767", extendedFile(max), SnapshotProblem::BadExtension, {}},
        {"extended count 0", hex("FF FF 00 00 00 00"), SnapshotProblem::BadExtension, {}},
        {"extended 32,768", extendedFile(first), SnapshotProblem::None, first},
        {"extended 40,001", extendedFile(big), SnapshotProblem::None, big},
        {"extended, one byte short",
         concat(hex("FF FF 41 9C 00 00"), filler(40000)),
         SnapshotProblem::Truncated,
         {}},
        {"extended count near 4 GB, nothing behind",
         hex("FF FF FF FF FF FF 01 02"),
         SnapshotProblem::Truncated,
         {}},
        {"extended, trailing bytes ignored", concat(extendedFile(first), hex("01 02 03")),
         SnapshotProblem::None, first},
    };
}

TEST(SnapshotReader, ParsesEveryHeaderAsTheTableSays) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const SnapshotRead read = parseSnapshot(c.file);
        EXPECT_EQ(read.problem, c.problem);
        if (c.problem == SnapshotProblem::None) {
            EXPECT_TRUE(read.ok());
            EXPECT_EQ(read.ink, c.ink);
        } else {
            EXPECT_TRUE(read.ink.empty());
            EXPECT_FALSE(read.message.empty());
        }
    }
}

TEST(SnapshotReader, ReadsFilesAsItParsesBytes) {
    test::TempDir dir;
    int n = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto path = (dir / (std::to_string(n++) + ".tvr")).string();
        test::writeBytes(path, c.file);
        const SnapshotRead read = readSnapshotFile(path);
        EXPECT_EQ(read.problem, c.problem);
        // Failing rows have an empty ink field, so this also checks that a failed read hands out
        // no bytes.
        EXPECT_EQ(read.ink, c.ink);
        if (!read.ok()) {
            EXPECT_NE(read.message.find(path), std::string::npos) << read.message;
        }
    }
}

TEST(SnapshotReader, EveryStrictPrefixOfAValidFileFailsCleanly) {
    for (const Bytes& file : {shortFile(filler(300)), extendedFile(filler(33000))}) {
        // Each cut below 300 is tried, which covers every break inside the 2-byte and 6-byte
        // headers; from there steps of 97 limit the number of parses of the 33,006-byte file.
        for (std::size_t cut = 0; cut < file.size(); cut += (cut < 300 ? 1 : 97)) {
            const SnapshotRead read = parseSnapshot(std::span(file).first(cut));
            EXPECT_FALSE(read.ok()) << "prefix of " << cut << " bytes";
            EXPECT_TRUE(read.ink.empty());
        }
    }
}

TEST(SnapshotReader, NamesAMissingFileAndAFolder) {
    test::TempDir dir;
    const std::string missing = (dir / "5.tvr").string();
    const SnapshotRead none = readSnapshotFile(missing);
    EXPECT_EQ(none.problem, SnapshotProblem::Missing);
    EXPECT_NE(none.message.find(missing), std::string::npos);

    std::filesystem::create_directory(dir / "6.tvr");
    const SnapshotRead folder = readSnapshotFile((dir / "6.tvr").string());
    EXPECT_EQ(folder.problem, SnapshotProblem::CannotOpen);

    EXPECT_EQ(readSnapshotFile("").problem, SnapshotProblem::Missing);

    // A pipe would block the window until something writes into it.
    const std::string pipe = (dir / "7.tvr").string();
    // An ASSERT, since without the pipe the next check would meet a missing file instead of one
    // that must be refused.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(readSnapshotFile(pipe).problem, SnapshotProblem::CannotOpen);
}

TEST(SnapshotReader, MessagesSayWhatIsWrong) {
    EXPECT_NE(parseSnapshot(hex("02 00 AA")).message.find("shorter than its header says"),
              std::string::npos);
    // No ink follows FE FF here, so the sign has to be judged before the missing bytes are.
    EXPECT_NE(parseSnapshot(hex("FE FF")).message.find("negative"), std::string::npos);
    EXPECT_NE(parseSnapshot(hex("FF FF")).message.find("extended"), std::string::npos);
}

}  // namespace
}  // namespace tavrin::viewer
