// The ISF encoder: the profile of ISF 14 ("save as ISF, no compression"), persistence format 0.
// It writes every stroke whatever the size of the result; the choices marked as guesses in the
// format description are the constants of isfprofile.h.

#include <algorithm>
#include <cmath>
#include <limits>

#include "ink/isf.h"
#include "ink/isfprofile.h"
#include "ink/isftags.h"
#include "ink/mbint.h"
#include "ink/packetcodec.h"

namespace tavrin::ink::isf {

namespace {

using namespace detail;

using Bytes = std::vector<std::uint8_t>;

// Maps a tag that names no known GUID to 0, the mark for properties identified by GUID. Comparing
// and writing with the reduced tag means a leftover custom tag number from another stream has no
// influence.
int knownTag(int tag) { return isKnownTag(static_cast<std::uint64_t>(tag)) ? tag : 0; }

// What a stroke's packets contain, without the values, so that strokes of the same shape share one
// descriptor. The defaulted comparison is what indexOf uses to find that shared entry; a new field
// here also splits layouts.
struct Layout {
    bool pressure = false;
    std::vector<PropertyId> channels;
    std::vector<PropertyId> buttons;
    bool empty() const { return !pressure && channels.empty() && buttons.empty(); }
    bool operator==(const Layout&) const = default;
};

// Lists channels and buttons in the stroke's own order. writeStrokeBody writes the values in that
// same order, so the two must change together.
Layout layoutOf(const Stroke& s) {
    Layout l;
    l.pressure = !s.pressure.empty();
    for (const PacketChannel& c : s.otherChannels) {
        l.channels.push_back({c.guid, knownTag(c.tag)});
    }
    for (const PropertyId& b : s.buttons) {
        l.buttons.push_back({b.guid, knownTag(b.tag)});
    }
    return l;
}

// Brings flags into line with the two booleans, which win over the bits. Flags 0x10 with
// fitToCurve set become 0x11; flags 0x05 with both booleans clear become 0. Sets that differ only
// in stale bits then compare equal and are written once.
DrawingAttributes normalized(const DrawingAttributes& a) {
    DrawingAttributes n = a;
    n.flags = (a.flags & ~0x05u) | (a.fitToCurve ? 0x01u : 0u) | (a.ignorePressure ? 0x04u : 0u);
    n.fitToCurve = (n.flags & 0x01) != 0;
    n.ignorePressure = (n.flags & 0x04) != 0;
    return n;
}

// Tags whose values have a field of their own in DrawingAttributes. An entry in extra with such a
// tag is left out, since the reader would let it override the field written earlier.
bool handledAttributeTag(int tag) {
    switch (tag) {
    case kColorRef:
    case kPenWidth:
    case kPenHeight:
    case kPenTip:
    case kDrawingFlags:
    case kTransparency:
    case kRasterOperation:
        return true;
    default:
        return false;
    }
}

// Returns the position of value, appending it when absent. The hint is the previous stroke's
// position, so a run of equal strokes avoids the search. Otherwise the search is linear, and many
// distinct values make encoding slow. The first value lands at 0, where the decoder's indices
// start.
template <typename T>
std::size_t indexOf(std::vector<T>& list, const T& value, std::size_t hint) {
    if (hint < list.size() && list[hint] == value) {
        return hint;
    }
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) {
        list.push_back(value);
        return list.size() - 1;
    }
    return static_cast<std::size_t>(it - list.begin());
}

// True when the value survives a trip through float32: 0.5 does, 0.1 does not.
bool floatExact(double v) { return static_cast<double>(static_cast<float>(v)) == v; }

// Writes the low byte first whatever the byte order of the machine: 1.0 is 0x3F800000 and gives 00
// 00 80 3F.
void appendFloat32(Bytes& out, double v) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(v));
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

