// The tool column's own controls, without a trial window.

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "experiment/trialtools.h"
#include "forms/twips.h"

namespace tavrin::experiment {
namespace {

// Checks the tool column's controls as separate widgets, with a parent window only where clicks or
// focus call for one. Paint positions go in as twips, 15 to a pixel here, and come back through
// colourAt, as rendered pixels or as signal arguments. The controls report input by signal, and
// the code that uses them sets their state, so a toolbar click leaves the button values alone.
// Tests that render or click show the widget first, and the focus test also waits for an active
// window. kFace is the background colour that unpainted spots are compared with.
const QColor kFace = QColor::fromRgb(kButtonFaceRgb);

TEST(PaletteBoxTest, BackgroundIsButtonFaceUntilPainted) {
    PaletteBox box;
    box.resize(44, 100);
    // Pins the constant to a literal colour, so that the comparisons with kFace below rest on a
    // known value.
    EXPECT_EQ(kFace, QColor(240, 240, 240));
    EXPECT_EQ(box.colourAt(0, 0), kFace);
    // 43 * 15 = 645 and 99 * 15 = 1485 twips: the last column and the last row of a 44 x 100 box.
    EXPECT_EQ(box.colourAt(43 * 15, 99 * 15), kFace);
}

TEST(PaletteBoxTest, BoxIncludesBothCornersAndOverdrawsSharedEdges) {
    PaletteBox box;
    box.resize(44, 100);
    // 330 x 380 twips: pixels 0..22 x 0..25 (25.33 rounds to 25), corners included.
    box.fillBox(0, 0, 330, 380, Qt::red);
    EXPECT_EQ(box.colourAt(330, 380), QColor(Qt::red));
    // 345 / 15 = 23, the first column to the right of the box; 390 / 15 = 26 on the next line is
    // the first row below it.
    EXPECT_EQ(box.colourAt(345, 380), kFace);
    EXPECT_EQ(box.colourAt(330, 390), kFace);
    // The next box shares column 22 and takes it over.
    box.fillBox(330, 0, 660, 380, Qt::blue);
    EXPECT_EQ(box.colourAt(330, 0), QColor(Qt::blue));
    // 315 / 15 = 21, one column left of the shared one, keeps the red: the second box takes over
    // the common edge and nothing more.
    EXPECT_EQ(box.colourAt(315, 0), QColor(Qt::red));
    // Corners given the other way round fill the same box.
    box.fillBox(330, 760, 0, 380, Qt::green);
    // Row 25 was the lower edge of the red box and is now the upper edge of the green one, so it
    // changes hands.
    EXPECT_EQ(box.colourAt(0, 380), QColor(Qt::green));
    // 760 / 15 = 50.67 rounds to row 51, and 330 is column 22: the far corner belongs to the box
    // whichever corner was named first.
    EXPECT_EQ(box.colourAt(330, 760), QColor(Qt::green));
    EXPECT_EQ(box.colourAt(345, 760), kFace);
}

TEST(PaletteBoxTest, ReadingUsesTheSameRoundingAsPainting) {
    PaletteBox box;
    box.resize(44, 100);
    box.fillBox(0, 0, 660, 380, Qt::red);  // rows 0..25
    // 382 twips is pixel 25.47, rounded to 25: inside; 383 is 25.53, pixel 26: outside.
    EXPECT_EQ(box.colourAt(382, 382), QColor(Qt::red));
    // As an x position 383 is column 26, well inside the 44 columns, so the row alone decides this
    // result.
    EXPECT_EQ(box.colourAt(383, 383), kFace);
}

TEST(PaletteBoxTest, OutsideTheImageIsNoColour) {
    PaletteBox box;
    box.resize(44, 100);
    // Pixel -1, then row 100 and column 44, which lie one past the end because counting starts at
    // 0. An invalid colour keeps "outside" apart from the button face, which means "inside but
    // unpainted".
    EXPECT_FALSE(box.colourAt(-15, 0).isValid());
    EXPECT_FALSE(box.colourAt(0, 100 * 15).isValid());
    EXPECT_FALSE(box.colourAt(44 * 15, 0).isValid());
}

TEST(PaletteBoxTest, PaintingSurvivesShrinkingAndGrowingTheBox) {
    PaletteBox box;
    box.resize(44, 300);
    box.fillBox(0, 3000, 660, 3900, Qt::magenta);  // pixels 200..260
    // Rows 200 to 260 now lie outside the box. What was painted there has to be kept, or growing
    // the box again would show bare background.
    box.resize(44, 100);
    box.resize(60, 400);
    EXPECT_EQ(box.colourAt(0, 3000), QColor(Qt::magenta));
    // The fill reached 660 twips, pixel 44, one past the last column of a box 44 wide. That column
    // was cut off when painting, so the wider box shows background there.
    EXPECT_EQ(box.colourAt(44 * 15, 3000), kFace);
    EXPECT_EQ(box.colourAt(0, 399 * 15), kFace);
}

TEST(PaletteBoxTest, ShowsWhatIsPainted) {
    PaletteBox box;
    box.resize(44, 100);
    box.fillBox(0, 0, 330, 380, Qt::blue);
    box.show();
    // grab renders the widget through its own painting, so this checks what a user sees and not
    // what colourAt remembers.
    const QImage shown = box.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shown.pixel(22, 25)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shown.pixel(23, 26)), kFace);
}

