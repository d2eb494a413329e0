// The trial window's tool column and layout on the real window: positions after resizes, palette
// picks, the colour dialog, "Draw" and "Erase", and where the keyboard focus goes.

#include <gtest/gtest.h>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "experiment/form1.h"
#include "experiment/trialtools.h"
#include "forms/clock.h"
#include "forms/endprogram.h"
#include "forms/messagebox.h"
#include "forms/twips.h"
#include "ink/inkpicture.h"
#include "tests/support/testsupport.h"

namespace tavrin::experiment {
namespace {

// Drives a real Form1, set up by the fixture with a clock stepped by hand and with hooks that
// record program ends and messages. Expected positions are worked out in twips and turned into
// pixels by px just before they are compared. Input goes through clickAt, QTest or the colour
// dialog, and the tests then read the colour, the tool state, the canvas modes and the focus back
// from the form. The window must be active before focus is checked, so the fixture waits for that.
// TearDown accepts no leftover end or message, so a test that ends the run on purpose has to set
// the count back.
int px(double twips) {
    return forms::twipsToPixels(twips);
}

// A press and release of button at p. QTest takes the point 0, 0 for "the centre", so that one
// is sent straight to the widget.
void clickAt(QWidget* widget, Qt::MouseButton button, QPoint p) {
    // isNull holds only when both coordinates are 0, so a point such as 0, 25 still takes the
    // QTest path.
    if (!p.isNull()) {
        QTest::mousePress(widget, button, {}, p);
        QTest::mouseRelease(widget, button, {}, p);
        return;
    }
    // A mouse event carries its position both in the widget and on the screen, so the global one
    // is worked out here.
    const QPointF global = widget->mapToGlobal(QPointF(p));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The buttons argument is the state after the event: the press lists the button as held, the
    // release lists none.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Gives each test its own active trial window. The members are open to the tests, which change
// m_ends and replace m_form where they need to.
class TrialWindowTools : public ::testing::Test {
protected:
    void SetUp() override {
        // The ended flag is shared by the whole program, so it is cleared before the window is
        // built and once more after the test.
        forms::resetProgramEnded();
        forms::setEndHook([this] { ++m_ends; });
        forms::setMessageHook([this](const QString& text) { m_messages.push_back(text); });
        // The hooks are already in place here, so an end or a message during construction is
        // recorded as well.
        m_form = std::make_unique<Form1>(Form1Services{&m_clock, nullptr});
        m_form->showNormal();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }

    void TearDown() override {
        // The window goes first, while the hooks still record. They capture this fixture, so they
        // must be taken out before it is destroyed. The checks at the end therefore also cover
        // whatever closing the window reported.
        m_form.reset();
        forms::setMessageHook({});
        forms::setEndHook({});
        forms::resetProgramEnded();
        EXPECT_EQ(m_ends, 0);
        EXPECT_TRUE(m_messages.empty());
    }

    Form1& form() { return *m_form; }

    QToolButton* toolButton(const char* name) {
        return form().findChild<QToolButton*>(QString::fromLatin1(name));
    }

    // Clicks Image1 and runs answer on the colour dialog once it is up.
    void clickIndicatorAndAnswer(const std::function<void(QColorDialog&)>& answer) {
        bool answered = false;
        // The click further down does not return until the dialog is closed, so the answer has to
        // be queued beforehand. The zero timer fires inside the dialog's own event loop. The
        // captured references stay good because this function is still waiting in the click at
        // that time.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no modal colour dialog";
                return;
            }
            answered = true;
            answer(*dialog);
        });
        QTest::mouseClick(form().Image1, Qt::LeftButton);
        // Stays false if the click opened no dialog, or if some other widget was the modal one.
        EXPECT_TRUE(answered);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    // A picked colour is held in three places, and they must agree: the indicator's fill, cd on
    // the form, and the canvas's default ink colour. A pick that updated just one of them fails
    // here.
    void expectColourState(const QColor& colour) {
        EXPECT_EQ(form().Shape1->fillColor(), colour);
        EXPECT_EQ(form().cd, colour);
        EXPECT_EQ(form().Picture1->defaultColor(), colour);
    }

