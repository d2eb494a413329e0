#pragma once

// Twips and ink units. One mapping for both programs: 15 twips per device-independent pixel
// (Qt's logical 96 DPI); ink units are HIMETRIC, 0.01 mm: 2540 per inch, so one DIP is 2540 / 96.

#include <cmath>

namespace tavrin::forms {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr double kInkUnitsPerPixel = 2540.0 / 96.0;

// Twips to DIPs for positions and sizes. Every place (painting and hit testing alike) uses this one
// rule: round half up.
inline int twipsToPixels(double twips) {
    return static_cast<int>(std::floor(twips / kTwipsPerPixel + 0.5));
}
inline double pixelsToTwips(double pixels) { return pixels * kTwipsPerPixel; }

inline double pixelsToInkUnits(double pixels) { return pixels * kInkUnitsPerPixel; }
inline double inkUnitsToPixels(double inkUnits) { return inkUnits / kInkUnitsPerPixel; }

}  // namespace tavrin::forms
