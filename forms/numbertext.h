#pragma once

// Text-to-number conversions. The locale-aware one is for what a person types into a dialog or
// reads on screen; the locale-free ones are for files.

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

namespace tavrin::forms {

// The platform's locale-aware conversion of a typed text to a number (the user's regional format,
// QLocale()): leading and trailing blanks are ignored; an empty text or one that is not a number
// gives nothing (the platform's type mismatch).
std::optional<double> numberFromUserText(const QString& text);

// The greatest integer not greater than x, when it fits in 16 bits; nothing otherwise (overflow).
std::optional<std::int16_t> wholePart16(double x);

// Locale-free decimal parse of a whole text (full stop as separator, optional sign, optional
// exponent); nothing when the text is not exactly a number.
std::optional<double> parseDecimal(std::string_view text);

// The standard text of a single-precision number in the user's regional format: at most 7
// significant digits, no trailing zeros, a 0 before the separator below 1 (0, 0.5, 12.3, 100).
QString singleToUserText(float value);

}  // namespace tavrin::forms