    // The form gets the address of this clock. Members are destroyed in reverse order, so the
    // clock has to be declared before m_form to outlive it.
    forms::ManualClock m_clock;
    std::unique_ptr<Form1> m_form;
    int m_ends = 0;
    std::vector<QString> m_messages;
};

TEST_F(TrialWindowTools, ControlsCarryTheirNamesAndDesignedPlacesInTheColumn) {
    ASSERT_NE(form().Toolbar1, nullptr);
    EXPECT_EQ(form().Toolbar1->objectName(), QStringLiteral("Toolbar1"));
    EXPECT_EQ(form().Frame1->objectName(), QStringLiteral("Frame1"));
    EXPECT_EQ(form().Picture2->objectName(), QStringLiteral("Picture2"));
    EXPECT_EQ(form().Image1->objectName(), QStringLiteral("Image1"));
    EXPECT_EQ(form().Shape1->objectName(), QStringLiteral("Shape1"));
    ASSERT_NE(toolButton("Toolbar1.Draw"), nullptr);
    ASSERT_NE(toolButton("Toolbar1.Erase"), nullptr);

    EXPECT_EQ(form().Frame1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form().Frame1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form().Picture2->parentWidget(), form().Frame1);
    EXPECT_EQ(form().Image1->parentWidget(), form().Frame1);
    EXPECT_EQ(form().Shape1->parentWidget(), form().Frame1);
    // Inside the frame, in twips: palette 0, 960 (its height follows the frame's); click area
    // 60, 30, 510 x 735; indicator 75, 0, 435 x 585.
    EXPECT_EQ(form().Picture2->geometry(), QRect(0, px(960), px(660), form().Frame1->height()));
    // In pixels the click area starts at 4, 2 and is 34 x 49, while the indicator starts at 5, 0
    // and is 29 x 39. The area therefore covers the whole indicator but for its top two rows.
    EXPECT_EQ(form().Image1->geometry(), QRect(px(60), px(30), px(510), px(735)));
    EXPECT_EQ(form().Shape1->geometry(), QRect(px(75), 0, px(435), px(585)));
    EXPECT_EQ(form().Shape1->fillColor(), QColor(Qt::black));

    // "Draw" above "Erase" at the toolbar's top, each 345 x 330 twips.
    EXPECT_EQ(toolButton("Toolbar1.Draw")->geometry(), QRect(0, 0, px(345), px(330)));
    EXPECT_EQ(toolButton("Toolbar1.Erase")->geometry(), QRect(0, px(330), px(345), px(330)));
}

TEST_F(TrialWindowTools, CanvasHoldsTheFocusWhenFirstShown) {
    EXPECT_EQ(QApplication::focusWidget(), form().Picture1);
}

TEST_F(TrialWindowTools, LayoutFollowsEveryResize) {
    struct Case {
        int width, height;  // client size in pixels
    };
    // 694 x 480 comes twice, the second time after much larger and much narrower sizes. The layout
    // must follow from the present size alone, so a leftover from an earlier resize would show up
    // there.
    for (const Case c : {Case{1000, 700}, Case{694, 480}, Case{1600, 1200}, Case{400, 900},
                         Case{120, 300}, Case{694, 480}}) {
        form().resize(c.width, c.height);
        // The window system may apply a new size later than the call, so the check is repeated
        // until the size has arrived.
        QTRY_COMPARE(form().size(), QSize(c.width, c.height));
        // The layout counts with the outer size, window frame included, while resize sets the
        // client size. That is why W and H are read from frameGeometry and not taken from the
        // case.
        const double W = forms::pixelsToTwips(form().frameGeometry().width());
        const double H = forms::pixelsToTwips(form().frameGeometry().height());
        // The column takes the rightmost 800 twips. An outer width of 1000 pixels is 15000 twips;
        // 14200 are left, which is 946.67 and rounds to pixel 947.
        const int left = px(W - 800);
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);

        EXPECT_EQ(form().Picture1->geometry(), QRect(0, 0, left, px(H)));
        // The toolbar is as tall as the window but starts 240 twips down, so its lower end runs
        // past the bottom edge.
        EXPECT_EQ(form().Toolbar1->geometry(), QRect(left, px(240), px(615), px(H)));
        EXPECT_EQ(form().Frame1->geometry(), QRect(left, px(1320), px(705), px(4035)));
        // The palette is 269 pixels high, like the frame, but starts 64 down inside it. The frame
        // cuts off its lowest 64 rows, which leaves 205 in view.
        EXPECT_EQ(form().Picture2->geometry(), QRect(0, px(960), px(660), px(4035)));
        // The two buttons keep a fixed distance from the top, 448 and 528 pixels, even in a window
        // 300 high, where both lie below the edge.
        EXPECT_EQ(form().Command1->pos(), QPoint(left, px(6720)));
        EXPECT_EQ(form().Command2->pos(), QPoint(left, px(7920)));
        EXPECT_EQ(form().Command1->size(), QSize(px(615), px(735)));
        EXPECT_EQ(form().Command2->size(), QSize(px(615), px(735)));
    }
}

