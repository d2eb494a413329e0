// The ink canvas driven as a window: mouse and pen strokes, modes, events, clipboard, pictures.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ink/inkpicture.h"
#include "ink/renderer.h"
#include "inkwidgets_helpers.h"

namespace tavrin::ink {
namespace {

using test::sendTablet;

// Ink units of a position in device-independent pixels, as the canvas records it.
std::int32_t units(double pixels) { return static_cast<std::int32_t>(std::lround(pixels * 2540.0 / 96.0)); }

// Each test gets its own canvas, shown as a window of its own at 400 x 300, so ids start again at
// 1 and no mode, colour or event interest carries over from another test. Synthetic mouse and
// tablet events go straight to the canvas, and the results are read back through ink(), strokes()
// and a grab of the pixels.
class InkPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas.setObjectName(QStringLiteral("Picture1"));
        canvas.resize(400, 300);
        canvas.show();
        // A fatal failure in SetUp keeps the test body from running, so no test draws on a canvas
        // that never reached the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }

    // Presses at the first point, moves through the rest and releases at the last point again. The
    // points must not be empty, since front() and back() are taken unchecked. In delete mode the
    // same drag erases instead of drawing.
    void mouseStroke(const std::vector<QPoint>& points) {
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            QTest::mouseMove(&canvas, points[i]);
        QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, points.back());
    }

    InkPicture canvas;
};

TEST_F(InkPictureTest, MouseStrokeGivesItsPacketsInInkUnitsWithoutPressure) {
    // The point (55, 47) is given twice on purpose: five reports have to give five packets, with
    // 55 px stored as 1455 twice.
    mouseStroke({{10, 20}, {30, 20}, {55, 47}, {55, 47}, {100, 120}});
    ASSERT_EQ(canvas.ink().strokes().size(), 1u);
    const Stroke& s = canvas.ink().strokes()[0];
    // Every report is a packet, a repeated position included; the release at the last position
    // adds none.
    EXPECT_EQ(s.x, (std::vector<std::int32_t>{units(10), units(30), units(55), units(55), units(100)}));
    EXPECT_EQ(s.y, (std::vector<std::int32_t>{units(20), units(20), units(47), units(47), units(120)}));
    EXPECT_EQ(s.x[1], 794);  // 30 px x 2540 / 96 = 793.75
    EXPECT_FALSE(s.hasPressure());
    EXPECT_EQ(s.id, 1u);
    EXPECT_EQ(canvas.strokes(), std::vector<std::uint32_t>{1});
}

// The counterpart of the repeated release position: here the button comes up at (25, 12), where no
// move was reported, so the release itself has to supply the third packet. The x values are 265,
// 529 and 661.
TEST_F(InkPictureTest, ReleaseElsewhereAddsTheLastPacket) {
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, {10, 10});
    QTest::mouseMove(&canvas, {20, 10});
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, {25, 12});
    ASSERT_EQ(canvas.ink().strokes().size(), 1u);
    EXPECT_EQ(canvas.ink().strokes()[0].x, (std::vector<std::int32_t>{units(10), units(20), units(25)}));
}

TEST_F(InkPictureTest, RightButtonDrawsNothing) {
    QTest::mousePress(&canvas, Qt::RightButton, Qt::NoModifier, {10, 10});
    QTest::mouseMove(&canvas, {60, 60});
    QTest::mouseRelease(&canvas, Qt::RightButton, Qt::NoModifier, {60, 60});
    EXPECT_TRUE(canvas.ink().empty());
}

TEST_F(InkPictureTest, TabletStrokeRecordsPressureAtSubpixelPositions) {
    // sendTablet clears the accepted flag before sending, so true means that the canvas itself
    // took the report.
    EXPECT_TRUE(sendTablet(&canvas, QEvent::TabletPress, {10.25, 20.5}, 0.0));
    EXPECT_TRUE(sendTablet(&canvas, QEvent::TabletMove, {12.5, 21.0}, 0.5));
    EXPECT_TRUE(sendTablet(&canvas, QEvent::TabletMove, {15.0, 22.0}, 1.0));
    EXPECT_TRUE(sendTablet(&canvas, QEvent::TabletRelease, {15.0, 22.0}, 0.0));
    ASSERT_EQ(canvas.ink().strokes().size(), 1u);
    const Stroke& s = canvas.ink().strokes()[0];
    EXPECT_EQ(s.x, (std::vector<std::int32_t>{units(10.25), units(12.5), units(15)}));
    EXPECT_EQ(s.y, (std::vector<std::int32_t>{units(20.5), units(21), units(22)}));
    // Three packets and three pressures: the release repeats the last position, so its pressure of
    // 0 does not end up in the stroke.
    EXPECT_EQ(s.pressure, (std::vector<std::int32_t>{0, 512, 1023}));
}

