/*
 * Builds the text of a print statement from its items. printLine() sends each number to
 * printInt16() or printDouble(), which put a sign column before it and a blank after it, while
 * texts are copied unchanged.
 */
#include "forms/printformat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "forms/decimaltext.h"

namespace tavrin::forms {

std::string printInt16(std::int16_t v) {
    std::string out(1, v < 0 ? '-' : ' ');
    // Widened first, because the magnitude of -32768 does not fit in 16 bits.
    out += plainDecimal(std::abs(static_cast<std::int64_t>(v)));
    out += ' ';
    return out;
}

std::string printDouble(double x) {
    // Negative zero gets the blank, not the minus.
    std::string out(1, std::signbit(x) && x != 0.0 ? '-' : ' ');
    if (std::isnan(x)) {
        out += "NaN";
    } else if (std::isinf(x)) {
        out += "Inf";
    } else {
        out += decimalMagnitudeText(std::fabs(x), 15, false);
    }
    out += ' ';
    return out;
}

std::string plainDecimal(std::int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    // to_chars writes no terminating null, so the end pointer sets the length. The longest value
    // takes 20 characters of the 24.
    return std::string(buf, end);
}

std::string printLine(std::initializer_list<PrintItem> items) {
    std::string out;
    // The Text "a" followed by the 16-bit 5 gives "a 5 " and then CR LF. An empty list gives only
    // CR LF.
    for (const PrintItem& item : items) {
        if (const auto* text = std::get_if<Text>(&item)) {
            out += text->value;
        } else if (const auto* i = std::get_if<std::int16_t>(&item)) {
            out += printInt16(*i);
        } else {
            out += printDouble(std::get<double>(item));
        }
    }
    out += "\r\n";
    return out;
}

}  // namespace tavrin::forms
