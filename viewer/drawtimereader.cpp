/*
 * Turns a trial's time log into a form path, if the log has one, and a list of draw times indexed
 * by snapshot number. The file reader first rules out paths that are not ordinary files, then
 * loads the bytes and hands them to the parser, which takes them field by field. Failures come
 * back in the result as a problem code and a readable message, with no partial data beside them.
 */
#include "viewer/drawtimereader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "forms/inputformat.h"
#include "forms/numbertext.h"

namespace tavrin::viewer {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// What a message shows of a field: long fields are cut so that a box stays readable.
std::string shown(std::string_view field) {
    constexpr std::size_t kMaxShown = 40;
    if (field.size() <= kMaxShown) {
        return inQuotes(field);
    }
    return inQuotes(std::string(field.substr(0, kMaxShown)) + "...");
}

}  // namespace

// Accepts an optional minus, digits, at least four spaces and then a decimal number to the end. "0
// 1.5" passes; "3 forms" does not, so a path that begins with a digit is still taken for a path.
bool looksLikeTimeLine(std::string_view field) {
    std::size_t i = 0;
    if (i < field.size() && field[i] == '-') {
        ++i;
    }
    const std::size_t digitsStart = i;
    while (i < field.size() && isDigit(field[i])) {
        ++i;
    }
    if (i == digitsStart) {
        return false;
    }
    const std::size_t spacesStart = i;
    while (i < field.size() && field[i] == ' ') {
        ++i;
    }
    if (i - spacesStart < 4 || i == field.size()) {
        return false;
    }
    return forms::parseDecimal(field.substr(i)).has_value();
}

DrawTimeList parseDrawTimes(std::string_view data, const std::string& fileName) {
    DrawTimeList list;
    auto fail = [&](DrawTimeProblem problem, const std::string& reason) {
        list.problem = problem;
        list.message = "The time log " + inQuotes(fileName) + " cannot be read: " + reason + ".";
        // Drops what was read before the bad line, so that a caller never gets half a log.
        list.formPathLine.reset();
        list.drawTimes.clear();
        return list;
    };

    std::size_t pos = 0;
    if (forms::atEndOfData(data, pos)) {
        return fail(DrawTimeProblem::Empty, "it is empty (its first line names the response form)");
    }
    bool first = true;
    while (!forms::atEndOfData(data, pos)) {
        const std::size_t before = pos;
        const std::string field = forms::readTextField(data, pos);
        if (pos <= before) {
            break;  // nothing consumed: only possible at the end, and never loop on it
        }
        if (first) {
            first = false;
            // A first line that looks like a time falls through and becomes the time of snapshot
            // 0. Otherwise it is the form path, and times start on the next line.
            if (!looksLikeTimeLine(field)) {
                list.formPathLine = field;
                continue;
            }
        }
        // Only the text after the last space counts. The number at the start of the line is
        // ignored, so "5     1" as the first time belongs to snapshot 0.
        const std::size_t lastSpace = field.rfind(' ');
        const std::string_view number = lastSpace == std::string::npos
                                            ? std::string_view(field)
                                            : std::string_view(field).substr(lastSpace + 1);
        const std::size_t index = list.drawTimes.size();
        const std::optional<double> value = forms::parseDecimal(number);
        if (!value) {
            return fail(DrawTimeProblem::NotANumber,
                        "the time of snapshot " + std::to_string(index) + ", " + shown(number) +
                            " in the line " + shown(field) + ", is not a number");
        }
        const auto single = static_cast<float>(*value);
        // The times are stored as floats, so both widths are checked: 1e39 is finite as a double
        // but beyond the range of a float.
        if (!std::isfinite(*value) || !std::isfinite(single)) {
            return fail(DrawTimeProblem::OutOfRange, "the time of snapshot " +
                                                         std::to_string(index) + ", " +
                                                         shown(number) + ", is out of range");
        }
        list.drawTimes.push_back(single);
    }
    return list;
}

DrawTimeList readDrawTimeFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    DrawTimeList list;
    auto fail = [&](DrawTimeProblem problem, const std::string& reason) {
        list.problem = problem;
        list.message = "The time log " + inQuotes(path) + " cannot be read: " + reason + ".";
        return list;
    };
    // Tested before `ec`, because a missing file may set the error code too and deserves its own
    // problem code.
    if (status.type() == fs::file_type::not_found) {
        return fail(DrawTimeProblem::Missing, "there is no such file");
    }
    if (ec) {
        return fail(DrawTimeProblem::CannotOpen, ec.message());
    }
    if (status.type() == fs::file_type::directory) {
        return fail(DrawTimeProblem::CannotOpen, "it is a folder");
    }
    if (status.type() != fs::file_type::regular) {
        // A pipe or a device would block the window or never end.
        return fail(DrawTimeProblem::CannotOpen, "it is not an ordinary file");
    }
    // Binary mode hands the line ends to the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(DrawTimeProblem::CannotOpen, std::strerror(errno));
    }
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return fail(DrawTimeProblem::CannotOpen, "reading it failed");
    }
    return parseDrawTimes(data, path);
}

}  // namespace tavrin::viewer