TEST_F(InkPictureTest, PenEraserEndActsAsTheTip) {
    const QPointingDevice* eraser = test::testPen(QPointingDevice::PointerType::Eraser);
    sendTablet(&canvas, QEvent::TabletPress, {10, 10}, 0.4, eraser);
    // The steps of 10 px matter for the erase further down: with packets on both sides of x = 30,
    // the cut leaves a piece at each end.
    for (double x : {20.0, 30.0, 40.0, 50.0})
        sendTablet(&canvas, QEvent::TabletMove, {x, 10}, 0.4, eraser);
    sendTablet(&canvas, QEvent::TabletRelease, {50, 10}, 0.0, eraser);
    ASSERT_EQ(canvas.ink().strokes().size(), 1u) << "in ink mode the eraser end draws";

    canvas.setEditingMode(EditingMode::Delete);
    canvas.setEraserMode(EraserMode::PointErase);
    // The eraser goes down at y = 2 and up at y = 18, so it crosses the stroke at y = 10 between
    // two reports and never reports a position on the line itself.
    sendTablet(&canvas, QEvent::TabletPress, {30, 2}, 0.4, eraser);
    sendTablet(&canvas, QEvent::TabletMove, {30, 18}, 0.4, eraser);
    sendTablet(&canvas, QEvent::TabletRelease, {30, 18}, 0.0, eraser);
    EXPECT_EQ(canvas.ink().strokes().size(), 2u) << "in delete mode it erases";
}

// Guards against reports being merged or dropped when many arrive in a row, first for the mouse
// and then for the pen.
TEST_F(InkPictureTest, EveryMotionReportOfAFastStrokeIsAPacket) {
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, {1, 1});
    // The modulo keeps x within 1..390 and y within 1..290, inside the 400 x 300 canvas, while
    // neighbouring reports still differ.
    for (int i = 1; i <= 500; ++i)
        QTest::mouseMove(&canvas, QPoint(1 + (i * 7) % 390, 1 + (i * 3) % 290));
    // The same formula at i = 500 gives (381, 51), the position of the last move, so the release
    // adds nothing and the total is one press plus 500 moves, 501 packets.
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(1 + (500 * 7) % 390, 1 + (500 * 3) % 290));
    ASSERT_EQ(canvas.ink().strokes().size(), 1u);
    EXPECT_EQ(canvas.ink().strokes()[0].size(), 501u);

    // Here the press is one of the 500 reports, so 500 packets are expected rather than 501. The
    // release repeats the position for i = 499, which is x = 354.3 and y = 104.
    for (int i = 0; i < 500; ++i)
        sendTablet(&canvas, i == 0 ? QEvent::TabletPress : QEvent::TabletMove,
                   QPointF(5 + i * 0.7, 100 + (i % 5)), 0.3);
    sendTablet(&canvas, QEvent::TabletRelease, QPointF(5 + 499 * 0.7, 100 + 499 % 5), 0.0);
    ASSERT_EQ(canvas.ink().strokes().size(), 2u);
    EXPECT_EQ(canvas.ink().strokes()[1].size(), 500u);
    EXPECT_EQ(canvas.ink().strokes()[1].pressure.size(), 500u);
}

