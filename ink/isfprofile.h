#pragma once

// The choices of our ISF writer that the format description (ISF 14, 6.4, 8, 9, 10.5) marks as
// reconstructions rather than known behaviour of the platform's writer. Every such choice the
// encoder makes reads one of these constants, so a better-informed answer changes one line.

#include <array>
#include <cstdint>

namespace tavrin::ink::isf::profile {

// No metric block, no identity transform, no ink-space rectangle; a GUID table only when a
// custom property is used (ISF 14.2).
inline constexpr bool kWriteMetricBlock = false;
inline constexpr bool kWriteIdentityTransform = false;
inline constexpr bool kWriteInkSpaceRect = false;

// An ink without strokes is written as an empty body (00 00): there is no attribute set in
// use to write.
inline constexpr bool kWriteAttributesForEmptyInk = false;

// Attribute items after the width, in this order (ISF 6.4): height (only for a rectangle tip or
// when it differs from the height the tip implies), pen tip (only for a rectangle), raster
// operation (only when it is not copy pen).
enum class AttributeItem { Height, PenTip, RasterOperation };
inline constexpr std::array<AttributeItem, 3> kAttributeOrderAfterWidth{
    AttributeItem::Height, AttributeItem::PenTip, AttributeItem::RasterOperation};
inline constexpr bool kWriteHeightWhenImplied = false;

// Stroke ids (tag 30) are written only when they are not 1..n, as one packet array bit-packed
// at its smallest width without delta-delta, like the packets (ISF 10.5).
inline constexpr bool kWriteStrokeIdsAlways = false;

}  // namespace tavrin::ink::isf::profile