TEST_F(TrialWindowTools, MaximizingAndRestoringLayOutAgain) {
    // Sets a known size first, so that the restore below has something definite to come back to.
    form().resize(600, 400);
    QTRY_COMPARE(form().size(), QSize(600, 400));
    form().showMaximized();
    QTRY_VERIFY(form().isMaximized());
    // Both sides are worked out again at each try, so a frame size that arrives late is picked up
    // too.
    QTRY_COMPARE(form().Picture1->width(),
                 px(forms::pixelsToTwips(form().frameGeometry().width()) - 800));
    EXPECT_EQ(form().Command1->y(), px(6720));
    form().showNormal();
    QTRY_COMPARE(form().size(), QSize(600, 400));
    const QRect frame = form().frameGeometry();
    EXPECT_EQ(form().Picture1->width(), px(forms::pixelsToTwips(frame.width()) - 800));
    EXPECT_EQ(form().Toolbar1->height(), px(forms::pixelsToTwips(frame.height())));
    EXPECT_EQ(form().Frame1->y(), px(1320));
}

// A window narrower than the 800-twip column would give the canvas a negative width: the window
// cannot be made that narrow.
TEST_F(TrialWindowTools, NoWidthComesOutNegative) {
    // minimumWidth is a client width. The outer width is at least as large, so 800 twips here also
    // keeps W - 800 from going below zero.
    EXPECT_GE(forms::pixelsToTwips(form().minimumWidth()), 800);
    form().resize(10, 300);
    // Waits for the height, because the width asked for, 10 pixels or 150 twips, is refused and
    // would not arrive.
    QTRY_COMPARE(form().height(), 300);
    EXPECT_GE(forms::pixelsToTwips(form().frameGeometry().width()), 800);
    EXPECT_EQ(form().width(), form().minimumWidth());
    EXPECT_GE(form().Picture1->width(), 0);
    EXPECT_GE(form().Toolbar1->x(), 0);
    // The column starts exactly where the canvas ends, at the smallest width too, with no gap and
    // no overlap.
    EXPECT_EQ(form().Toolbar1->x(), form().Picture1->width());
    EXPECT_EQ(form().Command1->x(), form().Toolbar1->x());
}