TEST_F(InkPictureTest, ColourSetBeforeAStrokeIsItsColour) {
    mouseStroke({{10, 10}, {50, 10}});
    canvas.setDefaultColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(canvas.defaultColor(), QColor(0x12, 0x34, 0x56));
    mouseStroke({{10, 30}, {50, 30}});
    ASSERT_EQ(canvas.ink().strokes().size(), 2u);
    // Setting the default colour affects later strokes only; the stroke already in the ink stays
    // black.
    EXPECT_EQ(canvas.ink().strokes()[0].attributes.color, 0x000000u);
    EXPECT_EQ(canvas.ink().strokes()[1].attributes.color, 0x563412u);  // 0x00BBGGRR
    // 53 ink units x 96 / 2540 is 2.0 px, the width a stroke gets when none is set.
    EXPECT_EQ(canvas.ink().strokes()[1].attributes.width, 53.0);
    const QImage shown = test::grabImage(&canvas);
    // The line is about 2 px wide and centred close to y = 30, so pixel row 30 is covered
    // completely and shows the exact colour, with no anti-aliasing mixed in. The same holds for
    // row 10.
    EXPECT_EQ(shown.pixelColor(30, 30), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(shown.pixelColor(30, 10), QColor(Qt::black));
}

TEST_F(InkPictureTest, DeleteModeWithPointEraseCutsAStrokeInTwo) {
    // The packets are 50 px apart, with one at x = 110, right where the eraser will cross.
    mouseStroke({{10, 50}, {60, 50}, {110, 50}, {160, 50}, {210, 50}});
    canvas.setEditingMode(EditingMode::Delete);
    canvas.setEraserMode(EraserMode::PointErase);
    mouseStroke({{110, 20}, {110, 80}});
    ASSERT_EQ(canvas.ink().strokes().size(), 2u);
    const Stroke& first = canvas.ink().strokes()[0];
    const Stroke& second = canvas.ink().strokes()[1];
    // The first piece keeps the id of the stroke that was cut, and the second piece gets the next
    // free one.
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(second.id, 2u);
    // The outer ends must be untouched: a cut removes ink around the eraser only.
    EXPECT_EQ(first.x.front(), units(10));
    EXPECT_EQ(second.x.back(), units(210));
    // No remaining packet may lie within 2 px of the eraser's path, so the first piece stays below
    // units(108) = 2858 and the second above units(112) = 2963.
    for (std::int32_t x : first.x)
        EXPECT_LT(x, units(110 - 2));
    for (std::int32_t x : second.x)
        EXPECT_GT(x, units(110 + 2));
    // What the canvas shows is the erased ink.
    const QImage shown = test::grabImage(&canvas);
    EXPECT_EQ(shown.pixelColor(110, 50), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(20, 50), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(200, 50), QColor(Qt::black));
}

// Both strokes have packets only at x = 10 and x = 210, and the eraser passes at x = 110. The hit
// therefore has to be found on the line between packets, as a test of the packets alone would miss
// it.
TEST_F(InkPictureTest, StrokeEraseRemovesWholeStrokes) {
    mouseStroke({{10, 50}, {210, 50}});
    mouseStroke({{10, 150}, {210, 150}});
    canvas.setEditingMode(EditingMode::Delete);
    canvas.setEraserMode(EraserMode::StrokeErase);
    mouseStroke({{110, 20}, {110, 80}});
    ASSERT_EQ(canvas.ink().strokes().size(), 1u);
    // The survivor is the stroke at y = 150, which the eraser, going from y = 20 to y = 80, never
    // reaches.
    EXPECT_EQ(canvas.ink().strokes()[0].y.front(), units(150));
}

TEST_F(InkPictureTest, CursorButtonUpOnlyWithTheInterestAndAfterTheInkHoldsTheStroke) {
    std::vector<std::size_t> strokesAtEvent;
    std::vector<int> buttons;
    // The canvas and the handler live in one thread, so the handler runs inside the emission. The
    // stroke count it reads is what the ink holds at that very moment, which is how the order of
    // storing and signalling is tested.
    QObject::connect(&canvas, &InkPicture::cursorButtonUp, &canvas, [&](int button) {
        strokesAtEvent.push_back(canvas.ink().strokes().size());
        buttons.push_back(button);
    });
    // This stroke raises no event but stays in the ink, which is why the first count recorded
    // below is 2 and not 1.
    mouseStroke({{10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}});
    EXPECT_TRUE(strokesAtEvent.empty()) << "not raised before event interest 5 is on";

    EXPECT_FALSE(canvas.eventInterest(kEventInterestCursorButtonUp));
    canvas.setEventInterest(kEventInterestCursorButtonUp, true);
    EXPECT_TRUE(canvas.eventInterest(kEventInterestCursorButtonUp));
    mouseStroke({{10, 30}, {20, 30}, {30, 30}, {40, 30}, {50, 30}});
    sendTablet(&canvas, QEvent::TabletPress, {10, 60}, 0.5);
    for (double x : {20.0, 30.0, 40.0, 50.0})
        sendTablet(&canvas, QEvent::TabletMove, {x, 60}, 0.5);
    sendTablet(&canvas, QEvent::TabletRelease, {50, 60}, 0.0);
    // The mouse stroke is the second in the ink and the pen stroke the third. Had the event come
    // before the stroke was stored, the counts would be 1 and 2.
    EXPECT_EQ(strokesAtEvent, (std::vector<std::size_t>{2, 3}));

    // An erase is in the ink too when the event comes; a right click raises it without ink.
    canvas.setEditingMode(EditingMode::Delete);
    canvas.setEraserMode(EraserMode::PointErase);
    // The eraser runs down x = 30 from y = 0 to y = 70 and crosses the strokes at y = 10, 30 and
    // 60. Each falls into two pieces, so three strokes become six.
    mouseStroke({{30, 0}, {30, 70}});
    const std::size_t afterErase = canvas.ink().strokes().size();
    EXPECT_EQ(afterErase, 6u);
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, {200, 200});
    EXPECT_EQ(strokesAtEvent, (std::vector<std::size_t>{2, 3, 6, 6}));
    // The left button and the pen tip both report 1, the right button 2. The erase counts as a
    // left button, the third 1.
    EXPECT_EQ(buttons, (std::vector<int>{1, 1, 1, 2}));
}

