#pragma once

// The print statement's item formats. Every function is locale-free: the decimal separator is
// always the full stop, whatever LC_NUMERIC says.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tavrin::forms {

// A 16-bit integer item: " " or "-", the digits of |v| without leading zeros, then one space.
std::string printInt16(std::int16_t v);

// A double item: " " or "-", |x| with at most 15 significant digits, no "0" before the point below 1,
// no trailing zeros and no point when whole, then one space. 0.5 -> " .5 ", 100 -> " 100 ".
std::string printDouble(double x);

// Plain decimal text of a whole number as it goes into a path or a caption: no blanks, no leading
// zeros, "-" for a negative value.
std::string plainDecimal(std::int64_t v);

struct Text {
    std::string_view value;
};

using PrintItem = std::variant<Text, std::int16_t, double>;

// One print statement: the items one right after the other, then CR LF.
std::string printLine(std::initializer_list<PrintItem> items);

}  // namespace tavrin::forms
