// "Next", "Close", the close box, the pen-lift snapshots and the drawing clock, on the real windows.

#include <map>

#include "tests/experiment/trials/trialwindow_fixture.h"

namespace tavrin::test {
namespace {

// The last line gets its CR LF too, so a comparison also checks that the file ends with a complete
// line.
std::string crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// The class name becomes the suite name in the test report, which keeps these tests apart from
// others on the same fixture.
class ProgressionTest : public TrialWindowTest {};

// Plays a whole shuffled experiment, then starts it again. With match set, one shuffle serves both
// lists, so stimulus and form numbers agree in every trial and four random numbers are enough.
TEST_F(ProgressionTest, FourStimuliAndFourFormsWithMatchToTheEnd) {
    random.values = {0.34f, 0.6f, 0.1f, 0.9f};  // stim_order 2, 0, 3, 1
    DialogEntries setup;
    setup.stimuli = 4;
    setup.forms = 4;
    setup.random = true;
    experiment::Form1& f = start(setup);
    ASSERT_EQ(ends, 0);
    const std::vector<int> order = {2, 0, 3, 1};
    std::vector<std::vector<std::uint8_t>> finals;
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        // These are positions in the orders, not picture numbers: in the first trial both are 0
        // while the files go to Trial_2.
        EXPECT_EQ(f.ImageCount, t);
        EXPECT_EQ(f.FormCount, t);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Tavrin - %1").arg(t));
        EXPECT_EQ(f.snap_count, 0);
        // Ink in one trial only, so that finals[2] and finals[1] must differ. Otherwise the byte
        // comparisons would also pass if the drawing never reached the files.
        if (t == 2) addInk();
        finals.push_back(snapshotNow());
        clock.advance(std::chrono::milliseconds(1000 * (t + 1)));
        clickNext();
        EXPECT_TRUE(f.Picture1->strokes().empty());
        EXPECT_EQ(ends, t == 3 ? 1 : 0);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
    for (int t = 0; t < 4; ++t) {
        const auto at = static_cast<std::size_t>(t);
        const fs::path trial = fs::path("sub_7") / ("Trial_" + std::to_string(order[at]));
        // The time counts from the trial's own opening: the third trial reads 3, although 1 + 2 +
        // 3 = 6 seconds have passed since the first one opened.
        EXPECT_EQ(readText(trial / "draw_time.txt"),
                  crlf({".\\images\\form" + std::to_string(order[at]) + ".bmp",
                        "0     " + std::to_string(t + 1) + " "}));
        EXPECT_EQ(readText(trial / "view_time.txt"), "");
        EXPECT_EQ(readBytes(trial / "0.tvr"), finals[at]);
    }
    EXPECT_NE(finals[2], finals[1]);
    // The stimulus order, then the position of the next trial, then the same for the forms. A 4
    // after four entries means that nothing is left.
    const std::string data = crlf({" 2 ", " 0 ", " 3 ", " 1 ", " 4 ", " 2 ", " 0 ", " 3 ", " 1 ", " 4 "});
    EXPECT_EQ(readText("sub_7/data.txt"), data);
    for (int c = 1; c <= 3; ++c) EXPECT_FALSE(forms::channels().isOpen(c));

    // The second start must report completion and end the program without adding a folder or
    // changing data.txt.
    const std::vector<std::string> folders = listFolder("sub_7");
    freshRun();
    start(setup);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Experiment Complete")});
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(listFolder("sub_7"), folders);
    EXPECT_EQ(readText("sub_7/data.txt"), data);
}

// One experiment with what it should show and leave behind. positions, folders and formPathLines
// run in parallel, one entry per trial.
struct RunCase {
    const char* name;
    int stimuli, forms;
    std::vector<std::pair<int, int>> positions;  // (stimulus, form) of each trial
    std::vector<std::string> folders;
    std::vector<std::string> formPathLines;
    std::string data;
};

// With lists of unequal length the longer one sets the number of trials and the folder names,
// while the shorter one starts over or stays at its only entry. Two stimuli and three forms give
// (0, 0), (1, 1), (0, 2), and the third trial goes to Trial_2, not back into Trial_0. An empty
// list stays at position 0, and without forms the path line reads Null.
TEST_F(ProgressionTest, TrialsRunThroughTheOrdersToTheEnd) {
    const std::vector<RunCase> cases = {
        {"two stimuli and three forms", 2, 3, {{0, 0}, {1, 1}, {0, 2}}, {"Trial_0", "Trial_1", "Trial_2"},
         {".\\images\\form0.bmp", ".\\images\\form1.bmp", ".\\images\\form2.bmp"},
         crlf({" 0 ", " 1 ", " 1 ", " 0 ", " 1 ", " 2 ", " 3 "})},
        {"three stimuli and one form", 3, 1, {{0, 0}, {1, 0}, {2, 0}}, {"Trial_0", "Trial_1", "Trial_2"},
         {".\\images\\form0.bmp", ".\\images\\form0.bmp", ".\\images\\form0.bmp"},
         crlf({" 0 ", " 1 ", " 2 ", " 3 ", " 0 ", " 1 "})},
        {"no forms", 2, 0, {{0, 0}, {1, 0}}, {"Trial_0", "Trial_1"}, {"Null", "Null"},
         crlf({" 0 ", " 1 ", " 2 ", " 1 "})},
        {"no stimuli and no forms", 0, 0, {{0, 0}}, {"Trial_0"}, {"Null"}, crlf({" 1 ", " 1 "})},
        {"no stimuli and two forms", 0, 2, {{0, 0}, {0, 1}}, {"Trial_0", "Trial_1"},
         {".\\images\\form0.bmp", ".\\images\\form1.bmp"}, crlf({" 1 ", " 0 ", " 1 ", " 2 "})},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        // Every case uses subject 7, so the data.txt of the case before would otherwise be taken
        // up as an earlier run.
        fs::remove_all("sub_7");
        DialogEntries setup;
        setup.stimuli = c.stimuli;
        setup.forms = c.forms;
        setup.match = c.stimuli == c.forms;
        experiment::Form1& f = start(setup);
        ASSERT_EQ(ends, 0) << messages.join(QStringLiteral(" | ")).toStdString();
        for (std::size_t t = 0; t < c.positions.size(); ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(f.ImageCount, c.positions[t].first);
            EXPECT_EQ(f.FormCount, c.positions[t].second);
            EXPECT_EQ(f.FileName, "sub_7\\" + c.folders[t] + "\\");
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Tavrin - %1").arg(c.positions[t].first));
            // Position equals picture number here because nothing is shuffled. Even without
            // stimuli, picture 0 is loaded: 10 x 7 pixels.
            EXPECT_EQ(f.form2()->Picture1->pixmap().size(), stimulusSize(c.positions[t].first));
            clock.advance(500ms);
            clickNext();
            // The program must end on the last "Next" and on no earlier one.
            EXPECT_EQ(ends, t + 1 == c.positions.size() ? 1 : 0);
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
        for (std::size_t t = 0; t < c.positions.size(); ++t) {
            // Half a second is written as .5, without a leading zero.
            EXPECT_EQ(readText(fs::path("sub_7") / c.folders[t] / "draw_time.txt"),
                      crlf({c.formPathLines[t], "0     .5 "}));
        }
        EXPECT_EQ(readText("sub_7/data.txt"), c.data);
    }
}

// The stored stimulus position is only 1 of 2, since the last trial was back at stimulus 0, but
// the form position is 3 of 3. The next start must still see the experiment as complete.
TEST_F(ProgressionTest, TwoStimuliAndThreeFormsAreCompleteOnTheNextStart) {
    DialogEntries setup;
    setup.stimuli = 2;
    setup.forms = 3;
    setup.match = false;
    start(setup);
    for (int t = 0; t < 3; ++t) clickNext();
    ASSERT_EQ(ends, 1);
    freshRun();
    start(setup);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Experiment Complete")});
    EXPECT_EQ(ends, 1);
}

// The steps of a trial, ended by endIt; then every file of the subject folder by its path.
std::map<std::string, std::vector<std::uint8_t>> runAndEnd(const QString& subject,
                                                          const std::function<void()>& endIt,
                                                          const std::function<void()>& steps) {
    steps();
    endIt();
    // Keyed by path relative to the subject folder, so runs of different subjects can be compared
    // directly. Comparing whole maps also catches a file that only one of them has.
    std::map<std::string, std::vector<std::uint8_t>> files;
    const fs::path root = fs::path("sub_" + subject.toStdString());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readBytes(entry.path());
    }
    return files;
}

TEST_F(ProgressionTest, CloseAndTheCloseBoxWriteTheSameFiles) {
    std::map<std::string, std::vector<std::uint8_t>> byClose;
    std::map<std::string, std::vector<std::uint8_t>> byCloseBox;
    for (int way = 0; way < 2; ++way) {
        freshRun();
        DialogEntries setup;
        // Each way of closing gets its own subject; with a shared one the second run would resume
        // where the first stopped.
        setup.subject = way == 0 ? QStringLiteral("7") : QStringLiteral("8");
        setup.stimuli = 3;
        setup.forms = 3;
        setup.saveStroke = true;
        start(setup);
        ASSERT_EQ(ends, 0);
        // Moves on to the second trial, so the closing happens in the middle of the experiment,
        // with one trial done and one still to come.
        clickNext();
        auto steps = [&] {
            clock.advance(1200ms);
            pressKey(Qt::Key_Space);
            clock.advance(700ms);
            releaseKeyOnStimulus();
            clock.advance(300ms);
            drawStroke(20);
            clock.advance(400ms);
        };
        auto files = runAndEnd(setup.subject,
                               way == 0 ? std::function<void()>([&] { clickClose(); })
                                        : std::function<void()>([&] { form->close(); }),
                               steps);
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
        for (int c = 1; c <= 3; ++c) EXPECT_FALSE(forms::channels().isOpen(c));
        (way == 0 ? byClose : byCloseBox) = files;
    }
    EXPECT_EQ(byClose, byCloseBox);
    // Checked first because operator[] would add an empty entry for a missing file.
    ASSERT_TRUE(byClose.count("data.txt"));
    // Closing in the trial at position 1 stores 2, so the interrupted trial counts as done and the
    // next start goes on with the third.
    EXPECT_EQ(std::string(byClose["data.txt"].begin(), byClose["data.txt"].end()),
              crlf({" 0 ", " 1 ", " 2 ", " 2 ", " 0 ", " 1 ", " 2 ", " 2 "}));
    // The key press at 1.2 s takes snapshot 0. The key comes up at 1.9 s without a line of its
    // own, the pen lifts at 1.2 + 0.7 + 0.3 = 2.2 s, and closing 0.4 s later writes the last
    // snapshot.
    const auto& drawTime = byClose["Trial_1/draw_time.txt"];
    EXPECT_EQ(std::string(drawTime.begin(), drawTime.end()),
              crlf({".\\images\\form1.bmp", "0     1.2 ", "1     2.2 ", "2     2.6 "}));
    EXPECT_TRUE(byClose.count("Trial_1/0.tvr") && byClose.count("Trial_1/1.tvr") && byClose.count("Trial_1/2.tvr"));
}

// Closing in the last trial stores the same positions as finishing it with "Next", 2 of 2 in both
// lists, so there is nothing to resume.
TEST_F(ProgressionTest, CloseInTheLastTrialIsCompleteOnTheNextStart) {
    DialogEntries setup;
    setup.stimuli = 2;
    setup.forms = 2;
    start(setup);
    clickNext();
    clickClose();
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(readText("sub_7/data.txt"), crlf({" 0 ", " 1 ", " 2 ", " 0 ", " 1 ", " 2 "}));
    freshRun();
    start(setup);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Experiment Complete")});
}

// A view and the end of a trial take a snapshot with either setting; only the pen lifts depend on
// saveStroke. That gives five snapshots with it (view, three lifts, end) and two without.
TEST_F(ProgressionTest, SaveStrokeSnapshotsFollowTheView) {
    for (bool saveStroke : {true, false}) {
        SCOPED_TRACE(saveStroke);
        freshRun();
        fs::remove_all("sub_7");
        DialogEntries setup;
        setup.saveStroke = saveStroke;
        experiment::Form1& f = start(setup);
        clock.advance(1s);
        pressKey(Qt::Key_Space);
        clock.advance(500ms);
        releaseKeyOnStimulus();
        ASSERT_FALSE(f.form2()->isVisible());
        // Taken after the view, yet equal to what the key press saved, because no ink was added in
        // between.
        std::vector<std::vector<std::uint8_t>> snapshots = {snapshotNow()};
        for (int k = 1; k <= 3; ++k) {
            clock.advance(500ms);
            drawStroke(10 * k);
            snapshots.push_back(snapshotNow());
        }
        clock.advance(1s);
        snapshots.push_back(snapshotNow());
        clickNext();
        const fs::path trial = "sub_7/Trial_0";
        if (saveStroke) {
            EXPECT_EQ(readText(trial / "draw_time.txt"),
                      crlf({".\\images\\form0.bmp", "0     1 ", "1     2 ", "2     2.5 ", "3     3 ", "4     4 "}));
            for (int k = 0; k <= 4; ++k) {
                EXPECT_EQ(readBytes(trial / (std::to_string(k) + ".tvr")), snapshots[static_cast<std::size_t>(k)])
                    << k;
            }
        } else {
            EXPECT_EQ(readText(trial / "draw_time.txt"), crlf({".\\images\\form0.bmp", "0     1 ", "1     4 "}));
            // The full listing shows that no pen lift left a file behind.
            EXPECT_EQ(listFolder(trial), (std::vector<std::string>{"0.tvr", "1.tvr", "draw_time.txt", "view_time.txt"}));
            // Without pen-lift snapshots the final picture gets number 1, but it still holds all
            // three strokes, as snapshots[4] does.
            EXPECT_EQ(readBytes(trial / "1.tvr"), snapshots[4]);
        }
        EXPECT_EQ(f.Picture1->strokes().size(), 0u);
    }
}

// idle counts whole tenths of a second worked out from the clock, not from the number of ticks:
// after 1.5 s without any tick it must read 15 at once.
TEST_F(ProgressionTest, TheDrawingClockDoesNotDriftWhenNoTicksCome) {
    DialogEntries setup;
    setup.saveStroke = true;
    experiment::Form1& f = start(setup);
    // A blocked event loop: a second and a half passes and no tick arrives.
    clock.advance(1500ms);
    drawStroke(10);
    f.tick_drawing_clock();
    EXPECT_EQ(f.idle, 15);
    // 1.599 s is still 15 tenths, as the value is cut, not rounded. One more millisecond makes 16,
    // and "Next" writes 1.6 although no tick came in between.
    clock.advance(99ms);
    f.tick_drawing_clock();
    EXPECT_EQ(f.idle, 15);
    clock.advance(1ms);
    clickNext();
    EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"), crlf({".\\images\\form0.bmp", "0     1.5 ", "1     1.6 "}));
    // The next trial's clock starts at its opening.
    EXPECT_EQ(f.idle, 0);
    // 250 ms are cut to 2 tenths.
    clock.advance(250ms);
    f.tick_drawing_clock();
    EXPECT_EQ(f.idle, 2);
}

// A failed write is reported but does not end the program or hold back the other half of the
// record: the picture and its time line are written independently of each other.
TEST_F(ProgressionTest, FailuresKeepTheParticipantsWork) {
    DialogEntries setup;
    setup.saveStroke = true;
    experiment::Form1& f = start(setup);

    // A snapshot that cannot be written: a message naming it, the time line still written.
    fs::create_directory("sub_7/Trial_0/0.tvr");
    clock.advance(1s);
    drawStroke(10);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("0.tvr"))) << messages[0].toStdString();
    // The number moves on even after a failure, so the next pen lift writes 1.tvr instead of
    // trying 0.tvr again.
    EXPECT_EQ(f.snap_count, 1);

