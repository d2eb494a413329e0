#pragma once

// Reading a trial's draw_time.txt: the FormPathLine, then one draw time per SnapshotTimeLine.
// The text is read field by field as the input statement reads text fields (a comma or a line end
// ends a field); each time field gives the text behind its last space, read locale-free (the runner
// always writes a full stop). No input makes it hang or read past the data.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::viewer {

enum class DrawTimeProblem {
    None,
    Missing,     // no such file
    CannotOpen,  // exists but cannot be opened or read
    Empty,       // nothing but line ends: not even a FormPathLine
    NotANumber,  // a time field whose last part is no number
    OutOfRange,  // a time beyond the single-precision range
};

struct DrawTimeList {
    DrawTimeProblem problem = DrawTimeProblem::None;
    std::string
        message;  // when problem != None: names the file (or "draw_time.txt") and the reason

    // The first field when it is a FormPathLine; nothing when the file starts straight with a
    // SnapshotTimeLine (a trial whose opening gave up before writing its FormPathLine).
    std::optional<std::string> formPathLine;
    // Entry i is the draw time of snapshot i in seconds, from the i-th time field counted from 0.
    std::vector<float> drawTimes;

    bool ok() const { return problem == DrawTimeProblem::None; }
};

// True when a field has the form of a SnapshotTimeLine: optional "-", digits, four or more
// spaces, then a number.
bool looksLikeTimeLine(std::string_view field);

// Parses the whole content of a draw_time.txt. fileName is used in messages only.
DrawTimeList parseDrawTimes(std::string_view data, const std::string& fileName = "draw_time.txt");

// Reads the file at path (a native path) and parses it; messages name the path.
DrawTimeList readDrawTimeFile(const std::string& path);

}  // namespace tavrin::viewer