TEST_F(InkPictureTest, DeleteStrokesOfStrokesEmptiesTheInk) {
    mouseStroke({{10, 10}, {50, 10}});
    mouseStroke({{10, 30}, {50, 30}});
    // The spy is made after the strokes are drawn, so it counts only what deleting them emits: one
    // signal for the whole list, not one for each stroke.
    QSignalSpy changed(&canvas, &InkPicture::inkChanged);
    canvas.deleteStrokes(canvas.strokes());
    EXPECT_TRUE(canvas.ink().empty());
    EXPECT_TRUE(canvas.strokes().empty());
    EXPECT_EQ(changed.count(), 1);
    // The ink being empty is not enough; the old lines must be gone from the shown pixels too.
    EXPECT_EQ(test::countPixelsUnlike(test::grabImage(&canvas), Qt::white), 0);
    // Deleting nothing from an empty ink is no failure.
    canvas.deleteStrokes(canvas.strokes());
    EXPECT_TRUE(canvas.ink().empty());
}

TEST_F(InkPictureTest, StrokeInProgressIsKeptWhenTheCanvasIsHidden) {
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, {10, 10});
    QTest::mouseMove(&canvas, {40, 10});
    EXPECT_TRUE(canvas.isStrokeInProgress());
    // No release has been sent and none may ever come to a hidden window, so hiding has to finish
    // the stroke itself. It holds two packets, the press and the one move.
    canvas.hide();
    EXPECT_FALSE(canvas.isStrokeInProgress());
    ASSERT_EQ(canvas.ink().strokes().size(), 1u);
    EXPECT_EQ(canvas.ink().strokes()[0].size(), 2u);
}

TEST_F(InkPictureTest, StrokeInProgressIsKeptWhenItsWindowIsHidden) {
    // The fixture's canvas plays no part here and is taken off the screen.
    canvas.hide();
    QWidget window;
    // The window is the parent and deletes the picture when it goes out of scope.
    auto* picture = new InkPicture(&window);
    picture->resize(200, 150);
    window.show();
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, {10, 10});
    QTest::mouseMove(picture, {40, 10});
    // Only the parent is hidden by call; the picture has to react to the hide event that Qt passes
    // on to visible children.
    window.hide();
    EXPECT_FALSE(picture->isStrokeInProgress());
    EXPECT_EQ(picture->ink().strokes().size(), 1u);
    // The late release belongs to a stroke that is already finished. It must neither add a second
    // stroke nor disturb the first.
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, {40, 10});
    EXPECT_EQ(picture->ink().strokes().size(), 1u);
}

