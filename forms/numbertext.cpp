/*
 * Converts between numbers and text in two separate ways. Text typed or read by a person goes
 * through QLocale and follows the regional format, while parseDecimal() uses std::from_chars, so
 * file content reads the same under every locale. Failures come back as an empty optional, and the
 * parsers let no infinity or NaN through.
 */
#include "forms/numbertext.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "forms/decimaltext.h"

namespace tavrin::forms {

std::optional<double> numberFromUserText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = QLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int16_t> wholePart16(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    // Rounds down, not toward zero: -0.5 gives -1. The range test comes after it, so 32767.9 fits
    // as 32767 while -32768.5 becomes -32769 and gives nothing.
    const double whole = std::floor(x);
    if (whole < std::numeric_limits<std::int16_t>::min() ||
        whole > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(whole);
}

std::optional<double> parseDecimal(std::string_view text) {
    std::string_view rest = text;
    bool plus = false;
    // from_chars does not accept a leading plus, so it is removed here.
    if (!rest.empty() && rest.front() == '+') {
        plus = true;
        rest.remove_prefix(1);
    }
    // from_chars would take these spellings; a file never holds them.
    if (rest.empty() || (plus && rest.front() == '-')) return std::nullopt;
    // The first character after an optional minus must be a digit or a point. This keeps out "inf"
    // and "nan", which from_chars would accept, and a lone "-".
    const char first = rest.front() == '-' && rest.size() > 1 ? rest[1] : rest.front();
    if (first != '.' && (first < '0' || first > '9')) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    // The whole text must be used up: "1,5" stops at the comma and is refused. "1e999" is refused
    // as out of range.
    if (ec != std::errc() || end != rest.data() + rest.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString singleToUserText(float value) {
    const double x = static_cast<double>(value);
    if (std::isnan(x)) return QStringLiteral("NaN");
    const QLocale locale;
    QString text;
    // Negative zero gets no sign.
    if (std::signbit(x) && x != 0.0) text += locale.negativeSign();
    if (std::isinf(x)) return text + QStringLiteral("Inf");
    const std::string magnitude = decimalMagnitudeText(std::fabs(x), 7, true);
    for (const char c : magnitude) {
        if (c == '.') {
            // Only the separator is localized; no group separators are added.
            text += locale.decimalPoint();
        } else {
            text += QLatin1Char(c);
        }
    }
    return text;
}

}  // namespace tavrin::forms