TEST_F(TrialWindowTools, ColumnStaysVisibleAndUsableOverTheStretchedToolbar) {
    // High enough for the whole column: the lower button ends at pixel 528 + 49 = 577.
    form().resize(900, 700);
    QTRY_COMPARE(form().size(), QSize(900, 700));
    // Asks the form which child lies on top at the centre of w. The stretched toolbar shares its
    // area with the frame and both buttons, so the stacking order decides who gets a click there.
    const auto topAt = [&](QWidget* w) {
        return form().childAt(w->mapTo(&form(), w->rect().center()));
    };
    EXPECT_EQ(topAt(form().Command1), form().Command1);
    EXPECT_EQ(topAt(form().Command2), form().Command2);
    EXPECT_EQ(topAt(form().Picture2), form().Picture2);
    // The click area has to lie over the indicator, otherwise a click on the circle would not
    // reach Image1 and the colour dialog would not open.
    EXPECT_EQ(topAt(form().Shape1), form().Image1);
    EXPECT_EQ(topAt(toolButton("Toolbar1.Draw")), toolButton("Toolbar1.Draw"));
    EXPECT_EQ(topAt(toolButton("Toolbar1.Erase")), toolButton("Toolbar1.Erase"));
}

// The palette as painted: two columns of 330 twips, eight rows of 380; where two swatches share an
// edge the later one holds it, and the last row and column hold their far edges too.
struct Swatch {
    // Counts from left to right and then down: the even numbers are in the left column, the odd
    // ones in the right.
    int number;
    QColor colour;
};
const std::vector<Swatch> kSwatches{
    {0, QColor(0, 0, 0)},        {1, QColor(0, 0, 128)},     {2, QColor(0, 128, 0)},
    {3, QColor(0, 128, 128)},    {4, QColor(128, 0, 0)},     {5, QColor(128, 0, 128)},
    {6, QColor(128, 128, 0)},    {7, QColor(192, 192, 192)}, {8, QColor(128, 128, 128)},
    {9, QColor(0, 0, 255)},      {10, QColor(0, 255, 0)},    {11, QColor(0, 255, 255)},
    {12, QColor(255, 0, 0)},     {13, QColor(255, 0, 255)},  {14, QColor(255, 255, 0)},
    {15, QColor(255, 255, 255)},
};

TEST_F(TrialWindowTools, EveryPixelOfASwatchPicksItsColourWithAnyButton) {
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    // Runs on from swatch to swatch. With five points for each swatch and three buttons in turn,
    // each swatch is picked with all three buttons.
    int pick = 0;
    for (const Swatch& s : kSwatches) {
        // For example swatch 13 is in column 1, row 6.
        const int column = s.number % 2;
        const int row = s.number / 2;
        const int x0 = px(330.0 * column);
        // The left column ends one pixel before the shared edge: 330 twips is pixel 22, so it
        // holds 0 to 21. The right column runs to the last pixel of the palette.
        const int x1 = column == 1 ? form().Picture2->width() - 1 : px(330.0 * (column + 1)) - 1;
        const int y0 = px(380.0 * row);
        // Rows give up their lower edge to the next one: row 0 holds pixels 0 to 24, since 380
        // twips rounds to 25. Row 7 has no successor and keeps its edge at 3040 twips, pixel 203.
        const int y1 = row == 7 ? px(380.0 * 8) : px(380.0 * (row + 1)) - 1;
        SCOPED_TRACE(testing::Message() << "swatch " << s.number);
        // The four corners and the middle. A rounding slip of one pixel in painting or picking
        // lands in a neighbouring swatch at one of the corners.
        for (const QPoint p : {QPoint(x0, y0), QPoint(x1, y0), QPoint(x0, y1), QPoint(x1, y1),
                               QPoint((x0 + x1) / 2, (y0 + y1) / 2)}) {
            // Moves the focus off the canvas before the pick, so that finding it there afterwards
            // shows that the pick put it back.
            form().Command2->setFocus();
            clickAt(form().Picture2, buttons[pick % 3], p);
            ++pick;
            SCOPED_TRACE(testing::Message() << "at " << p.x() << ", " << p.y());
            expectColourState(s.colour);
            EXPECT_EQ(QApplication::focusWidget(), form().Picture1);
        }
    }
}

