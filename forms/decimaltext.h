#pragma once

// The shared core of the print statement's doubles and the standard text of a single.

#include <string>

namespace tavrin::forms {

// A finite magnitude >= 0 rounded to at most `significant` digits, without trailing zeros and
// without a point when whole; fixed notation for decimal exponents -4 to significant - 1, else
// "1.5E-05" / "1E+15". Below 1 the "0" before the point is written only with zeroBeforePoint.
// The point is always ".": callers that show the text to a person replace it.
std::string decimalMagnitudeText(double magnitude, int significant, bool zeroBeforePoint);

}  // namespace tavrin::forms