// Collects the rectangles the canvas paints.
class PaintSpy : public QObject {
public:
    // The union of the regions of all paint events seen, so several small paints in a row are
    // measured together.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets the event go on to the canvas, which still paints as usual.
        return false;
    }
};

TEST_F(InkPictureTest, AReportRepaintsOnlyTheAreaItsSegmentTouches) {
    // Fifty long strokes, each about 5.7 px below the one before, give the canvas a lot of ink
    // that a careless repaint would draw again.
    for (int i = 0; i < 50; ++i)
        canvas.addStrokes({test::lineStroke(0, i * 150, 10000, i * 150 + 3000)});
    // Paints still pending from the added strokes, and below from the press, have to be delivered
    // before the spy is installed. Otherwise their larger areas would be counted as the move's.
    QCoreApplication::processEvents();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, {100, 100});
    QCoreApplication::processEvents();
    PaintSpy spy;
    canvas.installEventFilter(&spy);
    QTest::mouseMove(&canvas, {110, 104});
    // Paint requests are normally delivered by the event loop, so without this call the spy could
    // still be empty.
    QCoreApplication::processEvents();
    canvas.removeEventFilter(&spy);
    // The rectangle below covers x 96 to 114 and y 96 to 108, that is 4 px on every side of the
    // segment's end points.
    EXPECT_FALSE(spy.painted.isEmpty());
    // The segment from (100, 100) to (110, 104), grown by the pen's radius and a pixel or two.
    EXPECT_TRUE(QRect(96, 96, 19, 13).contains(spy.painted.boundingRect()))
        << spy.painted.boundingRect().x() << "," << spy.painted.boundingRect().y() << " "
        << spy.painted.boundingRect().width() << "x" << spy.painted.boundingRect().height();
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, {110, 104});
}

// An id is kept when it is free. The first stroke keeps 7, the second asks for 7 again and gets 8,
// and the third has id 0, which stands for no id, and gets 9.
TEST_F(InkPictureTest, AddedStrokesKeepFreeIdsAndGetNewOnesForTakenIds) {
    Stroke a = test::lineStroke(0, 0, 100, 100), b = a, c = a;
    a.id = 7;
    b.id = 7;
    c.id = 0;
    canvas.addStrokes({a, b, c});
    EXPECT_EQ(canvas.strokes(), (std::vector<std::uint32_t>{7, 8, 9}));
}

TEST_F(InkPictureTest, StrokeInProgressIsKeptWhenTheCanvasIsDisabled) {
    sendTablet(&canvas, QEvent::TabletPress, {10, 10}, 0.5);
    sendTablet(&canvas, QEvent::TabletMove, {20, 10}, 0.5);
    // Disabling has the same effect as hiding: the two packets collected so far become a stroke
    // without a release.
    canvas.setEnabled(false);
    ASSERT_EQ(canvas.ink().strokes().size(), 1u);
    // A disabled canvas collects nothing.
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, {10, 50});
    QTest::mouseMove(&canvas, {60, 50});
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, {60, 50});
    // Still the one pen stroke: the press, move and release above left nothing behind.
    EXPECT_EQ(canvas.ink().strokes().size(), 1u);
}