TEST_F(TrialWindowTools, BelowTheSwatchesPicksTheButtonFace) {
    const QColor face(240, 240, 240);
    const int bottom = form().Picture2->height() - 1;
    // 3040 twips is pixel 203, the last row of the swatches, so 204 is the first row below them.
    // The other two points are the palette's last row and one in between.
    for (const auto& [button, y] : std::vector<std::pair<Qt::MouseButton, int>>{
             {Qt::LeftButton, px(3040) + 1}, {Qt::RightButton, bottom}, {Qt::MiddleButton, 230}}) {
        // Without this reset the second and third rounds would start with the button face already
        // chosen and would pass even if the pick did nothing.
        clickAt(form().Picture2, Qt::LeftButton, QPoint(3, 3));  // black first
        ASSERT_EQ(form().cd, QColor(Qt::black));
        clickAt(form().Picture2, button, QPoint(30, y));
        SCOPED_TRACE(testing::Message() << "y " << y);
        expectColourState(face);
    }
}

TEST_F(TrialWindowTools, ColourDialogCancelKeepsTheColour) {
    // Column 1 starts at pixel 22 and row 1 covers 25 to 50, so 30, 30 is swatch 3.
    clickAt(form().Picture2, Qt::LeftButton, QPoint(30, 30));  // cyan
    const QColor cyan(0, 128, 128);
    ASSERT_EQ(form().cd, cyan);
    // The pick has just given the focus to the canvas; moving it to "Close" makes a change made by
    // the dialog visible.
    form().Command2->setFocus();
    clickIndicatorAndAnswer([&](QColorDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("cd"));
        EXPECT_TRUE(dialog.testOption(QColorDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.currentColor(), cyan);  // opens on the picked colour
        // Changes the colour inside the dialog before cancelling, to show that the unconfirmed
        // choice is dropped.
        dialog.setCurrentColor(QColor(1, 2, 3));
        dialog.reject();
    });
    expectColourState(cyan);
    // The dialog sets no focus: the window's focus stays where it was.
    EXPECT_EQ(form().focusWidget(), form().Command2);
}

TEST_F(TrialWindowTools, ColourDialogOkSetsIndicatorPenAndDialogColour) {
    form().Picture1->setFocus();
    clickIndicatorAndAnswer([&](QColorDialog& dialog) {
        EXPECT_EQ(dialog.currentColor(), QColor(Qt::black));
        dialog.setCurrentColor(QColor(12, 34, 56));
        dialog.accept();
    });
    expectColourState(QColor(12, 34, 56));
    // Asks the form for its own focus child, which does not depend on the window being active
    // again after the dialog.
    EXPECT_EQ(form().focusWidget(), form().Picture1);

    // And it opens on that colour next time.
    clickIndicatorAndAnswer([&](QColorDialog& dialog) {
        EXPECT_EQ(dialog.currentColor(), QColor(12, 34, 56));
        dialog.reject();
    });
    // Cancelling goes back to the colour accepted last, not to the black of the start.
    expectColourState(QColor(12, 34, 56));
}

// One run of tool clicks, in order, with the button states and canvas modes expected after the
// last of them.
struct ToolCase {
    const char* name;
    std::vector<const char*> clicks;
    int draw, erase;  // pressed states after the clicks
    ink::EditingMode editing;
    ink::EraserMode eraser;
};

