#pragma once

#include <QRectF>
#include <QTransform>

#include "ink.h"

class QPainter;

namespace tavrin::ink {

// Pressure values run from 0 up to this (the NormalPressure range ISF assumes when a stream gives
// none, ISF 6.3); the canvas records pen pressure on this scale. A stroke whose pressure goes higher
// (ink from other software) is normalised by its own maximum instead, so its highest pressure
// always renders at 150 % of the width.
inline constexpr std::int32_t kPressureMaximum = 1023;

// The transform from ink units to device-independent pixels of a surface whose top-left corner is
// ink point 0, 0 (pixels = ink units x 96 / 2540).
QTransform inkToPixels();

// Paints the ink with the painter under inkToDevice: anti-aliased, round tips, width from the
// drawing attributes and, with pressure, 50 % to 150 % of it; colour and transparency as stored;
// each stroke's own transform applied first. Only strokes whose bounds meet clip (in device
// coordinates) are painted when clip is not null.
void paintInk(QPainter& painter, const Ink& ink, const QTransform& inkToDevice,
              const QRectF& clip = QRectF());

// Paints one stroke the same way.
void paintStroke(QPainter& painter, const Stroke& stroke, const QTransform& inkToDevice);

// The device rectangle a stroke's segment from packet i - 1 to i touches, grown by the pen's radius
// (and a pixel for anti-aliasing). For i = 0 the rectangle of the first packet's dot. Empty when i
// is not a packet of the stroke.
QRectF segmentBounds(const Stroke& stroke, std::size_t i, const QTransform& inkToDevice);

// The device rectangle the whole stroke touches, grown the same way.
QRectF strokeBounds(const Stroke& stroke, const QTransform& inkToDevice);

// The divisor that normalises the stroke's pressure values: kPressureMaximum, or the stroke's
// own highest pressure when that is larger. Reads every packet: callers that paint packet by
// packet compute it once.
std::int32_t pressureDivisor(const Stroke& stroke);

// Paints only the segment from packet i - 1 to i (the first packet's dot for i = 0), exactly as
// paintStroke paints that part of the stroke, so that a stroke painted segment by segment while it
// is drawn matches the stroke painted whole. The cost does not depend on the stroke's length.
void paintSegment(QPainter& painter, const Stroke& stroke, std::size_t i,
                  const QTransform& inkToDevice, std::int32_t pressureDivisor);

}  // namespace tavrin::ink