TEST_F(InkPictureTest, SaveThenLoadGivesTheSameStrokes) {
    // The two strokes differ in what has to be stored: one black without pressure, one red with
    // pressure.
    mouseStroke({{10, 10}, {50, 10}, {80, 40}});
    canvas.setDefaultColor(Qt::red);
    sendTablet(&canvas, QEvent::TabletPress, {10, 60}, 0.2);
    sendTablet(&canvas, QEvent::TabletMove, {50, 70}, 0.9);
    sendTablet(&canvas, QEvent::TabletRelease, {50, 70}, 0.0);
    const std::vector<std::uint8_t> bytes = canvas.save();
    ASSERT_FALSE(bytes.empty());

    // This canvas is never shown, so loading and saving must work without a window.
    InkPicture other;
    QSignalSpy changed(&other, &InkPicture::inkChanged);
    ASSERT_TRUE(other.load(bytes).isOk());
    // One signal for the whole load, whatever the number of strokes.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(other.ink().strokes(), canvas.ink().strokes());
    // Saving the loaded ink gives the same bytes, so a load followed by a save loses nothing and
    // the encoding of equal ink is repeatable.
    EXPECT_EQ(other.save(), bytes);

    // A stream that cannot be read leaves the ink as it was.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
    // The stream lacks just its last byte, so the fault shows only at the very end. The two
    // strokes loaded before must still be there, not cleared or half replaced.
    EXPECT_FALSE(other.load(cut).isOk());
    EXPECT_EQ(other.ink().strokes().size(), 2u);
}

TEST_F(InkPictureTest, ShownInkEqualsTheSameInkLoaded) {
    // The incremental painting while drawing leaves the pixels that a full paint of the ink gives.
    mouseStroke({{10, 10}, {60, 80}, {120, 30}, {200, 200}, {220, 20}});
    sendTablet(&canvas, QEvent::TabletPress, {30, 250}, 0.1);
    // The pressure climbs from 0.1 to 0.9 and falls back to 0 every ten reports, so the width
    // changes from segment to segment. The last report, at i = 39, is at (342, 133), which is
    // where the pen is released.
    for (int i = 1; i < 40; ++i)
        sendTablet(&canvas, QEvent::TabletMove, {30.0 + i * 8, 250.0 - i * 3}, (i % 10) / 10.0);
    sendTablet(&canvas, QEvent::TabletRelease, {342, 133}, 0.0);
    InkPicture other;
    // The grabs must have the same size, because maxChannelDifference returns -1 for different
    // ones and the comparison with 0 would fail.
    other.resize(canvas.size());
    other.addStrokes(canvas.ink().strokes());
    // Equality includes the ids: they are free in the new canvas, so addStrokes keeps them.
    EXPECT_EQ(other.ink().strokes(), canvas.ink().strokes());
    EXPECT_EQ(test::maxChannelDifference(test::grabImage(&canvas), test::grabImage(&other)), 0);
}

TEST_F(InkPictureTest, ClipboardWithABitmapOnlyChangesNothing) {
    mouseStroke({{10, 10}, {50, 10}});
    QImage bitmap(40, 30, QImage::Format_RGB32);
    bitmap.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(bitmap);
    QSignalSpy changed(&canvas, &InkPicture::inkChanged);
    const Ink before = canvas.ink();
    // The returned list holds the ids of the pasted strokes, so an empty list says that there was
    // nothing to paste. The ink and the signal count below confirm that it was left alone.
    EXPECT_TRUE(canvas.clipboardPaste(0, 0).empty());
    EXPECT_EQ(canvas.ink(), before);
    EXPECT_EQ(changed.count(), 0);

    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(canvas.clipboardPaste(0, 0).empty());
    EXPECT_EQ(canvas.ink(), before);
}

