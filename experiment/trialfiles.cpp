/*
 * Turns the results and state of a trial into files and reads the state back. Ink bytes get a
 * length header in memory and go to disk in one atomic write, whereas timings and subject state
 * are printed as text on numbered channels. The two timing channels must already be open when a
 * line is printed; the state steps open their own. A failing step returns its Status at once, so
 * no later number is written or read.
 */
#include "experiment/trialfiles.h"

#include "forms/atomicfile.h"
#include "forms/paths.h"
#include "forms/printformat.h"

namespace tavrin::experiment {

namespace {

constexpr const char* kLineEnd = "\r\n";

// The argument is the last index used, not a count: with 101 entries 100 passes and 101 does not.
// A negative value passes too, and the loops up to it then run no times.
bool orderIndexInRange(std::int16_t highest) { return highest < kOrderEntries; }

forms::Status orderTooLong(const std::string& path) {
    return {forms::RunError::SubscriptOutOfRange,
            "subscript out of range: " + forms::toNativePath(path) +
                " holds more order entries than an order has (" + forms::plainDecimal(kOrderEntries) +
                ")"};
}

}  // namespace

std::vector<std::uint8_t> snapshotFileBytes(std::span<const std::uint8_t> inkBytes) {
    const std::size_t n = inkBytes.size();
    std::vector<std::uint8_t> out;
    // No ink (which the ink layer never gives) is written in the extended form too, so that no
    // reader takes FF FF for a length of its own.
    if (n >= 1 && n <= kMaxShortSnapshot) {
        // Storing n - 1 keeps the short header clear of the FF FF marker, since its largest value
        // is 32766. For example, 300 bytes give 299 = 0x012B, written as 2B 01.
        const auto inkLen = static_cast<std::uint16_t>(n - 1);
        out.reserve(2 + n);
        out.push_back(static_cast<std::uint8_t>(inkLen & 0xFF));
        out.push_back(static_cast<std::uint8_t>(inkLen >> 8));
    } else {
        const auto count = static_cast<std::uint32_t>(n);
        out.reserve(6 + n);
        out.push_back(0xFF);
        out.push_back(0xFF);
        // Low byte first: 40000 bytes = 0x9C40 are written as 40 9C 00 00 after the marker.
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>((count >> shift) & 0xFF));
        }
    }
    out.insert(out.end(), inkBytes.begin(), inkBytes.end());
    return out;
}

forms::Status write_snapshot(const std::string& FileName1, std::span<const std::uint8_t> inkBytes) {
    // A saved ink always has bytes; none means its save failed, and the earlier file is kept.
    if (inkBytes.empty()) {
        return {forms::RunError::DeviceIoError,
                "cannot write " + forms::toNativePath(FileName1) + ": the ink gave no bytes"};
    }
    // The extended header has a 32-bit count, so a larger size would be cut off by the cast in
    // snapshotFileBytes.
    if (inkBytes.size() > 0xFFFFFFFFu) {
        return {forms::RunError::Overflow,
                "cannot write " + forms::toNativePath(FileName1) + ": the ink is too large"};
    }
    return forms::writeFileAtomically(forms::toNativePath(FileName1), snapshotFileBytes(inkBytes));
}

std::string drawTimeItem(std::int64_t idle) {
    // idle counts tenths, so 37 prints as 3.7.
    return forms::printDouble(static_cast<double>(idle) / 10.0);
}

forms::Status write_time_line(forms::FileChannels& ch, std::int64_t snap_count, std::int64_t idle) {
    return ch.print(kDrawTimeChannel,
                    forms::plainDecimal(snap_count) + "    " + drawTimeItem(idle) + kLineEnd);
}

forms::Status write_view_line(forms::FileChannels& ch, const std::optional<double>& mytime,
                              std::int64_t idle) {
    // An empty variant prints as nothing.
    const std::string start = mytime ? forms::printDouble(*mytime) : std::string();
    return ch.print(kViewTimeChannel,
                    "Start :" + start + "      Stop : " + drawTimeItem(idle) + kLineEnd);
}

forms::Status write_subject_state(forms::FileChannels& ch, const TrialWindowState& s) {
    const std::string path = s.DirName + "\\data.txt";
    // Checked before the open, so that a refused state never replaces data.txt.
    if (!orderIndexInRange(s.stim_count) || !orderIndexInRange(s.form_no)) return orderTooLong(path);

    // From here on an early return leaves the channel open, so the caller has to close it after a
    // failure as well.
    if (forms::Status st = ch.openOutputReplacing(kSubjectStateChannel, path); !st) return st;
    const auto printNumber = [&ch](std::int16_t v) {
        return ch.print(kSubjectStateChannel, forms::printInt16(v) + kLineEnd);
    };
    // The bound is inclusive because stim_count is the last index: 4 writes five lines.
    for (int i = 0; i <= s.stim_count; ++i) {
        if (forms::Status st = printNumber(s.stim_order[static_cast<std::size_t>(i)]); !st) return st;
    }
    // The position is stored one ahead and read back unchanged: an ImageCount of 3 is written as 4
    // and comes back as 4. FormCount is treated the same way.
    if (forms::Status st = printNumber(static_cast<std::int16_t>(s.ImageCount + 1)); !st) return st;
    for (int j = 0; j <= s.form_no; ++j) {
        if (forms::Status st = printNumber(s.form_order[static_cast<std::size_t>(j)]); !st) return st;
    }
    return printNumber(static_cast<std::int16_t>(s.FormCount + 1));
}

// The file holds no counts, so stim_count and form_no must be set beforehand to the values used
// for writing. With other values the reads shift, and a position would be taken for an order entry
// or the reverse.
forms::Status read_subject_state(forms::FileChannels& ch, TrialWindowState& s) {
    const std::string path = s.DirName + "\\data.txt";
    if (forms::Status st = ch.openInput(kSubjectStateChannel, path); !st) return st;
    // Checked after the open here, so a failed open is reported first, and a refused state leaves
    // the channel open. Without the check the loops would store past the end of the arrays.
    if (!orderIndexInRange(s.stim_count) || !orderIndexInRange(s.form_no)) return orderTooLong(path);
    for (int i = 0; i <= s.stim_count; ++i) {
        if (forms::Status st =
                ch.inputInt16(kSubjectStateChannel, s.stim_order[static_cast<std::size_t>(i)]);
            !st) {
            return st;
        }
    }
    if (forms::Status st = ch.inputInt16(kSubjectStateChannel, s.ImageCount); !st) return st;
    for (int j = 0; j <= s.form_no; ++j) {
        if (forms::Status st =
                ch.inputInt16(kSubjectStateChannel, s.form_order[static_cast<std::size_t>(j)]);
            !st) {
            return st;
        }
    }
    return ch.inputInt16(kSubjectStateChannel, s.FormCount);
}

}  // namespace tavrin::experiment