TEST_F(TrialWindowTools, ExactlyTheClickedToolShowsPressed) {
    // Read from an untouched window, because "Draw" is expected to leave the eraser mode as it
    // finds it.
    const ink::EraserMode initialEraser = form().Picture1->eraserMode();
    ASSERT_EQ(toolButton("Toolbar1.Draw")->isChecked(), false);
    ASSERT_EQ(toolButton("Toolbar1.Erase")->isChecked(), false);
    ASSERT_EQ(form().Picture1->editingMode(), ink::EditingMode::Ink);
    using ink::EditingMode;
    using ink::EraserMode;
    // A second click on the same tool keeps it pressed instead of releasing it. In "erase then
    // draw" the editing mode goes back to Ink, but the eraser mode stays at PointErase, since
    // "Draw" does not reset it.
    const std::vector<ToolCase> cases{
        {"draw", {"Toolbar1.Draw"}, 1, 0, EditingMode::Ink, initialEraser},
        {"draw twice", {"Toolbar1.Draw", "Toolbar1.Draw"}, 1, 0, EditingMode::Ink, initialEraser},
        {"erase", {"Toolbar1.Erase"}, 0, 1, EditingMode::Delete, EraserMode::PointErase},
        {"erase twice",
         {"Toolbar1.Erase", "Toolbar1.Erase"},
         0,
         1,
         EditingMode::Delete,
         EraserMode::PointErase},
        {"erase then draw",
         {"Toolbar1.Erase", "Toolbar1.Draw"},
         1,
         0,
         EditingMode::Ink,
         EraserMode::PointErase},
        {"draw then erase",
         {"Toolbar1.Draw", "Toolbar1.Erase"},
         0,
         1,
         EditingMode::Delete,
         EraserMode::PointErase},
    };
    for (const ToolCase& c : cases) {
        // Each case on a fresh window: the modes last for the whole run.
        m_form = std::make_unique<Form1>(Form1Services{&m_clock, nullptr});
        form().showNormal();
        form().activateWindow();
        // The window has just been replaced, so the wait made in SetUp does not cover it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        form().Picture1->setFocus();
        SCOPED_TRACE(c.name);
        for (const char* name : c.clicks)
            QTest::mouseClick(toolButton(name), Qt::LeftButton);
        // buttonValue and isChecked are two views of one state and have to agree for both buttons.
        EXPECT_EQ(form().Toolbar1->buttonValue(1), c.draw);
        EXPECT_EQ(form().Toolbar1->buttonValue(2), c.erase);
        EXPECT_EQ(toolButton("Toolbar1.Draw")->isChecked(), c.draw == 1);
        EXPECT_EQ(toolButton("Toolbar1.Erase")->isChecked(), c.erase == 1);
        EXPECT_EQ(form().Picture1->editingMode(), c.editing);
        EXPECT_EQ(form().Picture1->eraserMode(), c.eraser);
        EXPECT_TRUE(form().Picture1->isEnabled());
        // The tool buttons leave the focus where it was.
        EXPECT_EQ(QApplication::focusWidget(), form().Picture1);
    }
}

TEST_F(TrialWindowTools, DrawEnablesTheCanvasEraseLeavesItAsItIs) {
    // Starts from a disabled canvas, so that the difference shows: tool 2 changes the mode and
    // leaves it disabled, tool 1 enables it again.
    form().Picture1->setEnabled(false);
    form().select_tool(2);
    EXPECT_FALSE(form().Picture1->isEnabled());
    EXPECT_EQ(form().Picture1->editingMode(), ink::EditingMode::Delete);
    form().select_tool(1);
    EXPECT_TRUE(form().Picture1->isEnabled());
    EXPECT_EQ(form().Picture1->editingMode(), ink::EditingMode::Ink);
}

TEST_F(TrialWindowTools, UnknownToolIndexChangesNothing) {
    // "Erase" first, so that the state to be kept differs from the one a new window starts with.
    form().select_tool(2);
    // 0 and 3 lie just outside the valid indices 1 and 2.
    for (int index : {0, 3, -1})
        form().select_tool(index);
    EXPECT_EQ(form().Toolbar1->buttonValue(1), 0);
    EXPECT_EQ(form().Toolbar1->buttonValue(2), 1);
    EXPECT_EQ(form().Picture1->editingMode(), ink::EditingMode::Delete);
}