TEST_F(InkPictureTest, ClipboardWithOurInkAddsItsStrokes) {
    mouseStroke({{10, 10}, {50, 10}});
    InkPicture source;
    source.addStrokes({test::lineStroke(100, 200, 900, 200, 5), test::lineStroke(100, 400, 900, 400, 3)});
    auto* mime = new QMimeData;
    const std::vector<std::uint8_t> bytes = source.save();
    mime->setData(isfClipboardMimeType(),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    // The clipboard takes ownership of the mime data, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);

    const std::vector<std::uint32_t> ids = canvas.clipboardPaste(0, 0);
    // The canvas already has a stroke with id 1, so the pasted strokes come in as 2 and 3.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3}));
    ASSERT_EQ(canvas.ink().strokes().size(), 3u);
    EXPECT_EQ(canvas.ink().strokes()[1].x, source.ink().strokes()[0].x);
    EXPECT_EQ(canvas.ink().strokes()[2].y, source.ink().strokes()[1].y);

    // The offset is in ink units and is added to every position: x 100 + 1000 = 1100 and y 200 -
    // 50 = 150. Index 3 is the first stroke of this second paste, after one drawn and two pasted
    // strokes.
    const std::vector<std::uint32_t> moved = canvas.clipboardPaste(1000, -50);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(canvas.ink().strokes()[3].x.front(), 1100);
    EXPECT_EQ(canvas.ink().strokes()[3].y.front(), 150);

    // Bytes under our type that are no ink stream: nothing added, no failure.
    auto* junk = new QMimeData;
    junk->setData(isfClipboardMimeType(), QByteArray("\x07\x01\x02", 3));
    QGuiApplication::clipboard()->setMimeData(junk);
    EXPECT_TRUE(canvas.clipboardPaste(0, 0).empty());
    // One drawn stroke and two pastes of two strokes make five; the unreadable data adds none.
    EXPECT_EQ(canvas.ink().strokes().size(), 5u);
    // The clipboard is shared by the whole process, so the data is removed before another test can
    // find it.
    QGuiApplication::clipboard()->clear();
}

TEST_F(InkPictureTest, PictureIsDrawnUnscaledFromTheTopLeftOnALargeCanvas) {
    QImage picture(120, 80, QImage::Format_RGB32);
    // Red changes with x and green with y, and neither wraps (at most 238 and 237), so each pixel
    // has its own colour and a shifted or scaled picture cannot match by chance.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 2, y * 3, (x + y) % 256));
    picture.setDotsPerMeterX(11811);  // 300 DPI stated: still one pixel per pixel
    picture.setDotsPerMeterY(11811);
    canvas.resize(1600, 1200);
    canvas.setPicture(picture);
    canvas.setBackColor(QColor(10, 200, 30));
    EXPECT_TRUE(canvas.hasPicture());
    EXPECT_EQ(canvas.picture(), picture);
    const QImage shown = test::grabImage(&canvas);
    ASSERT_EQ(shown.size(), QSize(1600, 1200));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    // These two pixels are the first outside the picture, to the right of it and below it, and the
    // third is the canvas's far corner. All must show the back colour.
    EXPECT_EQ(shown.pixelColor(120, 0), QColor(10, 200, 30));
    EXPECT_EQ(shown.pixelColor(0, 80), QColor(10, 200, 30));
    EXPECT_EQ(shown.pixelColor(1599, 1199), QColor(10, 200, 30));

    // Ink goes over the picture; removing the picture leaves the colour under the ink.
    mouseStroke({{5, 40}, {100, 40}});
    EXPECT_EQ(test::countPixelsUnlike(test::grabImage(&canvas), Qt::black, QRect(50, 40, 1, 1)), 0);
    // A null image is the way to remove the picture.
    canvas.setPicture(QImage());
    EXPECT_FALSE(canvas.hasPicture());
    const QImage bare = test::grabImage(&canvas);
    EXPECT_EQ(bare.pixelColor(50, 10), QColor(10, 200, 30));
    // The stroke drawn while the picture was there is still shown after its removal.
    EXPECT_EQ(test::countPixelsUnlike(bare, Qt::black, QRect(50, 40, 1, 1)), 0);
}

TEST_F(InkPictureTest, PictureLargerThanTheCanvasIsCutNotScaled) {
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    // The red pixel is the last one the 400 x 300 canvas can show. Scaled down to fit, it would
    // land near (199, 149) instead.
    picture.setPixelColor(399, 299, Qt::red);
    canvas.setPicture(picture);
    const QImage shown = test::grabImage(&canvas);
    ASSERT_EQ(shown.size(), QSize(400, 300));
    EXPECT_EQ(shown.pixelColor(399, 299), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::yellow));
}

TEST_F(InkPictureTest, BackColorAndRefresh) {
    EXPECT_EQ(canvas.backColor(), QColor(Qt::white));
    canvas.setBackColor(Qt::darkCyan);
    canvas.refresh();
    EXPECT_EQ(test::grabImage(&canvas).pixelColor(200, 150), QColor(Qt::darkCyan));
}

// One key press with what the events must report for it. In shift, Shift counts 1, Control 2 and
// Alt 4, added together, so Alt with Shift gives 5.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::int16_t code;
    int shift;
};

