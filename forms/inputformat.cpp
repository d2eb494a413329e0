/*
 * Splits bytes in memory into text fields separated by commas or line ends. The caller owns the
 * read position: readTextField() moves it past the field and one delimiter, so repeated calls walk
 * through the data, and atEndOfData() looks ahead from it without moving it. No state is kept
 * between calls.
 */
#include "forms/inputformat.h"

namespace tavrin::forms {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Consumes one line end (CR LF, CR or LF) at pos, if there is one.
void consumeLineEnd(std::string_view data, std::size_t& pos) {
    if (pos < data.size() && data[pos] == '\r') {
        ++pos;
        // CR LF counts as one line end; taking only the CR would make the LF yield an extra empty
        // field.
        if (pos < data.size() && data[pos] == '\n') ++pos;
    } else if (pos < data.size() && data[pos] == '\n') {
        ++pos;
    }
}

// Consumes everything up to and including the next comma or line end.
void consumeToDelimiter(std::string_view data, std::size_t& pos) {
    while (pos < data.size() && data[pos] != ',' && !isLineEnd(data[pos])) ++pos;
    if (pos < data.size() && data[pos] == ',') {
        ++pos;
    } else {
        consumeLineEnd(data, pos);
    }
}

}  // namespace

std::string readTextField(std::string_view data, std::size_t& pos) {
    // Keeps the substr() calls below in range, as they throw for a start beyond the end.
    if (pos > data.size()) pos = data.size();
    while (pos < data.size() && data[pos] == ' ') ++pos;

    // Commas and line ends inside the quotes belong to the field. For "a,b",c the field is a,b and
    // pos ends on the c.
    if (pos < data.size() && data[pos] == '"') {
        const std::size_t start = pos + 1;
        std::size_t close = data.find('"', start);
        // Without a closing quote the field takes all the remaining data, line ends included.
        if (close == std::string_view::npos) {
            pos = data.size();
            return std::string(data.substr(start));
        }
        std::string field(data.substr(start, close - start));
        pos = close + 1;
        // Characters between the closing quote and the delimiter are skipped and do not reach the
        // field.
        consumeToDelimiter(data, pos);
        return field;
    }

    const std::size_t start = pos;
    while (pos < data.size() && data[pos] != ',' && !isLineEnd(data[pos])) ++pos;
    // Trimming moves end only; pos stays on the delimiter so that it can be consumed below.
    std::size_t end = pos;
    while (end > start && data[end - 1] == ' ') --end;
    std::string field(data.substr(start, end - start));
    if (pos < data.size() && data[pos] == ',') {
        ++pos;
    } else {
        consumeLineEnd(data, pos);
    }
    return field;
}

bool atEndOfData(std::string_view data, std::size_t pos) {
    // A blank counts as data here, so a last line of spaces is not yet the end. No data left gives
    // true.
    for (std::size_t i = pos; i < data.size(); ++i) {
        if (!isLineEnd(data[i])) return false;
    }
    return true;
}

}  // namespace tavrin::forms
