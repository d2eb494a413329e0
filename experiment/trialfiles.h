#pragma once

// The subject and trial files and the five file steps that write and read them. Paths are the
// platform's texts built with "\" (forms::toNativePath maps them on disk).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "experiment/state.h"
#include "forms/filechannels.h"
#include "forms/status.h"

namespace tavrin::experiment {

inline constexpr int kDrawTimeChannel = 1;
inline constexpr int kViewTimeChannel = 2;
inline constexpr int kSubjectStateChannel = 3;

// The largest ink that the 2-byte header carries.
inline constexpr std::size_t kMaxShortSnapshot = 32767;
// ink_len of an extended snapshot: a 32-bit little-endian count of ink bytes follows.
inline constexpr std::uint16_t kExtendedInkLen = 0xFFFF;

// The bytes of a snapshot file for these ink bytes: ink_len (N - 1, 16-bit LE) then the N ink
// bytes when 1 <= N <= 32,767; else (N = 0 included) FF FF, N as 32-bit LE, then the N bytes.
std::vector<std::uint8_t> snapshotFileBytes(std::span<const std::uint8_t> inkBytes);

// write_snapshot: the ink bytes into the snapshot file FileName1, replacing it whole or leaving it
// as it was (writeFileAtomically). A failure names the file and the reason; nothing half-written is
// left behind, and a missing folder creates no file. Empty ink bytes (a failed save of the ink)
// write nothing and give an error.
forms::Status write_snapshot(const std::string& FileName1, std::span<const std::uint8_t> inkBytes);

// write_time_line: "<snap_count>    <idle / 10> " CR LF on channel 1.
forms::Status write_time_line(forms::FileChannels& ch, std::int64_t snap_count, std::int64_t idle);

// write_view_line: "Start :" mytime "      Stop : " idle / 10, CR LF on channel 2.
forms::Status write_view_line(forms::FileChannels& ch, const std::optional<double>& mytime,
                              std::int64_t idle);

// The text of one draw time as the print statement writes it (" 3.7 ").
std::string drawTimeItem(std::int64_t idle);

// write_subject_state: data.txt of DirName on channel 3, replaced whole when the channel closes
// (openOutputReplacing): until then, and when a print fails, data.txt keeps its earlier content.
// Channel 3 is left open for the caller to close. Counts above the orders' last index (100) give
// SubscriptOutOfRange before anything is opened.
forms::Status write_subject_state(forms::FileChannels& ch, const TrialWindowState& s);

// read_subject_state: reads the orders and positions back with the counts in s. Channel 3 is left
// open for the caller to close. Errors: InputPastEndOfFile, Overflow, TypeMismatch (and the
// open's); the numbers read before the failing one stay stored.
forms::Status read_subject_state(forms::FileChannels& ch, TrialWindowState& s);

}  // namespace tavrin::experiment