TEST_F(InkPictureTest, KeyEventsCarryThePlatformsCodeAndShiftState) {
    // The code names the key, not the character typed: the exclamation mark with Shift gives 49,
    // which is the digit 1 in the run from 48 to 57. The keypad's 5 gives 101, not the 53 of the
    // digit row.
    const KeyCase cases[] = {
        {Qt::Key_Space, Qt::NoModifier, 32, 0},
        {Qt::Key_Space, Qt::ShiftModifier, 32, 1},
        {Qt::Key_Space, Qt::ControlModifier, 32, 2},
        {Qt::Key_Space, Qt::AltModifier | Qt::ShiftModifier, 32, 5},
        {Qt::Key_A, Qt::NoModifier, 65, 0},
        {Qt::Key_Z, Qt::ShiftModifier, 90, 1},
        {Qt::Key_0, Qt::NoModifier, 48, 0},
        {Qt::Key_9, Qt::NoModifier, 57, 0},
        {Qt::Key_Exclam, Qt::ShiftModifier, 49, 1},
        {Qt::Key_5, Qt::KeypadModifier, 101, 0},
        {Qt::Key_Return, Qt::NoModifier, 13, 0},
        {Qt::Key_Escape, Qt::NoModifier, 27, 0},
        {Qt::Key_Left, Qt::NoModifier, 37, 0},
        {Qt::Key_Down, Qt::NoModifier, 40, 0},
        {Qt::Key_F1, Qt::NoModifier, 112, 0},
        {Qt::Key_F12, Qt::NoModifier, 123, 0},
        {Qt::Key_Comma, Qt::NoModifier, 188, 0},
    };
    struct Seen {
        std::int16_t code;
        int shift;
        bool repeat;
        bool down;
    };
    std::vector<Seen> seen;
    // The code arrives by reference, but these handlers only record it and leave it unchanged.
    QObject::connect(&canvas, &InkPicture::keyDown, &canvas,
            [&](std::int16_t& code, int shift, bool repeat) { seen.push_back({code, shift, repeat, true}); });
    QObject::connect(&canvas, &InkPicture::keyUp, &canvas,
            [&](std::int16_t& code, int shift, bool repeat) { seen.push_back({code, shift, repeat, false}); });
    for (const KeyCase& c : cases) {
        seen.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
        // Sent straight to the canvas, so the result does not depend on which widget has the
        // keyboard focus.
        QApplication::sendEvent(&canvas, &press);
        QApplication::sendEvent(&canvas, &release);
        // Fatal, because the lines below index both entries. It also shows that one press and one
        // release raise exactly one event each.
        ASSERT_EQ(seen.size(), 2u) << "key " << c.key;
        EXPECT_TRUE(seen[0].down);
        EXPECT_FALSE(seen[1].down);
        for (const Seen& s : seen) {
            EXPECT_EQ(s.code, c.code) << "key " << std::hex << c.key;
            EXPECT_EQ(s.shift, c.shift) << "key " << std::hex << c.key;
            EXPECT_FALSE(s.repeat);
        }
    }
    seen.clear();
    // The last argument marks the event as an auto-repeat, which has to reach the handler as
    // repeat.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(&canvas, &repeated);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].repeat);
}

TEST_F(InkPictureTest, TakesTheFocusByClickAndByTab) {
    canvas.hide();
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    edit->setObjectName(QStringLiteral("edit"));
    auto* picture = new InkPicture(&window);
    picture->setObjectName(QStringLiteral("picture"));
    // Makes sure the layout leaves the picture enough room for the click at (20, 20).
    picture->setMinimumSize(200, 150);
    layout->addWidget(edit);
    layout->addWidget(picture);
    window.show();
    window.activateWindow();
    // hasFocus() is reliable only in the active window, so the test stops here if the window
    // system does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    // The edit was created before the picture, so the picture comes next in the tab order.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(picture->hasFocus());
    // The focus goes back to the edit first; otherwise the click would prove nothing, as the
    // picture already has it.
    edit->setFocus();
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, {20, 20});
    EXPECT_TRUE(picture->hasFocus());
}

}  // namespace
}  // namespace tavrin::ink