TEST(PaletteBoxTest, AnyMouseButtonReportsThePixelInTwips) {
    PaletteBox box;
    box.resize(44, 100);
    box.show();
    QSignalSpy spy(&box, &PaletteBox::mouseDown);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        spy.clear();
        QTest::mousePress(&box, button, {}, QPoint(7, 31));
        QTest::mouseRelease(&box, button, {}, QPoint(7, 31));
        // The count is taken after the release, so exactly one signal means that the press reports
        // and the release adds nothing.
        ASSERT_EQ(spy.count(), 1) << button;
        EXPECT_DOUBLE_EQ(spy.at(0).at(0).toDouble(), 7 * 15.0);
        EXPECT_DOUBLE_EQ(spy.at(0).at(1).toDouble(), 31 * 15.0);
    }
}

TEST(ToolbarTest, TwoStackedButtonsWithTheirNamesAndPictures) {
    Toolbar bar;
    auto* draw = bar.findChild<QToolButton*>(QStringLiteral("Toolbar1.Draw"));
    auto* erase = bar.findChild<QToolButton*>(QStringLiteral("Toolbar1.Erase"));
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(erase, nullptr);
    EXPECT_EQ(bar.button(Toolbar::kDraw), draw);
    EXPECT_EQ(bar.button(Toolbar::kErase), erase);
    // Button indices are 1 and 2. The values on either side give null instead of a neighbouring
    // button.
    EXPECT_EQ(bar.button(0), nullptr);
    EXPECT_EQ(bar.button(3), nullptr);
    EXPECT_EQ(draw->toolTip(), QStringLiteral("Draw"));
    EXPECT_EQ(erase->toolTip(), QStringLiteral("Erase"));
    EXPECT_FALSE(draw->icon().isNull());
    EXPECT_FALSE(erase->icon().isNull());
    // 609 x 582 hundredths of a millimetre: 345 x 330 twips.
    EXPECT_EQ(draw->geometry(), QRect(0, 0, 23, 22));
    EXPECT_EQ(erase->geometry(), QRect(0, 22, 23, 22));
}

TEST(ToolbarTest, NeitherToolbarNorButtonsTakeTheFocus) {
    Toolbar bar;
    // With NoFocus neither a click nor the Tab key moves the focus here, so choosing a tool leaves
    // it where it was.
    EXPECT_EQ(bar.focusPolicy(), Qt::NoFocus);
    for (int i : {1, 2})
        EXPECT_EQ(bar.button(i)->focusPolicy(), Qt::NoFocus) << i;
}

