/*
 * Formats a magnitude in two stages: it is first rounded to bare digits and a decimal exponent,
 * and the layout, fixed or with an exponent, is then chosen from these. Rounding first matters
 * because a carry can raise the exponent: 9999.6 at 4 digits becomes 1 and 4, and so "1E+04".
 */
#include "forms/decimaltext.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "forms/printformat.h"

namespace tavrin::forms {

namespace {

// The digits d1 d2 ... (no trailing zeros) and the decimal exponent of a magnitude rounded to at
// most `significant` digits: magnitude = d1.d2d3... x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal roundToSignificant(double magnitude, int significant) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                                   significant - 1);
    Decimal d;
    if (ec != std::errc()) {
        d.digits = "0";
        return d;
    }
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') d.digits.push_back(text[i]);
    }
    // from_chars does not accept a leading plus sign, so it is skipped; a minus sign is left for
    // it to read.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    d.exponent);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

}  // namespace

std::string decimalMagnitudeText(double magnitude, int significant, bool zeroBeforePoint) {
    if (magnitude == 0.0) return "0";
    const Decimal d = roundToSignificant(magnitude, significant);
    const int n = static_cast<int>(d.digits.size());
    std::string out;
    if (d.exponent >= -4 && d.exponent < significant) {
        if (d.exponent < 0) {
            if (zeroBeforePoint) out += '0';
            out += '.';
            // 0.00123 has digits 123 and exponent -3, so two zeros follow the point.
            out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
            out += d.digits;
        } else if (n <= d.exponent + 1) {
            out = d.digits;
            // 1500 has digits 15 and exponent 3; the two zeros removed by the rounding step are
            // put back.
            out.append(static_cast<std::size_t>(d.exponent + 1 - n), '0');
        } else {
            // 12.5 has digits 125 and exponent 1, so the point goes after two digits.
            out = d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1));
            out += '.';
            out += d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
        }
        return out;
    }
    out += d.digits[0];
    if (n > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    out += 'E';
    out += d.exponent < 0 ? '-' : '+';
    const int e = std::abs(d.exponent);
    // The exponent has at least two digits: 5 is written 05, and 100 stays as it is.
    if (e < 10) out += '0';
    out += plainDecimal(e);
    return out;
}

}  // namespace tavrin::forms
