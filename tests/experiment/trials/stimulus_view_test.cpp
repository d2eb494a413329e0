// The stimulus window and its views, on the real windows with a stepped clock.

#include <QClipboard>
#include <QLocale>
#include <QMimeData>

#include "tests/experiment/trials/trialwindow_fixture.h"

namespace tavrin::test {
namespace {

// Plays whole views on the real windows: a space bar press on the canvas opens the stimulus
// window, and a key release or the view's own clock closes it again. Time passes only by
// clock.advance, which makes the times in draw_time.txt and view_time.txt exact enough to compare
// as text. A tick has to be sent after the clock has moved, because the end of a timed view
// depends on the time reached. Tests that loop over cases start again with freshRun and an emptied
// subject folder, so that files and counters of one case do not reach the next.
std::string crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

class StimulusViewTest : public TrialWindowTest {
protected:
    // Looks through form at each call, so it needs a window that start has already set up.
    bool viewing() const { return form->form2()->viewActive(); }
};

TEST_F(StimulusViewTest, TheStimulusWindowAsDesigned) {
    DialogEntries setup;
    // Two views, because the test starts a second one at its end to show that the canvas receives
    // the key again.
    setup.views = QStringLiteral("2");
    experiment::Form1& f = start(setup);
    experiment::Form2& w = *f.form2();
    // Without a parent the stimulus window can stay visible while the drawing window is hidden.
    EXPECT_EQ(w.parentWidget(), nullptr);
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavrin"));
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(w.Picture1->geometry(), QRect(0, 0, 1017, 948));
    EXPECT_EQ(w.Picture1->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(w.Picture1->palette().color(QPalette::Window), QColor(0, 0, 0));
    // The picture is shown at its own pixel size in the upper left corner, neither stretched nor
    // centred.
    EXPECT_FALSE(w.Picture1->hasScaledContents());
    EXPECT_EQ(w.Picture1->alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(w.Timer2->interval(), 100);
    EXPECT_EQ(w.Timer2->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(w.Timer2->isActive());
    EXPECT_EQ(f.Timer1->interval(), 100);
    EXPECT_EQ(f.Timer1->timerType(), Qt::PreciseTimer);
    // The drawing clock runs from the start of the trial; Timer2 stays still until a timed view
    // starts it.
    EXPECT_TRUE(f.Timer1->isActive());

    pressKey(Qt::Key_Space);
    ASSERT_TRUE(w.isVisible());
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(f.isVisible());
    // The key goes down in the drawing window, which is then hidden. The grab brings the release
    // to the stimulus window, where it ends the view.
    EXPECT_EQ(QWidget::keyboardGrabber(), &w);
    // Closing or minimizing it changes nothing of the view.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.showMinimized();
    // Lets the window handle the change of state, so that it can return to maximized before it is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(viewing());

    releaseKeyOnStimulus();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(f.isVisible());
    // The form's own focus child is right at once, while the focus of the whole application
    // follows after the window is active again. Hence the wait between the two checks.
    EXPECT_EQ(f.focusWidget(), f.Picture1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.Picture1);
    // The next space bar reaches the canvas again.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(viewing());
}

TEST_F(StimulusViewTest, ViewAtClock37WithSnapCount2) {
    DialogEntries setup;
    setup.saveStroke = true;
    experiment::Form1& f = start(setup);
    clock.advance(1s);
    drawStroke(10);
    clock.advance(1s);
    drawStroke(20);
    // With saveStroke on, the two strokes have taken snapshots 0 and 1, so the view gets number 2.
    ASSERT_EQ(f.snap_count, 2);
    clock.advance(1700ms);
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(viewing());
    // The name is fixed at the start of the view, but the file is written at its end, which is why
    // 2.tvr does not exist yet below.
    EXPECT_EQ(f.FileName1, "sub_7\\Trial_0\\2.tvr");
    EXPECT_EQ(f.mytime, 3.7);
    EXPECT_EQ(f.snap_count, 3);
    EXPECT_EQ(f.no_views, 1);
    EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"),
              crlf({".\\images\\form0.bmp", "0     1 ", "1     2 ", "2     3.7 "}));
    EXPECT_FALSE(fs::exists("sub_7/Trial_0/2.tvr"));
    // Start and stop share one line that is written when the view ends, so the file is still
    // empty.
    EXPECT_EQ(readText("sub_7/Trial_0/view_time.txt"), "");
    EXPECT_EQ(f.form2()->Picture1->pixmap().size(), stimulusSize(0));

    clock.advance(500ms);
    // The drawing clock ticks in the middle of the view. The line written at the end must still
    // start at 3.7.
    f.tick_drawing_clock();
    releaseKeyOnStimulus();
    EXPECT_FALSE(viewing());
    EXPECT_EQ(readText("sub_7/Trial_0/view_time.txt"), "Start : 3.7       Stop :  4.2 \r\n");
    EXPECT_EQ(readBytes("sub_7/Trial_0/2.tvr"), snapshotNow());
    // The number was taken at the start, so writing the snapshot at the end does not count again.
    EXPECT_EQ(f.snap_count, 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(StimulusViewTest, ViewsLeftAtEveryKey) {
    struct Case {
        QString views;
        std::vector<bool> starts;
    };
    // A fraction is cut off, not rounded: 2.9 allows two views and the third press is refused.
    // Zero and negative numbers allow none.
    const std::vector<Case> cases = {
        {QStringLiteral("1"), {true, false, false}},
        {QStringLiteral("0"), {false, false}},
        {QStringLiteral("-1"), {false, false}},
        {QLocale().toString(2.9), {true, true, false}},  // typed in the user's format
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.views.toStdString());
        freshRun();
        fs::remove_all("sub_7");
        DialogEntries setup;
        setup.views = c.views;
        experiment::Form1& f = start(setup);
        int views = 0;
        for (bool starts : c.starts) {
            clock.advance(300ms);
            pressKey(Qt::Key_Space);
            EXPECT_EQ(viewing(), starts);
            if (starts) ++views;
            // Sent after refused presses as well: a release without a running view has to be
            // harmless.
            releaseKeyOnStimulus();
            EXPECT_FALSE(viewing());
        }
        // Refused presses raise neither the number of views nor the number of snapshots.
        EXPECT_EQ(f.no_views, views);
        EXPECT_EQ(f.snap_count, views);
        // A new trial allows the same number again.
        clickNext();
        EXPECT_EQ(f.no_views, 0);
        pressKey(Qt::Key_Space);
        EXPECT_EQ(viewing(), c.starts[0]);
        releaseKeyOnStimulus();
    }
}

TEST_F(StimulusViewTest, ATextThatIsNoNumberLeavesNoViews) {
    DialogEntries setup;
    experiment::Form1& f = start(setup);
    // The text is changed after the trial has begun. It is read at the key press, so putting a
    // number back later allows a view in the same trial.
    f.form3()->S_no_view->setText(QStringLiteral("many"));
    pressKey(Qt::Key_Space);
    EXPECT_FALSE(viewing());
    EXPECT_EQ(f.snap_count, 0);
    EXPECT_EQ(ends, 0);
    f.form3()->S_no_view->setText(QStringLiteral("1"));
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(viewing());
}

TEST_F(StimulusViewTest, OnlyTheSpaceBarStartsAView) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool starts;
    };
    // Shift or Control held down with the space bar makes no difference.
    const std::vector<Case> cases = {
        {Qt::Key_A, {}, false},
        {Qt::Key_Return, {}, false},
        {Qt::Key_0, {}, false},
        {Qt::Key_Space, Qt::ShiftModifier, true},
        {Qt::Key_Space, Qt::ControlModifier, true},
        {Qt::Key_Space, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        freshRun();
        fs::remove_all("sub_7");
        DialogEntries setup;
        experiment::Form1& f = start(setup);
        pressKey(c.key, c.modifiers);
        EXPECT_EQ(viewing(), c.starts);
        EXPECT_EQ(f.snap_count, c.starts ? 1 : 0);
        releaseKeyOnStimulus();
    }
}

TEST_F(StimulusViewTest, TimedViewEndsAtItsLastPeriod) {
    // s_time counts periods of 100 ms: 10 gives a view of one second, 1 gives a view that ends at
    // its first tick.
    for (std::int16_t sTime : {std::int16_t{10}, std::int16_t{1}}) {
        SCOPED_TRACE(sTime);
        freshRun();
        fs::remove_all("sub_7");
        DialogEntries setup;
        setup.timed = true;
        experiment::Form1& f = start(setup);
        ASSERT_EQ(f.form2()->s_time, 10);
        f.form2()->s_time = sTime;
        clock.advance(2s);
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(viewing());
        EXPECT_TRUE(f.form2()->Timer2->isActive());
        // A timed view ends by the clock and has no use for the key release, so it does not grab
        // the keyboard.
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(f.form2()->idle, 0);
        // Runs for k = 1 to 9 when s_time is 10 and not at all when it is 1.
        for (int k = 1; k < sTime; ++k) {
            clock.advance(100ms);
            tickView();
            EXPECT_TRUE(viewing()) << k;
            EXPECT_EQ(f.form2()->idle, k);
            // In timed mode a key release changes nothing.
            releaseKeyOnStimulus();
            EXPECT_TRUE(viewing()) << k;
        }
        clock.advance(100ms);
        tickView();
        EXPECT_FALSE(viewing());
        EXPECT_FALSE(f.form2()->Timer2->isActive());
        // idle counts the ticks while the view runs and is back at 1 once it has ended, whatever
        // the length.
        EXPECT_EQ(f.form2()->idle, 1);
        // Start at 2 s plus ten periods gives 3, plus one period gives 2.1.
        const std::string stop = sTime == 10 ? " 3 " : " 2.1 ";
        EXPECT_EQ(readText("sub_7/Trial_0/view_time.txt"), "Start : 2       Stop : " + stop + "\r\n");
        EXPECT_EQ(readBytes("sub_7/Trial_0/0.tvr"), snapshotNow());
        // A stray tick after the end does nothing.
        tickView();
        EXPECT_EQ(readText("sub_7/Trial_0/view_time.txt"), "Start : 2       Stop : " + stop + "\r\n");
    }
}

TEST_F(StimulusViewTest, TimedViewEndsAtItsDeadlineWhateverTheTicks) {
    DialogEntries setup;
    setup.timed = true;
    experiment::Form1& f = start(setup);
    clock.advance(1s);
    pressKey(Qt::Key_Space);
    // An early tick, just before the deadline: the view goes on and wakes at the deadline.
    clock.advance(999ms);
    tickView();
    EXPECT_TRUE(viewing());
    // After 999 of 1000 ms one is left. The timer is shortened to that, where a full period would
    // overrun the end by 99 ms.
    EXPECT_LE(f.form2()->Timer2->interval(), 1);
    clock.advance(1ms);
    tickView();
    EXPECT_FALSE(viewing());
    EXPECT_EQ(readText("sub_7/Trial_0/view_time.txt"), "Start : 1       Stop :  2 \r\n");

    // A blocked event loop: no tick for 1.35 s, then one tick ends the view at once.
    clickNext();
    clock.advance(500ms);
    pressKey(Qt::Key_Space);
    // The shortened interval of the view before must not carry over into this one.
    EXPECT_EQ(f.form2()->Timer2->interval(), 100);
    // 0.5 + 1.35 = 1.85 s, which the file shows as 1.8. The time of the late tick is written, not
    // the planned end at 1.5.
    clock.advance(1350ms);
    tickView();
    EXPECT_FALSE(viewing());
    EXPECT_EQ(readText("sub_7/Trial_1/view_time.txt"), "Start : .5       Stop :  1.8 \r\n");
    EXPECT_EQ(readText("sub_7/Trial_1/draw_time.txt"), crlf({".\\images\\form1.bmp", "0     .5 "}));
}

TEST_F(StimulusViewTest, AutoRepeatNeitherStartsNorEndsAView) {
    DialogEntries setup;
    // Room for more views, so that a repeat taken for a new press would start one instead of being
    // refused by the count.
    setup.views = QStringLiteral("3");
    experiment::Form1& f = start(setup);
    pressKey(Qt::Key_Space, {}, true);
    EXPECT_FALSE(viewing());
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(viewing());
    for (int i = 0; i < 3; ++i) {
        // A held key delivers pairs of release and press, both marked as repeats. Taking either
        // for a real one would end the view or begin another.
        releaseKeyOnStimulus(Qt::Key_Space, true);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, {}, QString(), true);
        QApplication::sendEvent(f.form2(), &repeat);
        EXPECT_TRUE(viewing());
    }
    releaseKeyOnStimulus();
    EXPECT_FALSE(viewing());
    EXPECT_EQ(f.no_views, 1);
    EXPECT_EQ(f.snap_count, 1);
    EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"), crlf({".\\images\\form0.bmp", "0     0 "}));
    // A second release that came in after the view had ended writes nothing.
    f.form2()->end_untimed_view(32, 0);
    // Still a single line, although the end was asked for twice.
    EXPECT_EQ(readText("sub_7/Trial_0/view_time.txt"), "Start : 0       Stop :  0 \r\n");
}

TEST_F(StimulusViewTest, ClipboardStepWithAndWithoutForms) {
    for (int forms : {2, 0}) {
        SCOPED_TRACE(forms);
        freshRun();
        fs::remove_all("sub_7");
        // Ink that another program left on the clipboard.
        ink::InkPicture other;
        ink::Stroke stroke;
        stroke.x = {10, 500};
        stroke.y = {10, 500};
        other.addStrokes({stroke});
        const std::vector<std::uint8_t> isf = other.save();
        auto* mime = new QMimeData;
        mime->setData(ink::isfClipboardMimeType(),
                      QByteArray(reinterpret_cast<const char*>(isf.data()), static_cast<qsizetype>(isf.size())));
        mime->setText(QStringLiteral("left by another program"));
        // The clipboard takes ownership of mime, so it is neither deleted nor used again here.
        QGuiApplication::clipboard()->setMimeData(mime);

        DialogEntries setup;
        setup.forms = forms;
        setup.match = forms == 2;
        experiment::Form1& f = start(setup);
        pressKey(Qt::Key_Space);
        releaseKeyOnStimulus();
        ASSERT_FALSE(viewing());
        // Fetched again after the view, because the contents may have been replaced and the old
        // pointer with them.
        const QMimeData* now = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(now, nullptr);
        // With forms the view puts the form's picture on the clipboard in place of what was there.
        // Without forms it leaves the clipboard alone.
        if (forms > 0) {
            EXPECT_TRUE(now->hasImage());
            EXPECT_EQ(qvariant_cast<QImage>(now->imageData()).size(), formSize(0));
        } else {
            EXPECT_TRUE(now->hasFormat(ink::isfClipboardMimeType()));
            EXPECT_EQ(now->text(), QStringLiteral("left by another program"));
        }
        // Foreign ink on the clipboard must not end up on the canvas in either case.
        EXPECT_TRUE(f.Picture1->strokes().empty());
        EXPECT_EQ(readBytes("sub_7/Trial_0/0.tvr"), snapshotNow());
        // The clipboard outlives the window, so it is emptied for the next round and for later
        // tests.
        QGuiApplication::clipboard()->clear();
    }
}

TEST_F(StimulusViewTest, TheStimulusIsLoadedAgainAtEveryView) {
    DialogEntries setup;
    setup.views = QStringLiteral("3");
    experiment::Form1& f = start(setup);
    // Replaces the file after the trial has started. The odd size 31 x 5 shows that the new
    // picture is the one on view.
    writePicture("images/stim0.bmp", QSize(31, 5), Qt::blue);
    pressKey(Qt::Key_Space);
    EXPECT_EQ(f.form2()->Picture1->pixmap().size(), QSize(31, 5));
    releaseKeyOnStimulus();

    // A stimulus that cannot be loaded: a message, no view, no counter changed.
    fs::remove("images/stim0.bmp");
    pressKey(Qt::Key_Space);
    EXPECT_FALSE(viewing());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("stim0.bmp"))) << messages[0].toStdString();
    // The 1 comes from the first view. The failed one takes no view, no snapshot number and no
    // line in draw_time.txt.
    EXPECT_EQ(f.no_views, 1);
    EXPECT_EQ(f.snap_count, 1);
    EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"), crlf({".\\images\\form0.bmp", "0     0 "}));
    EXPECT_TRUE(f.isVisible());
}

TEST_F(StimulusViewTest, FailuresDuringAViewAreShownAfterItAndKeepTheSnapshot) {
    DialogEntries setup;
    setup.timed = true;
    experiment::Form1& f = start(setup);
    // Writing the time line to a closed channel fails, which gives the first of the two failures
    // wanted here.
    forms::channels().close(experiment::kViewTimeChannel);
    fs::create_directory("sub_7/Trial_0/0.tvr");  // the view's snapshot cannot be written
    std::vector<bool> viewingAtMessage;
    // Plays what can happen while a message is up: a tick of the view clock and another space bar
    // press. Neither may end the view a second time or start a new one.
    onMessage = [&] {
        viewingAtMessage.push_back(viewing());
        f.form2()->tick_view_clock();
        std::int16_t space = 32;
        f.start_view(space, 0);
    };
    clock.advance(1s);
    pressKey(Qt::Key_Space);
    clock.advance(1s);
    tickView();
    EXPECT_FALSE(viewing());
    // One message for each failure, in the order of the writes: the time line first, then the
    // snapshot.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("view_time.txt"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("0.tvr"))) << messages[1].toStdString();
    EXPECT_EQ(viewingAtMessage, (std::vector<bool>{false, false}));
    EXPECT_EQ(f.no_views, 1);
    EXPECT_EQ(ends, 0);

    // A time line that cannot be written at a view's start: the view still runs, the message
    // comes after it, and the snapshot is written.
    fs::remove("sub_7/Trial_0/0.tvr");
    // One view is used up, so two are allowed to make room for the next.
    f.form3()->S_no_view->setText(QStringLiteral("2"));
    forms::channels().close(experiment::kDrawTimeChannel);
    messages.clear();
    viewingAtMessage.clear();
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(viewing());
    // The line for draw_time.txt has already failed by now, but its message has to wait until the
    // stimulus is gone.
    EXPECT_TRUE(messages.isEmpty());
    clock.advance(1s);
    tickView();
    EXPECT_FALSE(viewing());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("draw_time.txt"))) << messages[0].toStdString();
    // The channel closed in the first half is still closed, so this write fails again.
    EXPECT_TRUE(messages[1].contains(QStringLiteral("view_time.txt"))) << messages[1].toStdString();
    // The failures before did not hold up the numbering: this view has snapshot 1, and it is
    // written although both time lines were lost.
    EXPECT_EQ(readBytes("sub_7/Trial_0/1.tvr"), snapshotNow());
}

}  // namespace
}  // namespace tavrin::test