TEST_F(TrialWindowTools, NextByKeyboardKeepsTheFocusOnTheButton) {
    // Only the focus is under test here: "Next" itself does nothing.
    QObject::disconnect(form().Command1, &QPushButton::clicked, nullptr, nullptr);
    // The spy comes after the disconnect, which removes every receiver of the signal and would cut
    // off a spy made earlier.
    QSignalSpy clicks(form().Command1, &QPushButton::clicked);
    form().Picture1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form().Picture1);
    // Tab order: canvas, palette, "Next", "Close".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form().Picture2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form().Command1);
    // The space bar clicks without a mouse-up, and the mouse-up is what hands the focus to the
    // canvas, so "Next" keeps it here.
    QTest::keyClick(form().Command1, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), form().Command1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form().Command2);
}

TEST_F(TrialWindowTools, NextByMouseGivesTheFocusBackToTheCanvas) {
    QObject::disconnect(form().Command1, &QPushButton::clicked, nullptr, nullptr);
    QSignalSpy clicks(form().Command1, &QPushButton::clicked);
    // The right button does not click "Next" but still ends in a mouse-up, so the focus returns
    // both times while a single click is counted.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        form().Command2->setFocus();
        QTest::mouseClick(form().Command1, button);
        EXPECT_EQ(QApplication::focusWidget(), form().Picture1) << button;
    }
    EXPECT_EQ(clicks.count(), 1);
}

// A real "Next" from one trial to the next: the colour and the tool chosen in the first trial are
// still in force in the second, and the mouse-up has given the focus back to the canvas.
TEST_F(TrialWindowTools, ColourAndToolLastIntoTheNextTrial) {
    // The folders below are made with relative paths and later looked up under dir, so dir has to
    // be the working directory during the test.
    test::TempDir dir(true);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("images")));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("sub_1")));
    // One stimulus picture for trial 0 and one for trial 1.
    for (const char* name : {"images/stim0.bmp", "images/stim1.bmp"}) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(QString::fromLatin1(name), "BMP"));
    }
    form().DirName = "sub_1";
    form().stim_count = 1;
    // With -1 here the trial opened next is number 0, as the window title confirms.
    form().form_no = -1;
    form().stim_order[1] = 1;
    form().open_trial(false);
    ASSERT_TRUE(form().trialOpen());
    ASSERT_EQ(form().windowTitle(), QStringLiteral("Tavrin - 0"));

    // 2280 twips is pixel 152, the top of row 6, and x = 5 is in the left column: swatch 12.
    clickAt(form().Picture2, Qt::LeftButton, QPoint(5, px(2280) + 3));  // light red
    QTest::mouseClick(toolButton("Toolbar1.Erase"), Qt::LeftButton);
    // Takes the focus away from the canvas, so that finding it there in the second trial shows the
    // mouse-up at work.
    form().Command2->setFocus();
    QTest::mouseClick(form().Command1, Qt::LeftButton);

    ASSERT_EQ(form().windowTitle(), QStringLiteral("Tavrin - 1"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "sub_1" / "Trial_1"));
    EXPECT_EQ(QApplication::focusWidget(), form().Picture1);
    expectColourState(QColor(255, 0, 0));
    EXPECT_EQ(form().Toolbar1->buttonValue(1), 0);
    EXPECT_EQ(form().Toolbar1->buttonValue(2), 1);
    EXPECT_EQ(form().Picture1->editingMode(), ink::EditingMode::Delete);
    EXPECT_EQ(form().Picture1->eraserMode(), ink::EraserMode::PointErase);

    // "Close" ends the run and closes the trial's files before the folder goes.
    QTest::mouseClick(form().Command2, Qt::LeftButton);
    EXPECT_EQ(m_ends, 1);
    // This end was wanted. TearDown expects a count of 0, so it is cleared here.
    m_ends = 0;
}

}  // namespace
}  // namespace tavrin::experiment