TEST(ToolbarTest, ButtonValuesAreSetOnlyByTheWindow) {
    Toolbar bar;
    bar.resize(41, 48);
    bar.show();
    EXPECT_EQ(bar.buttonValue(1), 0);
    EXPECT_EQ(bar.buttonValue(2), 0);

    QSignalSpy spy(&bar, &Toolbar::buttonClicked);
    QTest::mouseClick(bar.button(2), Qt::LeftButton);
    QTest::mouseClick(bar.button(1), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
    // A click alone presses nothing.
    EXPECT_EQ(bar.buttonValue(1), 0);
    EXPECT_EQ(bar.buttonValue(2), 0);

    bar.setButtonValue(2, 1);
    EXPECT_EQ(bar.buttonValue(2), 1);
    EXPECT_TRUE(bar.button(2)->isChecked());
    // An ordinary checkable button would toggle and come up at this click. The value must stay 1
    // until setButtonValue changes it.
    QTest::mouseClick(bar.button(2), Qt::LeftButton);
    EXPECT_EQ(bar.buttonValue(2), 1);
    bar.setButtonValue(2, 0);
    EXPECT_EQ(bar.buttonValue(2), 0);

    // An index without a button is ignored when written and reads as 0.
    bar.setButtonValue(3, 1);
    EXPECT_EQ(bar.buttonValue(3), 0);
}

TEST(ColourIndicatorTest, BlackCircleAtStartThenTheColourSet) {
    ColourIndicator shape;
    shape.resize(29, 39);
    shape.show();
    EXPECT_EQ(shape.fillColor(), QColor(Qt::black));
    EXPECT_EQ(shape.focusPolicy(), Qt::NoFocus);

    shape.setFillColor(QColor(0, 128, 128));
    EXPECT_EQ(shape.fillColor(), QColor(0, 128, 128));
    const QImage shown = shape.grab().toImage();
    // The middle of a 29 x 39 control.
    EXPECT_EQ(QColor(shown.pixel(14, 19)), QColor(0, 128, 128));
    // A circle as wide as the control, centred in its height: the corners stay unpainted.
    EXPECT_NE(QColor(shown.pixel(0, 0)), QColor(0, 128, 128));
    // The circle is 29 high in a height of 39, which leaves (39 - 29) / 2 = 5 rows free above it;
    // row 2 is one of them.
    EXPECT_NE(QColor(shown.pixel(14, 2)), QColor(0, 128, 128));
}

TEST(ClickAreaTest, ReportsLeftClicksInsideOnly) {
    QWidget parent;
    parent.resize(100, 100);
    auto* area = new ClickArea(&parent);
    area->setGeometry(10, 10, 34, 49);
    parent.show();
    EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
    QSignalSpy spy(area, &ClickArea::clicked);

    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseClick(area, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 1);
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(5, 5));
    // The area is 34 wide, so x = 60 is outside it: a press inside that is let go outside does not
    // count as a click.
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_EQ(spy.count(), 1);
}

TEST(MouseUpWatcherTest, AnyButtonReleasedAfterTheButtonHandledIt) {
    QWidget window;
    window.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("Next"), &window);
    button->setGeometry(0, 0, 41, 49);
    auto* other = new QPushButton(QStringLiteral("Other"), &window);
    other->setGeometry(100, 0, 41, 49);
    window.show();
    window.activateWindow();
    // QApplication::focusWidget gives null while no window of the program is active, so the focus
    // checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* watcher = new MouseUpWatcher(button);
    std::vector<std::string> events;
    // Taking the focus away on mouse-up must not cancel the click.
    QObject::connect(watcher, &MouseUpWatcher::mouseUp, [&] {
        events.push_back("up");
        other->setFocus();
    });
    QObject::connect(button, &QPushButton::clicked, [&] { events.push_back("click"); });

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), other);
    // A push button is not clicked by the right mouse button, but the watcher still has to report
    // the release.
    QTest::mouseClick(button, Qt::RightButton);
    // The left click gives "click" and then "up"; the right one gives "up" alone.
    EXPECT_EQ(events, (std::vector<std::string>{"click", "up", "up"}));

    // The space bar clicks without a mouse-up.
    events.clear();
    // The mouse-up handler has moved the focus to the other button, so it is brought back before
    // the key is sent.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(events, (std::vector<std::string>{"click"}));
    // The handler that moves the focus hangs on mouse-up, so a click by key leaves the focus on
    // the button.
    EXPECT_EQ(QApplication::focusWidget(), button);
}

}  // namespace
}  // namespace tavrin::experiment
