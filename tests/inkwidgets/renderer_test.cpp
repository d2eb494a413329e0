// The one renderer: widths, colours, pressure, transforms and the bounds of a segment.

#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

#include "ink/isf.h"
#include "ink/renderer.h"
#include "inkwidgets_helpers.h"
#include "tests/support/testsupport.h"

namespace tavrin::ink {
namespace {

using test::lineStroke;

// Paints one stroke at 96 DPI over opaque white, so any darker pixel is ink. The default size
// leaves room around the strokes used below, which mostly run from x = 10 to x = 190 at y = 60.
QImage paintOnWhite(const Stroke& stroke, QSize size = QSize(200, 120)) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintStroke(painter, stroke, inkToPixels());
    return image;
}

// Rows in column x whose red channel is below 128 (dark ink on white).
int darkRowsInColumn(const QImage& image, int x) {
    int n = 0;
    // Green is looked at as well as red, so pure red ink, whose red channel stays at 255, is
    // counted too. For a horizontal stroke the sum is its thickness in pixels, with half-covered
    // edge rows falling on either side of the limit.
    for (int y = 0; y < image.height(); ++y)
        n += qRed(image.pixel(x, y)) < 128 || qGreen(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

// Pixels at 96 DPI to whole ink units. Adding 0.5 before the cast rounds to the nearest for values
// from zero up: 60 px is 1587.5 and gives 1588.
int px(double pixels) { return static_cast<int>(pixels * 2540.0 / 96.0 + 0.5); }

TEST(RendererTest, InkUnitsToPixelsAt96Dpi) {
    const QTransform t = inkToPixels();
    EXPECT_DOUBLE_EQ(t.map(QPointF(2540, 5080)).x(), 96.0);
    EXPECT_DOUBLE_EQ(t.map(QPointF(2540, 5080)).y(), 192.0);
    // 53 x 96 / 2540 is 2.003, hence the tolerance.
    EXPECT_NEAR(t.map(QPointF(53, 0)).x(), 2.0, 0.01);
}

TEST(RendererTest, WidthFollowsTheDrawingAttributes) {
    struct Case {
        double width;
        int minRows, maxRows;
    };
    // In pixels the widths are 2.0, 10.0 and 20.0. One row more or less is allowed, because the
    // line's edges need not fall on pixel boundaries.
    const Case cases[] = {{53, 2, 3}, {265, 9, 11}, {530, 19, 21}};
    for (const Case& c : cases) {
        Stroke s = lineStroke(px(10), px(60), px(190), px(60));
        s.attributes.width = s.attributes.height = c.width;
        // Column 100 is the middle of the stroke, far from the round tips, where the height is the
        // plain width.
        const int rows = darkRowsInColumn(paintOnWhite(s), 100);
        EXPECT_GE(rows, c.minRows) << "width " << c.width;
        EXPECT_LE(rows, c.maxRows) << "width " << c.width;
    }
}

TEST(RendererTest, RoundTipsReachHalfTheWidthBeyondTheEnds) {
    Stroke s = lineStroke(px(50), px(60), px(150), px(60));
    s.attributes.width = 530;  // 20 px: the tip reaches 10 px past the last packet
    const QImage image = paintOnWhite(s);
    // The last packet is at x = 150, so the tip ends at x = 160: 157 is inside and 162 is outside.
    EXPECT_LT(qRed(image.pixel(157, 60)), 64);
    EXPECT_GT(qRed(image.pixel(162, 60)), 192);
    // Round, not square: the corner of a square cap stays clear.
    EXPECT_GT(qRed(image.pixel(158, 69)), 192);
}

TEST(RendererTest, ColourAndTransparencyAsStored) {
    struct Case {
        std::uint32_t color;
        std::uint8_t transparency;
        QColor expected;  // over white
    };
    // Colours are stored as 0x00BBGGRR, so 0x000000FF is red. Transparency runs from 0, opaque, to
    // 255, invisible: red at 128 lets about half of the white through, which raises green and blue
    // to 128.
    const Case cases[] = {
        {0x000000FFu, 0, QColor(255, 0, 0)},
        {0x0000FF00u, 0, QColor(0, 255, 0)},
        {0x00FF0000u, 0, QColor(0, 0, 255)},
        {0x00000000u, 0, QColor(0, 0, 0)},
        {0x000000FFu, 128, QColor(255, 128, 128)},
        {0x00000000u, 255, QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        Stroke s = lineStroke(px(10), px(60), px(190), px(60));
        // At 20 px the sampled pixel lies deep inside the line, so edge smoothing cannot affect
        // its colour.
        s.attributes.width = 530;
        s.attributes.color = c.color;
        s.attributes.transparency = c.transparency;
        const QColor got = paintOnWhite(s).pixelColor(100, 60);
        EXPECT_NEAR(got.red(), c.expected.red(), 2) << std::hex << c.color << " " << int(c.transparency);
        EXPECT_NEAR(got.green(), c.expected.green(), 2) << std::hex << c.color;
        EXPECT_NEAR(got.blue(), c.expected.blue(), 2) << std::hex << c.color;
    }
}

TEST(RendererTest, TranslucentStrokeIsEvenWhereSegmentsMeet) {
    // Fifty packets give 49 short segments. Painted one by one, their round ends would overlap and
    // darken there, from about 128 to about 64 for black at this transparency, so the stroke has
    // to be composed as one shape.
    Stroke s = lineStroke(px(10), px(60), px(190), px(60), 50);
    s.attributes.width = 530;
    s.attributes.transparency = 128;
    const QImage image = paintOnWhite(s);
    // The range stops 10 px short of both end packets, so the tips are left out.
    for (int x = 20; x < 180; ++x)
        ASSERT_NEAR(qRed(image.pixel(x, 60)), qRed(image.pixel(100, 60)), 2) << "x " << x;
}

TEST(RendererTest, PressureRunsFromHalfToOneAndAHalfTheWidth) {
    // With 91 packets over 180 px there is one every 2 px. Packet 45, with half the pressure,
    // therefore sits at x = 100, and the columns near the ends see almost none and almost all of
    // it.
    Stroke s = lineStroke(px(10), px(60), px(190), px(60), 91);
    s.attributes.width = 530;  // 20 px
    // The first packet gets 0 and the last exactly kPressureMaximum. The division needs at least
    // two packets.
    for (std::size_t i = 0; i < s.size(); ++i)
        s.pressure.push_back(static_cast<std::int32_t>(i * kPressureMaximum / (s.size() - 1)));
    const QImage image = paintOnWhite(s);
    EXPECT_NEAR(darkRowsInColumn(image, 12), 10, 2);   // pressure about 0: 50 %
    EXPECT_NEAR(darkRowsInColumn(image, 100), 20, 2);  // half pressure: 100 %
    EXPECT_NEAR(darkRowsInColumn(image, 188), 30, 2);  // full pressure: 150 %

    // The pressure values stay in the stroke but must no longer count: both ends now have the
    // plain 20 px.
    s.attributes.ignorePressure = true;
    const QImage ignored = paintOnWhite(s);
    EXPECT_NEAR(darkRowsInColumn(ignored, 12), 20, 1);
    EXPECT_NEAR(darkRowsInColumn(ignored, 188), 20, 1);
}

TEST(RendererTest, PressureAboveTheDefaultRangeIsNormalisedByTheStrokesMaximum) {
    Stroke s = lineStroke(px(10), px(60), px(190), px(60), 2);
    s.attributes.width = 530;
    s.pressure = {32767, 32767};
    // The stroke's own maximum becomes the divisor, so both packets count as full pressure and the
    // line is 30 px thick, 150 % of 20.
    EXPECT_EQ(pressureDivisor(s), 32767);
    EXPECT_NEAR(darkRowsInColumn(paintOnWhite(s), 100), 30, 2);
    s.pressure = {100, 200};
    // A maximum below the default range does not lower the divisor. Otherwise a stroke drawn
    // lightly throughout would be painted as if pressed fully.
    EXPECT_EQ(pressureDivisor(s), kPressureMaximum);
}

TEST(RendererTest, TheStrokesTransformIsAppliedBeforeTheDevices) {
    // Packets along y = 1270 from x 0 to 2540, doubled and moved right by 2540 ink units: on the
    // device from (96, 96) to (288, 96). The width is in ink space: the transform leaves it.
    Stroke s = lineStroke(0, 1270, 2540, 1270);
    s.attributes.width = 530;  // 20 px
    s.transform = Transform{2, 0, 0, 2, 2540, 0};
    const QImage image = paintOnWhite(s, QSize(320, 160));
    EXPECT_LT(qRed(image.pixel(200, 96)), 64);
    // Each of the two clear pixels catches one omission: (60, 96) would be inked if the stroke
    // were doubled but not moved, and (200, 48) if it were moved but not doubled.
    EXPECT_GT(qRed(image.pixel(60, 96)), 192);
    EXPECT_GT(qRed(image.pixel(200, 48)), 192);
    // 20 rows and not 40: the doubling applies to the positions only.
    EXPECT_NEAR(darkRowsInColumn(image, 200), 20, 1);
}

TEST(RendererTest, NonFiniteTransformPaintsNothing) {
    Stroke s = lineStroke(0, 1270, 2540, 1270);
    // One element that is not a number is enough to make every mapped x unusable, so the stroke is
    // left out as a whole.
    s.transform = Transform{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0};
    EXPECT_EQ(test::countPixelsUnlike(paintOnWhite(s), Qt::white), 0);
    // The bounds agree with the painting: nothing is painted, so there is no area to repaint.
    EXPECT_TRUE(segmentBounds(s, 1, inkToPixels()).isNull());
}

TEST(RendererTest, OnePointStrokeIsADot) {
    Stroke s;
    // With a single packet there is no line to draw, and the tip alone has to appear, 20 px
    // across.
    s.x = {px(100)};
    s.y = {px(60)};
    s.attributes.width = 530;
    const QImage image = paintOnWhite(s);
    EXPECT_LT(qRed(image.pixel(100, 60)), 64);
    EXPECT_NEAR(darkRowsInColumn(image, 100), 20, 2);
}

TEST(RendererTest, PaintInkSkipsStrokesOutsideTheClip) {
    Ink ink;
    ink.addStroke(lineStroke(px(10), px(20), px(60), px(20)));
    ink.addStroke(lineStroke(px(10), px(100), px(60), px(100)));
    QImage image(200, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&image);
        // The painter has no clip of its own set here; the area is given to paintInk alone. It
        // spans y 80 to 120, so the stroke at y = 100 is painted and the one at y = 20 is not.
        paintInk(painter, ink, inkToPixels(), QRectF(0, 80, 200, 40));
    }
    EXPECT_EQ(test::countPixelsUnlike(image, Qt::white, QRect(0, 0, 200, 60)), 0);
    EXPECT_GT(test::countPixelsUnlike(image, Qt::white, QRect(0, 80, 200, 40)), 0);
}

TEST(RendererTest, InksFromOtherSoftwarePaintWithinTheirBounds) {
    for (const char* name : {"hittest.isf", "saveload.isf", "buttons.isf"}) {
        const std::vector<std::uint8_t> bytes = test::readBytes(test::isfSamplesDir() / name);
        const isf::DecodeResult decoded = isf::decode(bytes);
        ASSERT_TRUE(decoded.status.isOk()) << name << ": " << decoded.status.message;
        QRectF all;
        for (const Stroke& s : decoded.ink.strokes()) {
            const QRectF b = strokeBounds(s, inkToPixels());
            ASSERT_FALSE(b.isNull()) << name;
            all |= b;
        }
        // Painted, scaled to fit 600 px, into an image that just holds the ink's bounds: ink
        // shows, and none reaches the image's rim, beyond what the bounds promised.
        const double f = std::min(1.0, 600.0 / std::max(all.width(), all.height()));
        // Qt applies the left factor first: ink units to pixels, then the reduction. Ink 1200 px
        // wide gets the factor 0.5, and ink below 600 px is not enlarged.
        const QTransform device = inkToPixels() * QTransform::fromScale(f, f);
        // The bounds are computed anew with the reduced transform, so they are tested at the scale
        // that is painted.
        QRectF scaled;
        for (const Stroke& s : decoded.ink.strokes())
            scaled |= strokeBounds(s, device);
        // Rounded outwards to whole pixels and widened by 2 on each side. The outermost row and
        // column therefore lie outside the bounds and must stay white.
        const QRect area = scaled.toAlignedRect().adjusted(-2, -2, 2, 2);
        QImage image(area.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // Moves the area's top left corner to (0, 0) of the image, since the ink may start
            // anywhere.
            paintInk(painter, decoded.ink, device * QTransform::fromTranslate(-area.x(), -area.y()));
        }
        // Without this check an image left blank would pass the rim test.
        EXPECT_GT(test::countPixelsUnlike(image, Qt::white), 200) << name;
        const QRect rim[] = {QRect(0, 0, area.width(), 1), QRect(0, area.height() - 1, area.width(), 1),
                             QRect(0, 0, 1, area.height()), QRect(area.width() - 1, 0, 1, area.height())};
        for (const QRect& r : rim)
            EXPECT_EQ(test::countPixelsUnlike(image, Qt::white, r), 0) << name;
    }
}

// Strokes whose segments are painted one at a time, as the canvas does while they are drawn.
std::vector<Stroke> segmentCases() {
    std::vector<Stroke> cases;
    Stroke zigzag;
    // The points turn back sharply, and the two equal x values of 150 give a vertical segment, so
    // the bounds are tried in several directions.
    const int xs[] = {20, 60, 35, 120, 150, 150, 90};
    const int ys[] = {20, 90, 15, 100, 30, 30, 60};
    for (int i = 0; i < 7; ++i) {
        zigzag.x.push_back(px(xs[i]));
        zigzag.y.push_back(px(ys[i]));
    }
    // 300 units are about 11.3 px, thick enough that the tip decides the bounds and not just the
    // packets.
    zigzag.attributes.width = 300;
    cases.push_back(zigzag);
    Stroke pressured = zigzag;
    // The pressure jumps between neighbours, so the two ends of a segment differ much in width.
    pressured.pressure = {0, 1023, 300, 800, 50, 900, 1023};
    cases.push_back(pressured);
    Stroke square = zigzag;
    square.attributes.penTip = PenTip::Rectangle;
    cases.push_back(square);
    Stroke transformed = pressured;
    // Shrinks, skews and moves the stroke, and keeps the varying pressure, so both effects are
    // combined.
    transformed.transform = Transform{0.5, 0.2, -0.1, 0.7, 500, 300};
    cases.push_back(transformed);
    return cases;
}

TEST(RendererTest, SegmentBoundsHoldEveryPixelTheSegmentPaints) {
    int index = 0;
    for (const Stroke& s : segmentCases()) {
        // Index 0 is included although it has no packet before it: it must paint something and
        // have bounds like the others.
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A transparent ground makes each touched pixel visible through its alpha, even the
            // faintest anti-aliased edge, which a comparison with white could miss.
            QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                // The divisor is taken from the whole stroke, so a segment gets the same width
                // alone as it does within the stroke.
                paintSegment(painter, s, i, inkToPixels(), pressureDivisor(s));
            }
            const QRectF bounds = segmentBounds(s, i, inkToPixels());
            int painted = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0)
                        continue;
                    ++painted;
                    // The pixel is judged by its centre, hence the 0.5.
                    ASSERT_TRUE(bounds.contains(QPointF(x + 0.5, y + 0.5)))
                        << "case " << index << " segment " << i << " pixel " << x << "," << y;
                }
            }
            // Keeps the test from passing merely because nothing was painted.
            EXPECT_GT(painted, 0) << "case " << index << " segment " << i;
        }
        ++index;
    }
}