    // A time line that cannot be written: a message naming draw_time.txt, the snapshot written.
    forms::channels().close(experiment::kDrawTimeChannel);
    drawStroke(20);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("draw_time.txt"))) << messages[1].toStdString();
    // The canvas still holds both strokes, so the first one, whose own file failed, is kept in
    // this snapshot.
    EXPECT_EQ(readBytes("sub_7/Trial_0/1.tvr"), snapshotNow());
    EXPECT_EQ(f.snap_count, 2);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"), crlf({".\\images\\form0.bmp", "0     1 "}));
}

// With a single trial, "Next" is also the last one, so both ways reach the point where the
// subject's state is stored.
TEST_F(ProgressionTest, SubjectStateThatCannotBeWrittenIsReportedAndTheTrialKept) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Close" : "last Next");
        freshRun();
        fs::remove_all("sub_7");
        DialogEntries setup;
        setup.stimuli = 1;
        setup.forms = 1;
        start(setup);
        // data.txt is replaced through a hidden file beside it; make that impossible.
        fs::create_directory("sub_7/.data.txt.tmp");
        clock.advance(2s);
        if (way == 0) {
            clickClose();
        } else {
            clickNext();
        }
        // The failure is reported once and the program still ends.
        EXPECT_EQ(ends, 1);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("data.txt"))) << messages[0].toStdString();
        EXPECT_EQ(readText("sub_7/data.txt"), "");
        // The trial's own files do not depend on data.txt: the time line and the final picture are
        // there although the state could not be stored.
        EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"), crlf({".\\images\\form0.bmp", "0     2 "}));
        EXPECT_TRUE(fs::exists("sub_7/Trial_0/0.tvr"));
        fs::remove("sub_7/.data.txt.tmp");
    }
}

