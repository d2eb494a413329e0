#pragma once

// The ink model: plain C++, no Qt. Coordinates are ink units (HIMETRIC, 0.01 mm) measured from the
// top-left corner of the surface the ink was drawn on, as the stream stores them; a stroke's
// transform, when it has one, maps them to ink space and is applied by the renderer only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::ink {

// A 16-byte GUID as ISF stores it.
using Guid = std::array<std::uint8_t, 16>;

enum class PenTip : std::uint8_t { Ball = 0, Rectangle = 1 };

// A custom or unknown property kept as its raw bytes so that it survives decode and encode.
struct RawProperty {
    Guid guid{};
    int tag = 0;  // the ISF tag when the property was a known one, else 0
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawProperty&) const = default;
};

struct DrawingAttributes {
    std::uint32_t color = 0;        // 0x00BBGGRR, as ISF stores it
    std::uint8_t transparency = 0;  // 0 opaque .. 255 clear (alpha = 255 - transparency)
    double width = 53.0;            // ink units
    double height = 53.0;           // ink units
    PenTip penTip = PenTip::Ball;
    std::uint32_t flags = 0x10;     // drawing flags (tag 72); 0x10 antialiased
    std::uint32_t rasterOperation = 13;  // copy pen
    bool fitToCurve = false;
    bool ignorePressure = false;
    std::vector<RawProperty> extra;  // other attributes, kept for round trips
    bool operator==(const DrawingAttributes&) const = default;
};

// A 2x3 affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Transform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    bool isIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
    bool operator==(const Transform&) const = default;
};

// Names a packet property or pen button: a known property (tag 50..87, guid its GUID) or, with
// tag 0, a custom one named by its GUID alone.
struct PropertyId {
    Guid guid{};
    int tag = 0;
    bool operator==(const PropertyId&) const = default;
};

// A packet property beyond X, Y and normal pressure (tilt, timer, ...), one value per packet.
struct PacketChannel {
    Guid guid{};
    int tag = 0;  // known-GUID tag (50 + index) or 0
    std::vector<std::int32_t> values;
    bool operator==(const PacketChannel&) const = default;
};

struct Stroke {
    std::uint32_t id = 0;  // 0: not given; the codec numbers strokes 1..n
    std::vector<std::int32_t> x;
    std::vector<std::int32_t> y;
    std::vector<std::int32_t> pressure;  // empty when the device gave none; else one per packet
    std::vector<PacketChannel> otherChannels;
    std::vector<std::vector<std::uint8_t>> buttonBits;  // per packet, when the descriptor has buttons
    std::vector<PropertyId> buttons;  // the buttons the bits stand for: buttonBits[i][k] (0 or 1) is button k
    DrawingAttributes attributes;
    std::optional<Transform> transform;
    std::vector<RawProperty> properties;  // stroke properties kept as they were read

    std::size_t size() const { return x.size(); }
    bool hasPressure() const { return !pressure.empty(); }
    bool operator==(const Stroke&) const = default;
};

struct InkRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const InkRect&) const = default;
};

class Ink {
public:
    const std::vector<Stroke>& strokes() const { return m_strokes; }
    std::vector<Stroke>& strokes() { return m_strokes; }
    bool empty() const { return m_strokes.empty(); }
    std::size_t pointCount() const;

    // Adds a stroke; an id of 0 becomes the highest id + 1. Returns the id.
    std::uint32_t addStroke(Stroke stroke);
    // Removes the strokes with these ids; ids that are not there are ignored.
    void deleteStrokes(const std::vector<std::uint32_t>& ids);
    std::vector<std::uint32_t> strokeIds() const;
    std::uint32_t highestId() const;
    void clear() { m_strokes.clear(); }

    std::optional<InkRect> inkSpaceRect;   // as read (ISF tag 0), not written by our encoder
    std::vector<RawProperty> globalProperties;  // custom ink properties kept as read

    bool operator==(const Ink&) const = default;

private:
    std::vector<Stroke> m_strokes;
};

}  // namespace tavrin::ink