TEST(RendererTest, StrokeBoundsHoldEveryPixelTheStrokePaints) {
    int index = 0;
    // The same check for the whole stroke painted at once, where joins between segments could
    // reach further than the single segments do.
    for (const Stroke& s : segmentCases()) {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintStroke(painter, s, inkToPixels());
        }
        const QRectF bounds = strokeBounds(s, inkToPixels());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    ASSERT_TRUE(bounds.contains(QPointF(x + 0.5, y + 0.5)))
                        << "case " << index << " pixel " << x << "," << y;
                }
            }
        }
        ++index;
    }
}

TEST(RendererTest, StrokePaintedSegmentBySegmentMatchesTheWholeStroke) {
    int index = 0;
    for (const Stroke& s : segmentCases()) {
        if (s.attributes.penTip == PenTip::Rectangle)
            continue;  // joined as one path with bevels; the canvas draws with a ball tip
        QImage whole(200, 120, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::white);
        // Copied before anything is painted, so both images start from the same white.
        QImage pieces = whole;
        {
            QPainter painter(&whole);
            paintStroke(painter, s, inkToPixels());
        }
        {
            QPainter painter(&pieces);
            // In index order, as a stroke grows on the canvas. For strokes with pressure the
            // result must be identical to the whole stroke, with a difference of 0; the others may
            // differ by up to 128 in a channel.
            for (std::size_t i = 0; i < s.size(); ++i)
                paintSegment(painter, s, i, inkToPixels(), pressureDivisor(s));
        }
        // Opaque ink: the same shape; only anti-aliased edges where pieces overlap may differ.
        EXPECT_LE(test::maxChannelDifference(whole, pieces), s.hasPressure() ? 0 : 128) << "case " << index;
        // A difference of up to 128 would let a faint change of shape through, so the number of
        // inked pixels is compared as well and may differ by fewer than 30.
        EXPECT_LT(std::abs(test::countPixelsUnlike(whole, Qt::white) -
                           test::countPixelsUnlike(pieces, Qt::white)),
                  30)
            << "case " << index;
        ++index;
    }
}

}  // namespace
}  // namespace tavrin::ink