// The failing snapshot brings up a message in the middle of a pen lift, and onMessage then calls
// the window's handlers from inside it. Each must return without doing anything, or a trial could
// end or a snapshot be counted twice while the first handler is unfinished.
TEST_F(ProgressionTest, NoHandlerRunsWhileAMessageIsUp) {
    DialogEntries setup;
    setup.saveStroke = true;
    // Five views are allowed, so the view limit cannot be what stops start_view() below.
    setup.views = QStringLiteral("5");
    experiment::Form1& f = start(setup);
    fs::create_directory("sub_7/Trial_0/0.tvr");
    int reentries = 0;
    onMessage = [&] {
        ++reentries;
        std::int16_t space = 32;
        f.start_view(space, 0);
        f.next_trial();
        f.close_experiment();
        f.save_stroke_snapshot();
        f.form2()->tick_view_clock();
        f.close();
    };
    clock.advance(1s);
    drawStroke(10);
    // A nested handler that put up a message of its own would run onMessage again and raise this
    // above 1.
    EXPECT_EQ(reentries, 1);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(ends, 0);
    // Only the outer pen lift counted; save_stroke_snapshot() from inside the message added
    // nothing.
    EXPECT_EQ(f.snap_count, 1);
    EXPECT_EQ(f.no_views, 0);
    EXPECT_FALSE(f.form2()->isVisible());
    EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"), crlf({".\\images\\form0.bmp", "0     1 "}));
    // data.txt may be absent or empty; content would mean that "Next" or one of the two ways of
    // closing got through.
    EXPECT_FALSE(fs::exists("sub_7/data.txt") && fs::file_size("sub_7/data.txt") > 0);
}

}  // namespace
}  // namespace tavrin::test
