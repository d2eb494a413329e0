// The ISF decoder. Reads one stream (ISF 3) with every tag of ISF 4 and every compression of
// ISF 11 and 12. Bounded: every byte comes through a ByteCursor, every count is checked against
// the bytes left before anything is allocated, and the limits of isf::Limits cap strokes, points
// and nesting. A malformed sized block fails the whole stream; nothing partial is returned.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ink/bytecursor.h"
#include "ink/isf.h"
#include "ink/isftags.h"
#include "ink/packetcodec.h"

namespace tavrin::ink::isf {

namespace {

using namespace detail;

// Describes how the packets of a stroke are laid out, one entry per descriptor block read. The
// order of the vectors is the order in which readPackets consumes data: X, Y, channels, button
// bits, then the untagged property values. A default-constructed Descriptor means X and Y and
// nothing else.
struct Descriptor {
    bool noX = false;
    bool noY = false;
    std::vector<PropertyId> channels;  // packet arrays after X and Y, in storage order
    std::vector<PropertyId> buttons;
    std::vector<std::uint64_t> strokePropertyTags;  // values that follow without their tags
};

// One entry of m_transforms, addressed by its position through kTidx. The matrix may be
// overwritten later by readExtendedTransforms, so the position has to stay fixed once the item is
// appended.
struct TransformItem {
    std::uint64_t tag = kTransform;
    Transform matrix;
};

// Accepts a matrix when its six values are finite and its linear part can be inverted. For m11=1,
// m12=2, m21=2, m22=4 the determinant is 1*4 - 2*2 = 0: the plane collapses onto a line and the
// matrix is refused. Large float64 values can overflow the product to infinity, hence the second
// finiteness test.
bool usableTransform(const Transform& t) {
    const double values[] = {t.m11, t.m12, t.m21, t.m22, t.dx, t.dy};
    for (double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    const double det = t.m11 * t.m22 - t.m12 * t.m21;
    return std::isfinite(det) && det != 0.0;
}

class Decoder {
public:
    // The limits are copied, so the caller's object need not outlive the decoder.
    explicit Decoder(const Limits& limits) : m_limits(limits) {}

    // Reads the header (version, size), then the body inside a cursor that cannot leave the
    // declared size. Cursors share m_sink, so an error at any depth shows up here. It moves m_ink
    // into the result and the tables keep their contents, so a Decoder serves for one run.
    DecodeResult run(std::span<const std::uint8_t> bytes) {
        ByteCursor top(bytes, m_sink, m_limits.maxNesting);
        std::uint64_t version = 0;
        std::uint64_t size = 0;
        if (top.readMbUint(version) && version != 0) {
            top.failAt(0, ErrorKind::Unsupported, "unknown ISF version");
        }
        top.readMbUint(size);
        // Checked before the child cursor is made so that a cut-off buffer is reported as
        // Truncated at the stream level, rather than as a fault of some inner block.
        if (top.ok() && size > top.remaining()) {
            top.fail(ErrorKind::Truncated, "stream shorter than its declared size");
        }
        ByteCursor body = top;
        if (top.child(size, body)) {
            readBody(body);
        }
        DecodeResult result;
        // Returns before m_ink is moved, which keeps the strokes read ahead of the error out of
        // the result. The reading methods rely on this: they may store half-read values after a
        // failure.
        if (m_sink.failed()) {
            result.status = m_sink.status;
            return result;
        }
        // Ids are given out only after the whole body is read, because the id list and the strokes
        // are separate items and the numbering needs the final number of both.
        assignIds();
        result.ink = std::move(m_ink);
        result.consumed = top.offset();
        return result;
    }

private:
    // Dispatches on each tag in stream order. Tables fill the m_ vectors, index tags change the
    // current selection, and a stroke uses whatever is selected when it is met. Order therefore
    // matters: a table or index that follows a stroke has no effect on that stroke.
    void readBody(ByteCursor& c) {
        while (c.ok() && !c.atEnd()) {
            // Taken before the tag is read, so that an error about the tag points at the tag and
            // not behind it.
            const std::size_t tagOffset = c.offset();
            std::uint64_t tag = 0;
            if (!c.readMbUint(tag)) {
                return;
            }
            switch (tag) {
            case kInkSpaceRect: {
                InkRect r;
                // The rectangle has no size prefix: four signed values follow the tag directly.
                // The && chain stops at the first read that fails.
                c.readMbSint32(r.left) && c.readMbSint32(r.top) && c.readMbSint32(r.right) &&
                    c.readMbSint32(r.bottom);
                m_ink.inkSpaceRect = r;
                break;
            }
            case kGuidTable:
                readSized(c, [&](ByteCursor& b) { readGuidTable(b); });
                break;
            case kDrawAttrsTable:
                readSized(c, [&](ByteCursor& b) { readTable(b, [&](ByteCursor& e) { readAttributeBlock(e); }); });
                break;
            case kDrawAttrsBlock:
                readSized(c, [&](ByteCursor& b) { readAttributeBlock(b); });
                break;
            case kStrokeDescTable:
                readSized(c, [&](ByteCursor& b) { readTable(b, [&](ByteCursor& e) { readDescriptorBlock(e); }); });
                break;
            case kStrokeDescBlock:
                readSized(c, [&](ByteCursor& b) { readDescriptorBlock(b); });
                break;
            case kDidx:
                readIndex(c, m_didx);
                break;
            case kSidx:
                readIndex(c, m_sidx);
                break;
            case kTidx:
                readIndex(c, m_tidx);
                break;
            case kMidx:
                readIndex(c, m_midx);
                break;
            case kStroke:
                readSized(c, [&](ByteCursor& b) { readStroke(b); });
                break;
            case kCompressionHeader:
                readSized(c, [&](ByteCursor& b) { b.skip(b.remaining()); });
                break;
            case kTransformTable:
                // Items in this table carry a tag but no block size, unlike the entries readTable
                // handles, so they are read one after another until the block ends.
                readSized(c, [&](ByteCursor& b) {
                    while (b.ok() && !b.atEnd()) {
                        std::uint64_t itemTag = 0;
                        if (b.readMbUint(itemTag)) {
                            readTransformItem(b, itemTag, false);
                        }
                    }
                });
                break;
            // A transform standing directly in the body is appended to the same list as table
            // entries, so kTidx counts both kinds together.
            case kTransform:
            case kTransformIsotropicScale:
            case kTransformAnisotropicScale:
            case kTransformRotate:
            case kTransformTranslate:
            case kTransformScaleAndTranslate:
            case kTransformQuad:
                readTransformItem(c, tag, false);
                break;
            case kMetricTable:
                readSized(c, [&](ByteCursor& b) { readTable(b, [&](ByteCursor& e) { readMetricBlock(e); }); });
                break;
            case kMetricBlock:
                readSized(c, [&](ByteCursor& b) { readMetricBlock(b); });
                break;
            case kPersistenceFormat:
                // The number is read so that readSized finds the block used up. Any value is
                // accepted.
                readSized(c, [&](ByteCursor& b) {
                    std::uint64_t format = 0;
                    b.readMbUint(format);
                });
                break;
            case kHimetricSize:
                readSized(c, [&](ByteCursor& b) {
                    std::int64_t w = 0;
                    std::int64_t h = 0;
                    b.readMbSint(w) && b.readMbSint(h);
                });
                break;
            case kStrokeIds:
                readSized(c, [&](ByteCursor& b) { readStrokeIds(b); });
                break;
            case kExtendedTransformTable:
                readSized(c, [&](ByteCursor& b) { readExtendedTransforms(b); });
                break;
            // These tags have a meaning only inside an attribute, descriptor or stroke block. They
            // are refused here because their length in the body is not known, and guessing it
            // would misread everything after them.
            case kButtons:
            case kNoX:
            case kNoY:
            case kStrokePropertyList:
            case kPointProperty:
            case kMantissa:
                c.failAt(tagOffset, ErrorKind::Malformed, "tag out of place in the stream body");
                return;
            default:
                // Reserved tags are taken to carry a size, so their blocks can be stepped over.
                // Other tags are treated as properties of the whole ink, and propertyId rejects
                // those that name none.
                if (isReservedTag(tag)) {
                    readSized(c, [&](ByteCursor& b) { b.skip(b.remaining()); });
                } else {
                    RawProperty p;
                    if (readPropertyItem(c, tag, tagOffset, p)) {
                        m_ink.globalProperties.push_back(std::move(p));
                    }
                }
                break;
            }
        }
    }

    // Covers two gaps: from 32 up to the first known GUID tag, and between the last known GUID tag
    // and the first custom one. Both ends that border on GUID tags are exclusive, so a tag
    // accepted here is neither a known nor a custom property.
    static bool isReservedTag(std::uint64_t tag) {
        return (tag >= 32 && tag < kFirstKnownGuid) || (tag > kLastKnownGuid && tag < kFirstCustomGuid);
    }

    // `mbuint size` then a block that must be used exactly.
    template <typename Fn>
    void readSized(ByteCursor& c, Fn&& fn) {
        std::uint64_t size = 0;
        // Initialised from c and then narrowed by child to the next size bytes. The child call
        // also moves c past the block, so the caller goes on at the right place however fn
        // behaves.
        ByteCursor block = c;
        if (!c.readMbUint(size) || !c.child(size, block)) {
            return;
        }
        fn(block);
        // Leftover bytes are an error: a block of size 5 whose content takes 3 fails the stream. A
        // callback that wants to ignore content must therefore skip it explicitly, as the
        // reserved-tag callers do.
        block.expectConsumed("block");
    }

    // A table: blocks of `mbuint blockSize` + content.
    template <typename Fn>
    void readTable(ByteCursor& c, Fn&& fn) {
        // There is no entry count; the enclosing block's end closes the table. An entry of size 0
        // still reaches fn, which keeps the positions used by the index tags correct.
        while (c.ok() && !c.atEnd()) {
            readSized(c, fn);
        }
    }

    // The index is not compared with its table here. An index beyond the table is tolerated, and
    // readStroke then falls back to defaults.
    void readIndex(ByteCursor& c, std::size_t& index) {
        std::uint64_t v = 0;
        if (c.readMbUint(v, 32)) {
            index = static_cast<std::size_t>(v);
        }
    }

    // Appends the GUIDs as raw 16-byte values without reordering their bytes. propertyId looks
    // them up at the moment a tag is read, so this table has to come before the first custom tag
    // that uses it.
    void readGuidTable(ByteCursor& c) {
        if (c.remaining() % 16 != 0) {
            c.fail(ErrorKind::Malformed, "GUID table size is not a multiple of 16");
            return;
        }
        while (c.ok() && !c.atEnd()) {
            std::span<const std::uint8_t> b;
            if (c.readBytes(16, b)) {
                Guid g{};
                std::copy(b.begin(), b.end(), g.begin());
                m_guids.push_back(g);
            }
        }
    }

    // The property a tag >= 50 names (ISF 5.2); false (with the error set) for a custom tag
    // beyond the GUID table or a tag that names no property.
    bool propertyId(ByteCursor& c, std::uint64_t tag, std::size_t tagOffset, PropertyId& out) {
        if (isKnownTag(tag)) {
            out = {knownGuid(tag).guid, static_cast<int>(tag)};
            return true;
        }
        // Custom tags count up from kFirstCustomGuid in table order: kFirstCustomGuid + 2 names
        // the third GUID. The first comparison also keeps the unsigned subtraction from wrapping.
        // Tag 0 in the result marks a property known by its GUID alone.
        if (tag >= kFirstCustomGuid && tag - kFirstCustomGuid < m_guids.size()) {
            out = {m_guids[static_cast<std::size_t>(tag - kFirstCustomGuid)], 0};
            return true;
        }
        c.failAt(tagOffset, ErrorKind::Malformed,
                 tag >= kFirstCustomGuid ? "custom tag without a GUID" : "tag names no property");
        return false;
    }

    // A property value after its tag: fixed-size raw bytes for known GUIDs that have a size,
    // else `mbuint n`, algorithm byte, n bytes (ISF 5.2).
    bool readPropertyValue(ByteCursor& c, std::uint64_t tag, std::size_t tagOffset, RawProperty& out) {
        PropertyId id;
        if (!propertyId(c, tag, tagOffset, id)) {
            return false;
        }
        out.guid = id.guid;
        out.tag = id.tag;
        if (isKnownTag(tag) && knownGuid(tag).fixedSize > 0) {
            std::span<const std::uint8_t> b;
            if (!c.readBytes(knownGuid(tag).fixedSize, b)) {
                return false;
            }
            out.bytes.assign(b.begin(), b.end());
            return true;
        }
        return decodeProperty(c, out.bytes);
    }

    bool readPropertyItem(ByteCursor& c, std::uint64_t tag, std::size_t tagOffset, RawProperty& out) {
        return readPropertyValue(c, tag, tagOffset, out);
    }

    // Width or height: integral mbuint, optionally followed by a mantissa (ISF 6.3).
    double readSize(ByteCursor& c) {
        std::uint32_t integral = 0;
        if (!c.readMbUint32(integral)) {
            return 0;
        }
        // Looks ahead on a copy, since the next tag may belong to the following attribute. Only
        // when it is a mantissa does c move past it; otherwise c stays put and readAttributeBlock
        // reads that tag itself.
        ByteCursor peek = c;
        std::uint64_t next = 0;
        if (c.atEnd() || !peek.readMbUint(next) || next != kMantissa) {
            return integral;
        }
        c = peek;
        std::vector<std::uint8_t> fraction;
        const std::size_t at = c.offset();
        if (!decodeProperty(c, fraction)) {
            return 0;
        }
        if (fraction.size() < 2) {
            c.failAt(at, ErrorKind::Malformed, "mantissa shorter than two bytes");
            return 0;
        }
        // A signed count of thousandths, low byte first. With an integral part of 53 and the bytes
        // 0C FE, f is -500 and the size is (53000 - 500) / 1000 = 52.5. The cast to int16_t
        // supplies the sign.
        const auto f = static_cast<std::int16_t>(fraction[0] | fraction[1] << 8);
        // Computed from the exact thousandths so that encoding it again gives the same value.
        return (static_cast<double>(integral) * 1000.0 + f) / 1000.0;
    }

    // Appends one set to m_attributes, whose positions kDidx refers to. Items may come in any
    // order and a repeated item replaces the earlier value, while properties without a field of
    // their own collect in extra.
    void readAttributeBlock(ByteCursor& c) {
        DrawingAttributes a;
        bool hasHeight = false;
        bool hasFlags = false;
        while (c.ok() && !c.atEnd()) {
            const std::size_t tagOffset = c.offset();
            std::uint64_t tag = 0;
            if (!c.readMbUint(tag)) {
                break;
            }
            std::uint32_t v = 0;
            switch (tag) {
            case kColorRef:
                c.readMbUint32(a.color);
                break;
            case kPenWidth:
                a.width = readSize(c);
                break;
            case kPenHeight:
                a.height = readSize(c);
                hasHeight = true;
                break;
            case kPenTip:
                c.readMbUint32(v);
                // Values other than 1 are read as a ball tip rather than refused.
                a.penTip = v == 1 ? PenTip::Rectangle : PenTip::Ball;
                break;
            case kDrawingFlags:
                c.readMbUint32(a.flags);
                hasFlags = true;
                break;
            case kTransparency:
                c.readMbUint32(v);
                // Clamped before narrowing: 300 becomes 255, where a bare cast would give 44.
                a.transparency = static_cast<std::uint8_t>(std::min<std::uint32_t>(v, 255));
                break;
            case kRasterOperation:
                // 4 raw bytes; only the low byte means anything (ISF 16.18).
                if (c.readUint32Le(v)) {
                    a.rasterOperation = v & 0xFF;
                }
                break;
            default:
                if (isReservedTag(tag)) {
                    readSized(c, [&](ByteCursor& b) { b.skip(b.remaining()); });
                } else if (tag < kFirstKnownGuid) {
                    c.failAt(tagOffset, ErrorKind::Malformed, "structural tag in drawing attributes");
                } else {
                    RawProperty p;
                    if (readAttributeExtra(c, tag, tagOffset, p)) {
                        a.extra.push_back(std::move(p));
                    }
                }
                break;
            }
        }
        // Runs after the loop because the implied height depends on the final tip and width, which
        // may follow each other in either order. A ball of width 53 gets height 53, a rectangle
        // gets 1. The encoder leaves out an implied height by the same rule.
        if (!hasHeight) {
            a.height = a.penTip == PenTip::Rectangle ? 1.0 : a.width;
        }
        if (!hasFlags) {
            a.flags = DrawingAttributes{}.flags;
        }
        // The two booleans mirror bits 0x01 and 0x04 of flags, so flags of 5 sets both. The
        // encoder's normalized goes the other way.
        a.fitToCurve = (a.flags & 0x01) != 0;
        a.ignorePressure = (a.flags & 0x04) != 0;
        m_attributes.push_back(std::move(a));
    }

    // Inside attribute lists, known properties of up to four bytes (except the raster operation)
    // are mbuints; they are kept as four little-endian bytes.
    bool readAttributeExtra(ByteCursor& c, std::uint64_t tag, std::size_t tagOffset, RawProperty& out) {
        // This differs from readPropertyValue, which reads the same properties as raw bytes. Using
        // the wrong one of the two would consume the wrong number of bytes and shift the rest of
        // the block.
        if (isKnownTag(tag) && knownGuid(tag).fixedSize > 0 && knownGuid(tag).fixedSize <= 4) {
            std::uint32_t v = 0;
            if (!c.readMbUint32(v)) {
                return false;
            }
            out.guid = knownGuid(tag).guid;
            out.tag = static_cast<int>(tag);
            out.bytes = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
            return true;
        }
        return readPropertyValue(c, tag, tagOffset, out);
    }

    // Appends one Descriptor, whose position kSidx refers to. An empty block is valid and yields
    // the plain X and Y layout, which the encoder uses for strokes without extra channels.
    void readDescriptorBlock(ByteCursor& c) {
        Descriptor d;
        while (c.ok() && !c.atEnd()) {
            const std::size_t tagOffset = c.offset();
            std::uint64_t tag = 0;
            if (!c.readMbUint(tag)) {
                break;
            }
            PropertyId id;
            if (tag == kNoX) {
                d.noX = true;
            } else if (tag == kNoY) {
                d.noY = true;
            } else if (tag == kButtons) {
                std::uint64_t count = 0;
                if (!c.readMbUint(count)) {
                    break;
                }
                // Each button tag takes at least one byte, so a count above the bytes left cannot
                // be met. Refusing it here gives one clear error at the button item.
                if (count > c.remaining()) {
                    c.failAt(tagOffset, ErrorKind::Malformed, "more buttons than bytes");
                    break;
                }
                for (std::uint64_t i = 0; i < count && c.ok(); ++i) {
                    const std::size_t at = c.offset();
                    std::uint64_t buttonTag = 0;
                    if (c.readMbUint(buttonTag) && propertyId(c, buttonTag, at, id)) {
                        d.buttons.push_back(id);
                    }
                }
            } else if (tag == kStrokePropertyList) {
                // The property list has no count of its own and runs to the end of the block, so
                // nothing else can follow it in a descriptor.
                while (c.ok() && !c.atEnd()) {
                    const std::size_t at = c.offset();
                    std::uint64_t propertyTag = 0;
                    if (c.readMbUint(propertyTag) && propertyId(c, propertyTag, at, id)) {
                        // Keeps the tag rather than the PropertyId, because readPropertyValue
                        // needs the tag to work out how the value is stored. The propertyId call
                        // checks that the tag can be resolved.
                        d.strokePropertyTags.push_back(propertyTag);
                    }
                }
            } else if (propertyId(c, tag, tagOffset, id)) {
                d.channels.push_back(id);
            }
        }
        m_descriptors.push_back(std::move(d));
    }

    void readMetricBlock(ByteCursor& c) {
        // Metrics describe device ranges and never change coordinates (ISF 8, 16.14): their
        // framing is checked and their values are not kept.
        while (c.ok() && !c.atEnd()) {
            std::uint64_t tag = 0;
            std::uint64_t n = 0;
            if (c.readMbUint(tag) && c.readMbUint(n)) {
                c.skip(n);
            }
        }
        ++m_metricCount;
    }

    // Reads one item whose tag is already consumed, with float32 or float64 values as doubles
    // says. Without replace the result is appended to m_transforms; with it the list is untouched.
    // Values an item does not carry keep those of a default Transform.
    bool readTransformItem(ByteCursor& c, std::uint64_t tag, bool doubles, Transform* replace = nullptr) {
        const std::size_t at = c.offset();
        auto real = [&](double& v) {
            if (doubles) {
                return c.readFloat64(v);
            }
            float f = 0;
            const bool good = c.readFloat32(f);
            v = f;
            return good;
        };
        Transform t;
        switch (tag) {
        case kTransform:
            real(t.m11) && real(t.m12) && real(t.m21) && real(t.m22) && real(t.dx) && real(t.dy);
            break;
        case kTransformIsotropicScale:
            if (real(t.m11)) {
                t.m22 = t.m11;
            }
            break;
        case kTransformAnisotropicScale:
            real(t.m11) && real(t.m22);
            break;
        case kTransformRotate: {
            std::uint32_t hundredths = 0;
            if (c.readMbUint32(hundredths)) {
                // The angle is in hundredths of a degree and is an mbuint even when doubles is
                // set. 9000 gives 90 degrees, so m12 is 1, m21 is -1 and the diagonal is zero
                // apart from rounding.
                const double a = static_cast<double>(hundredths) / 100.0 * std::numbers::pi / 180.0;
                t.m11 = t.m22 = std::cos(a);
                t.m12 = std::sin(a);
                t.m21 = -t.m12;
            }
            break;
        }
        case kTransformTranslate:
            real(t.dx) && real(t.dy);
            break;
        case kTransformScaleAndTranslate:
            real(t.m11) && real(t.m22) && real(t.dx) && real(t.dy);
            break;
        // Falls through to the append below with the default matrix, so the item still takes its
        // place in the list and later kTidx values keep their meaning.
        case kTransformQuad: {
            // Its meaning is not defined; its six values are read past and the stroke is
            // drawn untransformed.
            double ignored = 0;
            for (int i = 0; i < 6 && real(ignored); ++i) {
            }
            break;
        }
        default:
            c.failAt(at, ErrorKind::Malformed, "not a transform in a transform table");
            return false;
        }
        if (!c.ok()) {
            return false;
        }
        if (replace) {
            *replace = t;
        } else {
            m_transforms.push_back({tag, t});
        }
        return true;
    }

    // Tag 31: the same items with float64 values, replacing those read so far, in order.
    void readExtendedTransforms(ByteCursor& c) {
        std::size_t i = 0;
        while (c.ok() && !c.atEnd()) {
            std::uint64_t tag = 0;
            if (!c.readMbUint(tag)) {
                break;
            }
            Transform t;
            // Items are matched by position, and surplus ones are read but dropped. The read comes
            // first in the condition because the bytes must be consumed even when there is nothing
            // to replace.
            if (readTransformItem(c, tag, true, &t) && i < m_transforms.size()) {
                m_transforms[i].matrix = t;
            }
            ++i;
        }
    }

    void readStrokeIds(ByteCursor& c) {
        const std::size_t at = c.offset();
        std::uint64_t count = 0;
        if (!c.readMbUint(count)) {
            return;
        }
        // Compared with the stroke limit before decoding, so the count cannot ask for more ids
        // than the number of strokes the decoder would accept.
        if (count > m_limits.maxStrokes) {
            c.failAt(at, ErrorKind::LimitExceeded, "too many stroke ids");
            return;
        }
        std::vector<std::int32_t> ids;
        // A count of 0 may end the block without a packet array. If bytes do follow, they are
        // decoded so that the block is used up.
        if (count > 0 || !c.atEnd()) {
            decodePacketArray(c, count, ids);
        }
        // The packet codec yields signed values; copying into uint32_t restores ids above the
        // signed range, matching the cast in the encoder's writeStrokeIds.
        m_ids.assign(ids.begin(), ids.end());
        m_hasIds = true;
    }

    // Builds a stroke from the current selections. The indices start at 0, so the first entry of
    // each table applies without an index tag, and with no entry there the stroke keeps its
    // default attributes, the plain layout or no transform.
    void readStroke(ByteCursor& c) {
        if (m_ink.strokes().size() >= m_limits.maxStrokes) {
            c.fail(ErrorKind::LimitExceeded, "too many strokes");
            return;
        }
        Stroke s;
        if (m_didx < m_attributes.size()) {
            s.attributes = m_attributes[m_didx];
        }
        static const Descriptor kPlain;
        const Descriptor& d = m_sidx < m_descriptors.size() ? m_descriptors[m_sidx] : kPlain;
        if (m_tidx < m_transforms.size()) {
            const Transform& t = m_transforms[m_tidx].matrix;
            // Identity and unusable matrices leave the transform unset, so the stroke is kept
            // untransformed instead of failing the stream.
            if (!t.isIdentity() && usableTransform(t)) {
                s.transform = t;
            }
        }
        const std::size_t at = c.offset();
        std::uint64_t count = 0;
        // A block that is empty or ends right after the count gives a stroke without points. It is
        // still stored, because ids are matched to strokes by position.
        if (!c.atEnd() && c.readMbUint(count) && !c.atEnd()) {
            readPackets(c, at, count, d, s);
        }
        if (c.ok()) {
            m_ink.strokes().push_back(std::move(s));
        }
    }

    void readPackets(ByteCursor& c, std::size_t at, std::uint64_t count, const Descriptor& d, Stroke& s) {
        // m_points never exceeds the limit, so the subtraction cannot wrap. Writing it as m_points
        // + count could overflow for a huge count.
        if (count > m_limits.maxPoints - m_points) {
            c.failAt(at, ErrorKind::LimitExceeded, "too many points");
            return;
        }
        // Allows at most eight points per remaining byte: with 3 bytes left, 24 points pass and 25
        // fail. This must precede the assign calls below, which allocate n values for an absent X
        // or Y without reading any data.
        if (count > static_cast<std::uint64_t>(c.remaining()) * 8) {
            c.failAt(at, ErrorKind::Malformed, "more points than the stroke's bytes can hold");
            return;
        }
        m_points += count;
        const auto n = static_cast<std::size_t>(count);
        if (d.noX) {
            s.x.assign(n, 0);
        } else if (!decodePacketArray(c, count, s.x)) {
            return;
        }
        if (d.noY) {
            s.y.assign(n, 0);
        } else if (!decodePacketArray(c, count, s.y)) {
            return;
        }
        for (const PropertyId& id : d.channels) {
            std::vector<std::int32_t> values;
            if (!decodePacketArray(c, count, values)) {
                return;
            }
            // The first pressure channel goes to its own field and a repeated one is kept with the
            // other channels, so no data is overwritten.
            if (id.tag == kNormalPressure && s.pressure.empty() && n > 0) {
                s.pressure = std::move(values);
            } else {
                s.otherChannels.push_back({id.guid, id.tag, std::move(values)});
            }
        }
        if (!d.buttons.empty()) {
            readButtons(c, n, d.buttons.size(), s);
            s.buttons = d.buttons;
        }
        // These values come without tags, in descriptor order, so each must be read in full before
        // the tagged properties that may follow.
        for (std::uint64_t tag : d.strokePropertyTags) {
            RawProperty p;
            if (!readPropertyValue(c, tag, c.offset(), p)) {
                return;
            }
            s.properties.push_back(std::move(p));
        }
        readStrokeProperties(c, s);
        // The arrays are still read above for a stroke without points, since properties can follow
        // them and the cursor has to get there.
        if (n == 0) {
            // Channels and buttons of no packets are nothing to keep.
            s.otherChannels.clear();
            s.buttons.clear();
            s.buttonBits.clear();
        }
    }

    void readButtons(ByteCursor& c, std::size_t count, std::size_t buttons, Stroke& s) {
        // Bits are packed without a gap between points, and only the last byte is padded: 3 points
        // with 2 buttons make 6 bits, so (6 + 7) / 8 = 1 byte.
        const std::uint64_t bits = static_cast<std::uint64_t>(count) * buttons;
        std::span<const std::uint8_t> data;
        if (!c.readBytes(static_cast<std::size_t>((bits + 7) / 8), data)) {
            return;
        }
        s.buttonBits.assign(count, std::vector<std::uint8_t>(buttons, 0));
        std::uint64_t bit = 0;
        for (auto& point : s.buttonBits) {
            for (auto& b : point) {
                // The highest bit of a byte comes first. In the case of 2 buttons, the first
                // button of the second point is bit 2, read as data[0] >> 5.
                b = static_cast<std::uint8_t>((data[static_cast<std::size_t>(bit >> 3)] >> (7 - (bit & 7))) & 1);
                ++bit;
            }
        }
    }

    // Tagged stroke properties until the stroke ends (ISF 10.3). A structural tag cannot be
    // skipped (it has no size): the rest of the stroke is left unread and its points kept.
    void readStrokeProperties(ByteCursor& c, Stroke& s) {
        while (c.ok() && !c.atEnd()) {
            const std::size_t tagOffset = c.offset();
            ByteCursor before = c;
            std::uint64_t tag = 0;
            if (!c.readMbUint(tag)) {
                return;
            }
            if (tag == kPointProperty || isReservedTag(tag)) {
                readSized(c, [&](ByteCursor& b) { b.skip(b.remaining()); });
            } else if (tag >= kFirstKnownGuid) {
                RawProperty p;
                if (readPropertyValue(c, tag, tagOffset, p)) {
                    s.properties.push_back(std::move(p));
                }
            } else {
                c = before;
                c.skip(c.remaining());
            }
        }
    }

    // Ids from the list go to strokes in stream order and surplus ids are ignored. With ids 5 and
    // 9 for four strokes the result is 5, 9, 10, 11. Without a list the strokes are numbered from
    // 1, which is why the encoder can leave out such a list.
    void assignIds() {
        auto& strokes = m_ink.strokes();
        std::uint32_t next = 1;
        if (m_hasIds) {
            for (std::size_t i = 0; i < strokes.size() && i < m_ids.size(); ++i) {
                strokes[i].id = m_ids[i];
                next = std::max(next, strokes[i].id + 1);
            }
            // Strokes the id list does not cover are numbered after the highest id read.
            for (std::size_t i = m_ids.size(); i < strokes.size(); ++i) {
                strokes[i].id = next++;
            }
            return;
        }
        for (Stroke& s : strokes) {
            s.id = next++;
        }
    }

    Limits m_limits;
    // Shared by the cursors of a run, so an error in a nested block stops the outer loops too.
    ErrorSink m_sink;
    Ink m_ink;
    std::vector<Guid> m_guids;
    std::vector<DrawingAttributes> m_attributes;
    std::vector<Descriptor> m_descriptors;
    std::vector<TransformItem> m_transforms;
    std::size_t m_metricCount = 0;
    std::vector<std::uint32_t> m_ids;
    bool m_hasIds = false;
    // The current selections. They stay in force for all following strokes until another index tag
    // changes them; the encoder's writeStrokes depends on both the starting value 0 and this
    // persistence.
    std::size_t m_didx = 0;
    std::size_t m_sidx = 0;
    std::size_t m_tidx = 0;
    std::size_t m_midx = 0;
    // Points counted over all strokes so far, so that many small strokes cannot get round
    // maxPoints together.
    std::uint64_t m_points = 0;
};

}  // namespace

// Each call makes its own Decoder, so nothing carries over from one stream to the next.
DecodeResult decode(std::span<const std::uint8_t> bytes, const Limits& limits) {
    return Decoder(limits).run(bytes);
}

}  // namespace tavrin::ink::isf