void appendFloat64(Bytes& out, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// The block is built in full beforehand because its size takes a varying number of bytes and must
// precede it.
void appendTagged(Bytes& out, std::uint64_t tag, const Bytes& block) {
    appendMbUint(out, tag);
    appendMbUint(out, block.size());
    out.insert(out.end(), block.begin(), block.end());
}

class Encoder {
public:
    explicit Encoder(const Ink& ink) : m_ink(ink) {}

    // Works in two passes. The first gives every stroke a position in the shared lists of
    // attributes, layouts and transforms; the second writes those lists and then the strokes that
    // refer to them.
    Bytes run() {
        const auto& strokes = m_ink.strokes();
        m_strokeAttributes.reserve(strokes.size());
        m_strokeLayouts.reserve(strokes.size());
        m_strokeTransforms.reserve(strokes.size());
        bool anyLayout = false;
        bool anyTransform = false;
        std::size_t a = 0;
        std::size_t l = 0;
        std::size_t t = 0;
        for (const Stroke& s : strokes) {
            a = indexOf(m_attributes, normalized(s.attributes), a);
            m_strokeAttributes.push_back(a);
            const Layout layout = layoutOf(s);
            anyLayout = anyLayout || !layout.empty();
            l = indexOf(m_layouts, layout, l);
            m_strokeLayouts.push_back(l);
            const Transform matrix = writtenTransform(s);
            anyTransform = anyTransform || !matrix.isIdentity();
            t = indexOf(m_transforms, matrix, t);
            m_strokeTransforms.push_back(t);
        }
        // Has to follow the loop, because it goes through the finished attribute and layout lists,
        // and has to precede all writing, because tagOf needs the final GUID positions.
        collectGuids();

        Bytes body;
        body.reserve(64 + m_ink.pointCount() * 5);
        // Comes first in the body: the decoder resolves custom tags as it meets them, and the
        // sets, layouts and properties below may use them.
        writeGuidTable(body);
        if (!strokes.empty() || profile::kWriteAttributesForEmptyInk) {
            writeAttributeSets(body);
        }
        // When no stroke has extra channels the plain layout is the only one, and it is also what
        // the decoder assumes without a descriptor. If at least one has them, the plain layout is
        // written too, as an entry of its own.
        if (anyLayout) {
            writeLayouts(body);
        }
        if (anyTransform || profile::kWriteIdentityTransform) {
            writeTransforms(body);
        }
        for (const RawProperty& p : m_ink.globalProperties) {
            writeProperty(body, p);
        }
        writeStrokeIds(body);
        writeStrokes(body, anyLayout, anyTransform || profile::kWriteIdentityTransform);

        // The size is known only once the body is complete, so the header goes into a second
        // buffer. The 11 reserved bytes are one for the version and up to ten for a 64-bit size.
        Bytes out;
        out.reserve(body.size() + 11);
        out.push_back(0x00);
        appendMbUint(out, body.size());
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    // Replaces a missing, non-finite or singular matrix by the identity. The decoder ignores such
    // matrices as well, so a stroke reads back untransformed either way, and these strokes share
    // one entry.
    static Transform writtenTransform(const Stroke& s) {
        if (!s.transform) {
            return {};
        }
        const Transform& t = *s.transform;
        const double values[] = {t.m11, t.m12, t.m21, t.m22, t.dx, t.dy};
        for (double v : values) {
            if (!std::isfinite(v)) {
                return {};
            }
        }
        return t.m11 * t.m22 - t.m12 * t.m21 == 0.0 ? Transform{} : t;
    }

    // Each GUID is stored once, in the order it is first met, and that position determines its
    // tag. Properties with a known tag need no entry.
    void addGuid(const Guid& g, int tag) {
        if (knownTag(tag) == 0 && std::find(m_guids.begin(), m_guids.end(), g) == m_guids.end()) {
            m_guids.push_back(g);
        }
    }

    // Must visit every place whose tag is later written through tagOf. A new kind of property in
    // the output needs a loop here too.
    void collectGuids() {
        for (const RawProperty& p : m_ink.globalProperties) {
            addGuid(p.guid, p.tag);
        }
        for (const DrawingAttributes& a : m_attributes) {
            for (const RawProperty& p : a.extra) {
                if (!handledAttributeTag(p.tag)) {
                    addGuid(p.guid, p.tag);
                }
            }
        }
        for (const Layout& l : m_layouts) {
            for (const PropertyId& c : l.channels) {
                addGuid(c.guid, c.tag);
            }
            for (const PropertyId& b : l.buttons) {
                addGuid(b.guid, b.tag);
            }
        }
        for (const Stroke& s : m_ink.strokes()) {
            for (const RawProperty& p : s.properties) {
                addGuid(p.guid, p.tag);
            }
        }
    }

    // Relies on collectGuids having added g. The third GUID in the table gets kFirstCustomGuid +
    // 2. For a GUID that was not collected, the result would point one past the table, and the
    // decoder would refuse the stream.
    std::uint64_t tagOf(const Guid& g, int tag) const {
        if (knownTag(tag) != 0) {
            return static_cast<std::uint64_t>(tag);
        }
        const auto it = std::find(m_guids.begin(), m_guids.end(), g);
        return kFirstCustomGuid + static_cast<std::uint64_t>(it - m_guids.begin());
    }

    void writeGuidTable(Bytes& out) const {
        if (m_guids.empty()) {
            return;
        }
        appendMbUint(out, kGuidTable);
        appendMbUint(out, m_guids.size() * 16);
        for (const Guid& g : m_guids) {
            out.insert(out.end(), g.begin(), g.end());
        }
    }

    // Integral part and, when it is not whole, the thousandths as a mantissa (ISF 6.3).
    static void appendSize(Bytes& out, std::uint64_t tag, double v) {
        if (!std::isfinite(v)) {
            v = 0;
        }
        // Below 0 or above the mbuint range, the fraction carries what it can (up to +-32.767).
        const double integral =
            std::clamp(std::round(v), 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
        const double fraction = std::clamp(std::round((v - integral) * 1000.0), -32768.0, 32767.0);
        appendMbUint(out, tag);
        appendMbUint(out, static_cast<std::uint64_t>(integral));
        const auto f = static_cast<std::int16_t>(fraction);
        // Tested after rounding to thousandths, so 52.0004 is written as plain 52. The item
        // consists of the tag, size 2, algorithm byte 0 and the value, low byte first.
        if (f != 0) {
            const auto u = static_cast<std::uint16_t>(f);
            out.insert(out.end(), {static_cast<std::uint8_t>(kMantissa), 0x02, 0x00,
                                   static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)});
        }
    }

    void writeAttributeList(Bytes& out, const DrawingAttributes& a) const {
        appendMbUint(out, kDrawingFlags);
        appendMbUint(out, a.flags);
        // A value that is left out reads back as the default of DrawingAttributes. The conditions
        // here and the 13 for the raster operation therefore have to agree with those defaults.
        if (a.color != 0) {
            appendMbUint(out, kColorRef);
            appendMbUint(out, a.color);
        }
        if (a.transparency != 0) {
            appendMbUint(out, kTransparency);
            appendMbUint(out, a.transparency);
        }
        appendSize(out, kPenWidth, a.width);
        const bool rectangle = a.penTip == PenTip::Rectangle;
        for (profile::AttributeItem item : profile::kAttributeOrderAfterWidth) {
            switch (item) {
            case profile::AttributeItem::Height: {
                // Uses the rule of the decoder's readAttributeBlock: without a height item, a ball
                // takes its width and a rectangle takes 1. A ball of 53 by 53 needs no item unless
                // the profile asks for one, while a rectangle's height is written in any case.
                const double implied = rectangle ? 1.0 : a.width;
                if (rectangle || a.height != implied || profile::kWriteHeightWhenImplied) {
                    appendSize(out, kPenHeight, a.height);
                }
                break;
            }
            case profile::AttributeItem::PenTip:
                if (rectangle) {
                    appendMbUint(out, kPenTip);
                    appendMbUint(out, 1);
                }
                break;
            case profile::AttributeItem::RasterOperation:
                if (a.rasterOperation != 13) {
                    appendMbUint(out, kRasterOperation);
                    for (int i = 0; i < 4; ++i) {
                        out.push_back(static_cast<std::uint8_t>(a.rasterOperation >> (8 * i)));
                    }
                }
                break;
            }
        }
        for (const RawProperty& p : a.extra) {
            if (handledAttributeTag(p.tag)) {
                continue;
            }
            const int tag = knownTag(p.tag);
            // Small known properties are mbuints inside attribute lists, as readAttributeExtra
            // expects. The bytes 2C 01 become 0x012C = 300. Missing bytes count as 0 and bytes
            // after the fourth are dropped.
            if (tag != 0 && knownGuid(static_cast<std::uint64_t>(tag)).fixedSize > 0 &&
                knownGuid(static_cast<std::uint64_t>(tag)).fixedSize <= 4) {
                std::uint32_t v = 0;
                for (std::size_t i = 0; i < p.bytes.size() && i < 4; ++i) {
                    v |= static_cast<std::uint32_t>(p.bytes[i]) << (8 * i);
                }
                appendMbUint(out, static_cast<std::uint64_t>(tag));
                appendMbUint(out, v);
            } else {
                writeProperty(out, p);
            }
        }
    }

    // A property item as in ISF 5.2: known fixed-size values raw (padded or cut to their size),
    // the rest with a size and algorithm byte 0.
    void writeProperty(Bytes& out, const RawProperty& p) const {
        const int tag = knownTag(p.tag);
        appendMbUint(out, tagOf(p.guid, tag));
        writePropertyValue(out, p);
    }

    void writePropertyValue(Bytes& out, const RawProperty& p) const {
        const int tag = knownTag(p.tag);
        // Known fixed-size values carry no length, so exactly size bytes must go out; one more or
        // less would shift everything the decoder reads after them.
        if (tag != 0 && knownGuid(static_cast<std::uint64_t>(tag)).fixedSize > 0) {
            const std::size_t size = knownGuid(static_cast<std::uint64_t>(tag)).fixedSize;
            for (std::size_t i = 0; i < size; ++i) {
                out.push_back(i < p.bytes.size() ? p.bytes[i] : 0);
            }
            return;
        }
        encodeProperty(p.bytes, out);
    }

    // A single set is written as a bare block, several as a table with a size before each. The
    // table keeps the order of m_attributes, because kDidx values are positions in it.
    void writeAttributeSets(Bytes& out) const {
        if (m_attributes.size() == 1) {
            Bytes list;
            writeAttributeList(list, m_attributes.front());
            appendTagged(out, kDrawAttrsBlock, list);
            return;
        }
        Bytes table;
        for (const DrawingAttributes& a : m_attributes) {
            Bytes list;
            writeAttributeList(list, a);
            appendMbUint(table, list.size());
            table.insert(table.end(), list.begin(), list.end());
        }
        appendTagged(out, kDrawAttrsTable, table);
    }

    // The order of tags here is the order of the arrays in writeStrokeBody: pressure, other
    // channels, buttons. Stroke properties are not listed, since each stroke writes them with
    // their tags.
    void writeLayoutList(Bytes& out, const Layout& l) const {
        if (l.pressure) {
            appendMbUint(out, kNormalPressure);
        }
        for (const PropertyId& c : l.channels) {
            appendMbUint(out, tagOf(c.guid, c.tag));
        }
        if (!l.buttons.empty()) {
            appendMbUint(out, kButtons);
            appendMbUint(out, l.buttons.size());
            for (const PropertyId& b : l.buttons) {
                appendMbUint(out, tagOf(b.guid, b.tag));
            }
        }
    }

    void writeLayouts(Bytes& out) const {
        if (m_layouts.size() == 1) {
            Bytes list;
            writeLayoutList(list, m_layouts.front());
            appendTagged(out, kStrokeDescBlock, list);
            return;
        }
        // An empty layout becomes an entry of size 0. It must not be skipped, or the positions of
        // the layouts after it would change.
        Bytes table;
        for (const Layout& l : m_layouts) {
            Bytes list;
            writeLayoutList(list, l);
            appendMbUint(table, list.size());
            table.insert(table.end(), list.begin(), list.end());
        }
        appendTagged(out, kStrokeDescTable, table);
    }

    // Each transform as a full matrix (tag 16) in float32; when a value does not survive float32,
    // the same items again in float64 (tag 31).
    void writeTransforms(Bytes& out) const {
        Bytes items;
        bool exact = true;
        for (const Transform& t : m_transforms) {
            appendMbUint(items, kTransform);
            for (double v : {t.m11, t.m12, t.m21, t.m22, t.dx, t.dy}) {
                appendFloat32(items, v);
                exact = exact && floatExact(v);
            }
        }
        // A lone matrix needs no table, as its tag fixes its length at six float32 values.
        if (m_transforms.size() == 1) {
            out.insert(out.end(), items.begin(), items.end());
        } else {
            appendTagged(out, kTransformTable, items);
        }
        // One inexact value, such as 0.1, causes all matrices to be repeated, since the decoder
        // matches the float64 items to the earlier ones by position alone.
        if (!exact) {
            Bytes precise;
            for (const Transform& t : m_transforms) {
                appendMbUint(precise, kTransform);
                for (double v : {t.m11, t.m12, t.m21, t.m22, t.dx, t.dy}) {
                    appendFloat64(precise, v);
                }
            }
            appendTagged(out, kExtendedTransformTable, precise);
        }
    }

    void writeStrokeIds(Bytes& out) const {
        const auto& strokes = m_ink.strokes();
        bool plain = !profile::kWriteStrokeIdsAlways;
        for (std::size_t i = 0; i < strokes.size() && plain; ++i) {
            // Ids 1, 2, 3 are what the decoder assigns by itself, so the list can be left out. Ids
            // 1, 2, 4 make the whole list necessary.
            plain = strokes[i].id == i + 1;
        }
        if (plain) {
            return;
        }
        std::vector<std::int32_t> ids;
        ids.reserve(strokes.size());
        for (const Stroke& s : strokes) {
            // Ids above the signed range turn negative here and come back unchanged when the
            // decoder stores them as unsigned.
            ids.push_back(static_cast<std::int32_t>(s.id));
        }
        Bytes block;
        appendMbUint(block, ids.size());
        encodePacketArray(ids, block);
        appendTagged(out, kStrokeIds, block);
    }

    // A channel of exactly count values: the values given, cut or padded with zeros.
    static std::span<const std::int32_t> fitted(const std::vector<std::int32_t>& values, std::size_t count,
                                                std::vector<std::int32_t>& scratch) {
        // The span refers either to values or to scratch, so a result is good only until scratch
        // is next changed. writeStrokeBody reuses one scratch buffer because it encodes each span
        // before asking for the next.
        if (values.size() == count) {
            return values;
        }
        scratch.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(count, values.size())));
        scratch.resize(count, 0);
        return scratch;
    }

    void writeStrokeBody(Bytes& out, const Stroke& s) const {
        // The number of X values decides the number of points; the other arrays are cut or padded
        // to it, since the decoder reads them all with this one count.
        const std::size_t count = s.x.size();
        appendMbUint(out, count);
        // A stroke without points or properties is just the count 0. With properties, the empty
        // arrays are still written, because the decoder passes through them before it reaches the
        // properties.
        if (count == 0 && s.properties.empty()) {
            return;
        }
        std::vector<std::int32_t> scratch;
        encodePacketArray(s.x, out);
        encodePacketArray(fitted(s.y, count, scratch), out);
        if (!s.pressure.empty()) {
            encodePacketArray(fitted(s.pressure, count, scratch), out);
        }
        for (const PacketChannel& c : s.otherChannels) {
            encodePacketArray(fitted(c.values, count, scratch), out);
        }
        if (!s.buttons.empty()) {
            const std::size_t b = s.buttons.size();
            // Bits run on from point to point, highest bit first, as the decoder's readButtons
            // reads them. With 3 points and 2 buttons, the first button of the second point is bit
            // 2, mask 0x80 >> 2 = 0x20.
            Bytes bits((count * b + 7) / 8, 0);
            std::size_t bit = 0;
            for (std::size_t i = 0; i < count; ++i) {
                for (std::size_t k = 0; k < b; ++k, ++bit) {
                    // Missing rows or columns in buttonBits are written as 0, so an incomplete
                    // stroke still fills the number of bits the decoder expects.
                    const bool on = i < s.buttonBits.size() && k < s.buttonBits[i].size() && s.buttonBits[i][k] != 0;
                    if (on) {
                        bits[bit >> 3] = static_cast<std::uint8_t>(bits[bit >> 3] | (0x80u >> (bit & 7)));
                    }
                }
            }
            out.insert(out.end(), bits.begin(), bits.end());
        }
        for (const RawProperty& p : s.properties) {
            writeProperty(out, p);
        }
    }

    // Writes an index tag only when the position differs from the previous stroke's. For attribute
    // positions 0, 0, 1, 1, 0 the tag appears before the third and fifth strokes. The starting
    // values of 0 have to match those of the decoder.
    void writeStrokes(Bytes& out, bool withLayouts, bool withTransforms) const {
        const auto& strokes = m_ink.strokes();
        std::size_t didx = 0;
        std::size_t sidx = 0;
        std::size_t tidx = 0;
        Bytes stroke;
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            if (m_strokeAttributes[i] != didx) {
                didx = m_strokeAttributes[i];
                appendMbUint(out, kDidx);
                appendMbUint(out, didx);
            }
            if (withLayouts && m_strokeLayouts[i] != sidx) {
                sidx = m_strokeLayouts[i];
                appendMbUint(out, kSidx);
                appendMbUint(out, sidx);
            }
            if (withTransforms && m_strokeTransforms[i] != tidx) {
                tidx = m_strokeTransforms[i];
                appendMbUint(out, kTidx);
                appendMbUint(out, tidx);
            }
            stroke.clear();
            writeStrokeBody(stroke, strokes[i]);
            appendTagged(out, kStroke, stroke);
        }
    }

    // Held by reference, so the ink must stay alive and unchanged while the encoder runs; the
    // positions below were worked out from its strokes.
    const Ink& m_ink;
    std::vector<DrawingAttributes> m_attributes;
    std::vector<Layout> m_layouts;
    std::vector<Transform> m_transforms;
    // These three vectors run parallel to the strokes: element i holds the position of stroke i's
    // entry in the matching list.
    std::vector<std::size_t> m_strokeAttributes;
    std::vector<std::size_t> m_strokeLayouts;
    std::vector<std::size_t> m_strokeTransforms;
    std::vector<Guid> m_guids;
};

}  // namespace

std::vector<std::uint8_t> encode(const Ink& ink) { return Encoder(ink).run(); }

}  // namespace tavrin::ink::isf
