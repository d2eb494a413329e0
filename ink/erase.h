#pragma once

#include <cstdint>

#include "ink.h"

namespace tavrin::ink {

// The eraser's width in ink units (about 8 px).
inline constexpr double kPointEraserWidth = 212.0;

// Point erase along the eraser path from (x0, y0) to (x1, y1), in ink units: only the parts of
// strokes that the eraser (a round tip of kPointEraserWidth) touches go. A stroke cut in the middle
// becomes two strokes that keep their attributes and the packets of the points that remain; the
// first piece keeps the stroke's id, each new piece takes the highest id + 1. Returns true when the
// ink changed.
bool pointErase(Ink& ink, double x0, double y0, double x1, double y1,
                double eraserWidth = kPointEraserWidth);

}  // namespace tavrin::ink
