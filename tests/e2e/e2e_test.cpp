// End-to-end runs of the two programs on a real X server, driven through XTest as a participant
// and an experimenter would drive them: what offscreen tests cannot show (the X server's key
// auto-repeat, the keyboard focus moving between real windows, every motion report reaching the
// ink, a window manager in between) and the files of whole runs, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "tests/e2e/lab.h"
#include "tests/support/testsupport.h"

namespace tavrin::e2e {
namespace {

using Clock = std::chrono::steady_clock;

long ticksSince(Clock::time_point from, Clock::time_point to) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count() / 100);
}

std::string crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += l + "\r\n";
    }
    return out;
}

// Darkness of the darkest pixel around a point: ink over the pale form.
int darkest(const Image& img, int cx, int cy) {
    int best = 255 * 3;
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            const std::uint32_t c = img.at(x, y);
            best = std::min(best, static_cast<int>((c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF)));
        }
    }
    return best;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { startLab(false); }

    void startLab(bool withWindowManager) {
        m_lab = std::make_unique<Lab>(m_root.path(), withWindowManager);
        ASSERT_TRUE(m_lab->ok()) << "no X server could be started (is Xvfb installed?)";
        lab().x().setAutoRepeat(250ms, 30ms);
    }

    void TearDown() override {
        m_processes.clear();
        if (HasFailure()) {
            for (const auto& e : fs::directory_iterator(m_root.path())) {
                if (e.path().extension() == ".log") {
                    std::cerr << "--- " << e.path().filename().string() << "\n" << readFile(e.path());
                }
            }
        }
        m_lab.reset();
    }

    Lab& lab() { return *m_lab; }

    // Without a window manager nothing maximises the trial window, and "Close" lies below its
    // designed height: the cases that press it run under one.
    bool useWindowManager() {
        m_lab.reset();
        startLab(true);
        return lab().hasWindowManager();
    }

    Process& start(std::unique_ptr<Process> p) {
        m_processes.push_back(std::move(p));
        return *m_processes.back();
    }

    // Starts the runner and accepts the setup dialog; the time just before "OK" was pressed.
    Clock::time_point startSubject(Process*& runner, const Settings& s) {
        runner = &start(lab().startRunner());
        const auto dialog = lab().waitForSetupDialog();
        EXPECT_TRUE(dialog) << "the setup dialog did not show";
        if (!dialog) {
            return Clock::now();
        }
        lab().fillSetup(*dialog, s);
        const auto t = Clock::now();
        lab().pressSetupOk(*dialog);
        return t;
    }

    // Holds the space bar for the time given; the stimulus window must come up while it is held
    // and go when it is released. Returns the press and the release times.
    std::pair<Clock::time_point, Clock::time_point> holdSpace(std::chrono::milliseconds hold,
                                                              int stimulus = 0) {
        const auto pressed = Clock::now();
        lab().x().key("space", true);
        lab().x().sync();
        EXPECT_TRUE(lab().waitForStimulus(true, 10s)) << "the space bar started no view";
        expectStimulusShown(stimulus);
        std::this_thread::sleep_until(pressed + hold);
        EXPECT_TRUE(lab().stimulusWindow()) << "the view ended while the bar was still held";
        const auto released = Clock::now();
        lab().x().key("space", false);
        lab().x().sync();
        EXPECT_TRUE(lab().waitForStimulus(false, 10s)) << "releasing the bar did not end the view";
        return {pressed, released};
    }

    // Grabs the area until `shows` holds for what is on the screen, or the time is up: a window
    // paints when its program gets round to it, later on a loaded machine. The last grab, or none.
    template <typename Shows>
    std::optional<Image> waitForScreen(const Rect& area, Shows shows, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            lab().x().settle(50ms);
            auto img = lab().x().grab(area);
            if ((img && shows(*img)) || Clock::now() >= deadline) {
                return img;
            }
        }
    }

    // The stimulus window shows the trial's picture from its top-left corner, unscaled, on black.
    void expectStimulusShown(int stimulus) {
        const auto w = lab().stimulusWindow();
        ASSERT_TRUE(w);
        const int x = w->geometry.x;
        const int y = w->geometry.y;
        const std::uint32_t colour = kStimulusColour + static_cast<std::uint32_t>(stimulus);
        const auto img = waitForScreen({x, y, 220, 170}, [&](const Image& i) {
            return i.at(x + 100, y + 75) == colour && i.at(x + 210, y + 160) == 0u;
        });
        ASSERT_TRUE(img);
        EXPECT_EQ(img->at(x + 100, y + 75), colour) << "the stimulus picture does not show";
        EXPECT_EQ(img->at(x + 210, y + 160), 0u) << "no black around the picture";
    }

    // The canvas shows the trial's form under the ink, and ink where a line was drawn.
    void expectCanvas(const WindowInfo& trial, int form, std::vector<int> inkRows) {
        const int x = trial.geometry.x;
        const int y = trial.geometry.y;
        const std::uint32_t colour = kFormColour - static_cast<std::uint32_t>(form);
        const auto formShown = [&](const Image& i) {
            return i.at(x + kFormWidth - 10, y + kFormHeight - 10) == colour;
        };
        const auto img = waitForScreen({x, y, kFormWidth, kFormHeight}, [&](const Image& i) {
            return formShown(i) && std::all_of(inkRows.begin(), inkRows.end(), [&](int row) {
                       return darkest(i, x + 150, y + row) < 200;
                   });
        });
        ASSERT_TRUE(img);
        EXPECT_TRUE(formShown(*img)) << "the form picture does not show on the canvas";
        for (int row : inkRows) {
            EXPECT_LT(darkest(*img, x + 150, y + row), 200) << "no ink shows on row " << row;
        }
    }

    // The trial window is shown again and has the keyboard.
    void expectTrialActive(int position) {
        const auto trial = lab().waitForTrial(position, 10s);
        ASSERT_TRUE(trial) << "the trial window did not come back";
        EXPECT_TRUE(waitForFocus(trial->id)) << "the keyboard did not come back to the trial window";
    }

    // Whether the keyboard focus comes to the window (or a window inside it) within the time.
    bool waitForFocus(unsigned long window, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = Clock::now() + timeout;
        while (!lab().x().focusWithin(window)) {
            if (Clock::now() >= deadline) return false;
            lab().x().settle(20ms);
        }
        return true;
    }

    void clickNext(const WindowInfo& trial) {
        const auto [x, y] = Lab::nextButton(trial);
        lab().x().click(x, y);
    }
    void clickClose(const WindowInfo& trial) {
        const auto [x, y] = Lab::closeButton(trial);
        lab().x().click(x, y);
    }
    void drawLine(const WindowInfo& trial, int x0, int x1, int y) {
        std::vector<std::pair<int, int>> points;
        for (int x = x0; x <= x1; x += 4) {
            points.push_back(Lab::canvasPoint(trial, x, y));
        }
        lab().x().drag(points);
    }
    // A stroke of n motion reports; the canvas must record every one of them.
    void drawZigzag(const WindowInfo& trial, int x0, int y0, int n,
                    std::chrono::microseconds gap = 4000us) {
        std::vector<std::pair<int, int>> points;
        for (const auto& [x, y] : zigzag(x0, y0, n)) {
            points.push_back(Lab::canvasPoint(trial, x, y));
        }
        lab().x().drag(points, 1, gap);
    }

    void expectEnded(Process& p, int status = 0) {
        const auto s = p.wait(15s);
        ASSERT_TRUE(s) << "the program did not end";
        EXPECT_EQ(*s, status);
    }

    // A second start of a finished subject: "Experiment Complete", then the program ends and
    // nothing in the working folder has changed.
    void expectCompleteOnRestart(const Settings& s) {
        const auto before = treeContents(lab().work());
        Process* again = nullptr;
        startSubject(again, s);
        const auto box = lab().waitForMessageBox();
        ASSERT_TRUE(box) << "no message box at the start of a finished subject";
        EXPECT_TRUE(lab().x().windows("Tavrin - ").empty()) << "a trial window opened";
        lab().acknowledge(*box);
        expectEnded(*again);
        EXPECT_EQ(treeContents(lab().work()), before);
    }

    std::vector<ink::Stroke> strokesOf(const fs::path& file) {
        const Snapshot snap = readSnapshot(file);
        EXPECT_TRUE(snap.ink) << file << ": " << snap.error;
        return snap.ink ? snap.ink->strokes() : std::vector<ink::Stroke>{};
    }

    // Every point of every stroke lies inside the canvas, within the form where it was drawn.
    void expectInsideForm(const std::vector<ink::Stroke>& strokes) {
        for (const ink::Stroke& s : strokes) {
            for (std::size_t i = 0; i < s.size(); ++i) {
                const double x = s.x[i] * 96.0 / 2540.0, y = s.y[i] * 96.0 / 2540.0;
                ASSERT_TRUE(x >= 0 && x < kFormWidth && y >= 0 && y < kFormHeight)
                    << "point " << i << " at " << x << ", " << y << " pixels";
            }
        }
    }

    test::TempDir m_root;
    std::unique_ptr<Lab> m_lab;
    std::vector<std::unique_ptr<Process>> m_processes;
};

TEST_F(EndToEnd, ServerRepeatsAHeldKey) {
    // The precondition of the auto-repeat cases: the server really repeats a key held through XTest.
    EXPECT_GT(lab().x().countPressesWhileHeld("space", 1000ms), 5);
}

// The bar held while every core is busy: the server's repeats of the held key must not end the view,
// however late the program's event thread queues them.
TEST_F(EndToEnd, AHeldBarKeepsItsViewOnABusyMachine) {
    lab().writePictures(1, 1);
    const Settings s{.subject = "busy", .stimuli = "1", .forms = "1"};
    Process* runner = nullptr;
    startSubject(runner, s);
    const auto trial = lab().waitForTrial(0);
    ASSERT_TRUE(trial) << "the first trial did not open";
    expectTrialActive(0);

    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::thread::hardware_concurrency() + 2; ++i) {
        load.emplace_back([&busy] {
            while (busy.load(std::memory_order_relaxed)) {
            }
        });
    }
    const auto [press, release] = holdSpace(3000ms);
    busy = false;
    for (std::thread& t : load) {
        t.join();
    }
    expectTrialActive(0);

    const ViewTimes v = readViewTimes(lab().work() / "sub_busy" / "Trial_0" / "view_time.txt");
    EXPECT_EQ(v.error, "");
    ASSERT_EQ(v.views.size(), 1u) << "the held bar gave more than one view";
    EXPECT_GE(v.views[0].second - v.views[0].first, ticksSince(press, release) - 3);
}

// Two trials, untimed views: the bar held 1.5 s gives one view and one snapshot number although the
// server repeats the key; the keyboard comes back after each view, so a second press gives the
// second allowed view and a third press none; every motion report is an ink point.
TEST_F(EndToEnd, UntimedRunToTheEndThenComplete) {
    lab().writePictures(2, 2);
    const Settings s{.subject = "3", .stimuli = "2", .forms = "2", .views = "2"};
    Process* runner = nullptr;
    const auto okPressed = startSubject(runner, s);
    auto trial = lab().waitForTrial(0);
    ASSERT_TRUE(trial) << "the first trial did not open";
    const auto opened = Clock::now();
    expectTrialActive(0);

    constexpr int kMotions = 600;
    drawZigzag(*trial, 20, 20, kMotions);
    const auto [press1, release1] = holdSpace(1500ms);
    const auto back1 = Clock::now();
    expectTrialActive(0);
    drawLine(*trial, 40, 280, 200);
    expectCanvas(*trial, 0, {200});
    const auto [press2, release2] = holdSpace(300ms);
    const auto back2 = Clock::now();
    expectTrialActive(0);
    // No views left: the bar does nothing.
    lab().x().key("space", true);
    lab().x().settle(600ms);
    EXPECT_FALSE(lab().stimulusWindow()) << "a third view started with two allowed";
    lab().x().key("space", false);
    const auto next1 = Clock::now();
    clickNext(*trial);
    trial = lab().waitForTrial(1);
    ASSERT_TRUE(trial) << "Next did not open the second trial";
    const auto opened2 = Clock::now();
    expectTrialActive(1);
    drawLine(*trial, 30, 200, 100);
    expectCanvas(*trial, 1, {100});
    const auto next2 = Clock::now();
    clickNext(*trial);
    expectEnded(*runner);
    const auto ended = Clock::now();

    const fs::path sub = lab().work() / "sub_3";
    EXPECT_EQ(readFile(sub / "data.txt"), crlf({" 0 ", " 1 ", " 2 ", " 0 ", " 1 ", " 2 "}));
    EXPECT_EQ(test::listFolder(sub), (std::vector<std::string>{"Trial_0", "Trial_1", "data.txt"}));
    EXPECT_EQ(test::listFolder(sub / "Trial_0"),
              (std::vector<std::string>{"0.tvr", "1.tvr", "2.tvr", "draw_time.txt", "view_time.txt"}));
    EXPECT_EQ(test::listFolder(sub / "Trial_1"),
              (std::vector<std::string>{"0.tvr", "draw_time.txt", "view_time.txt"}));

    // draw_time.txt: the form, then one line per snapshot number, in order, on the trial's clock.
    const DrawTimes d0 = readDrawTimes(sub / "Trial_0" / "draw_time.txt");
    EXPECT_EQ(d0.error, "");
    EXPECT_FALSE(d0.partialTail);
    EXPECT_EQ(d0.formPath, std::string(".\\images\\form0.bmp"));
    ASSERT_EQ(d0.lines.size(), 3u);
    const Clock::time_point events[] = {press1, press2, next1};
    const Clock::time_point seen[] = {back1, back2, ended};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d0.lines[i].first, static_cast<long>(i));
        EXPECT_GE(d0.lines[i].second, ticksSince(opened, events[i]) - 1) << "line " << i;
        EXPECT_LE(d0.lines[i].second, ticksSince(okPressed, seen[i]) + 1) << "line " << i;
    }
    // view_time.txt: one line per view; each starts at its snapshot's draw time and lasts as long
    // as the bar was held.
    const ViewTimes v0 = readViewTimes(sub / "Trial_0" / "view_time.txt");
    EXPECT_EQ(v0.error, "");
    EXPECT_FALSE(v0.partialTail);
    ASSERT_EQ(v0.views.size(), 2u);
    EXPECT_EQ(v0.views[0].first, d0.lines[0].second);
    EXPECT_EQ(v0.views[1].first, d0.lines[1].second);
    EXPECT_LE(std::abs(v0.views[0].second - v0.views[0].first - ticksSince(press1, release1)), 2);
    EXPECT_LE(std::abs(v0.views[1].second - v0.views[1].first - ticksSince(press2, release2)), 2);
    EXPECT_LE(v0.views[0].second, d0.lines[1].second);

    const DrawTimes d1 = readDrawTimes(sub / "Trial_1" / "draw_time.txt");
    EXPECT_EQ(d1.error, "");
    EXPECT_EQ(d1.formPath, std::string(".\\images\\form1.bmp"));
    ASSERT_EQ(d1.lines.size(), 1u);
    EXPECT_EQ(d1.lines[0].first, 0);
    EXPECT_GE(d1.lines[0].second, ticksSince(opened2, next2) - 1);
    EXPECT_LE(d1.lines[0].second, ticksSince(next1, ended) + 1);
    EXPECT_EQ(readFile(sub / "Trial_1" / "view_time.txt"), "");

    // The ink: the zigzag with every motion report, then the line, then the next trial's line.
    const auto s0 = strokesOf(sub / "Trial_0" / "0.tvr");
    ASSERT_EQ(s0.size(), 1u);
    const double recorded = 100.0 * static_cast<double>(s0[0].size()) / kMotions;
    std::cout << "motion reports recorded as ink points: " << recorded << " % of " << kMotions << "\n";
    EXPECT_GE(recorded, 99.5);
    EXPECT_LE(s0[0].size(), static_cast<std::size_t>(kMotions) + 1);
    expectInsideForm(s0);
    const auto s1 = strokesOf(sub / "Trial_0" / "1.tvr");
    ASSERT_EQ(s1.size(), 2u);
    EXPECT_EQ(s1[0].x, s0[0].x);
    expectInsideForm(s1);
    EXPECT_EQ(strokesOf(sub / "Trial_0" / "2.tvr").size(), 2u);
    const auto t1 = strokesOf(sub / "Trial_1" / "0.tvr");
    ASSERT_EQ(t1.size(), 1u);
    expectInsideForm(t1);

    expectCompleteOnRestart(s);
}

// Timed views of one second: a press gives a view that ends by itself at its length, whatever key
// is released meanwhile; "Close" stores the next position, so the next start is complete.
TEST_F(EndToEnd, TimedViewsThenCloseThenComplete) {
    if (!useWindowManager()) {
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps installs it)";
    }
    lab().writePictures(1, 1);
    const Settings s{.subject = "t1", .stimuli = "1", .forms = "1", .timed = true, .seconds = "1",
                     .views = "2"};
    Process* runner = nullptr;
    startSubject(runner, s);
    const auto trial = lab().waitForTrial(0);
    ASSERT_TRUE(trial);
    expectTrialActive(0);
    drawLine(*trial, 30, 250, 50);

    std::vector<long> shownMs;
    for (int view = 0; view < 2; ++view) {
        const auto pressed = Clock::now();
        lab().x().tap("space");
        ASSERT_TRUE(lab().waitForStimulus(true, 10s)) << "view " << view << " did not start";
        const auto up = Clock::now();
        // A release in timed mode changes nothing.
        lab().x().tap("a");
        lab().x().settle(300ms);
        EXPECT_TRUE(lab().stimulusWindow()) << "a key release ended a timed view";
        ASSERT_TRUE(lab().waitForStimulus(false, 10s)) << "the timed view did not end";
        const auto down = Clock::now();
        shownMs.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(down - pressed).count()));
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(down - up).count(), 800);
        expectTrialActive(0);
    }
    clickClose(*trial);
    expectEnded(*runner);

    const fs::path sub = lab().work() / "sub_t1";
    EXPECT_EQ(readFile(sub / "data.txt"), crlf({" 0 ", " 1 ", " 0 ", " 1 "}));
    const DrawTimes d = readDrawTimes(sub / "Trial_0" / "draw_time.txt");
    EXPECT_EQ(d.error, "");
    ASSERT_EQ(d.lines.size(), 3u);
    const ViewTimes v = readViewTimes(sub / "Trial_0" / "view_time.txt");
    EXPECT_EQ(v.error, "");
    ASSERT_EQ(v.views.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(d.lines[i].first, static_cast<long>(i));
        EXPECT_EQ(v.views[i].first, d.lines[i].second);
        // Ten ticks of the view clock; the drawing clock may pass one boundary more.
        const long length = v.views[i].second - v.views[i].first;
        EXPECT_TRUE(length == 10 || length == 11) << "view " << i << " lasted " << length << " ticks";
        EXPECT_LT(shownMs[i], 1700) << "view " << i;
    }
    EXPECT_EQ(d.lines[2].first, 2);
    for (const char* name : {"0.tvr", "1.tvr", "2.tvr"}) {
        const auto strokes = strokesOf(sub / "Trial_0" / name);
        EXPECT_EQ(strokes.size(), 1u) << name;
        expectInsideForm(strokes);
    }

    expectCompleteOnRestart(s);
}

// A run closed in its second trial and resumed: the stored orders are taken up again and the next
// trial opens; the trial that was closed keeps its final snapshot.
TEST_F(EndToEnd, ClosedMidwayThenResumed) {
    if (!useWindowManager()) {
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps installs it)";
    }
    lab().writePictures(3, 3);
    const Settings s{.subject = "12", .stimuli = "3", .forms = "3", .random = true};
    Process* runner = nullptr;
    startSubject(runner, s);
    auto trial = lab().waitForTrial(0);
    ASSERT_TRUE(trial);
    expectTrialActive(0);
    drawLine(*trial, 30, 250, 60);
    clickNext(*trial);
    trial = lab().waitForTrial(1);
    ASSERT_TRUE(trial);
    expectTrialActive(1);
    drawLine(*trial, 30, 250, 90);
    drawLine(*trial, 30, 250, 120);
    clickClose(*trial);
    expectEnded(*runner);

    const fs::path sub = lab().work() / "sub_12";
    const SubjectFile stored = readSubjectFile(sub / "data.txt");
    ASSERT_EQ(stored.error, "");
    ASSERT_EQ(stored.numbers.size(), 8u);
    // Three stimuli shuffled: a single cycle, never an entry in its own place; "Match" copies it.
    const std::vector<long> order(stored.numbers.begin(), stored.numbers.begin() + 3);
    EXPECT_TRUE(order == (std::vector<long>{1, 2, 0}) || order == (std::vector<long>{2, 0, 1}));
    EXPECT_EQ(stored.numbers[3], 2);
    EXPECT_EQ(std::vector<long>(stored.numbers.begin() + 4, stored.numbers.begin() + 7), order);
    EXPECT_EQ(stored.numbers[7], 2);
    const fs::path closedTrial = sub / ("Trial_" + std::to_string(order[1]));
    EXPECT_EQ(strokesOf(closedTrial / "0.tvr").size(), 2u);
    const DrawTimes closedTimes = readDrawTimes(closedTrial / "draw_time.txt");
    EXPECT_EQ(closedTimes.formPath, ".\\images\\form" + std::to_string(order[1]) + ".bmp");
    EXPECT_EQ(closedTimes.lines.size(), 1u);

    startSubject(runner, s);
    trial = lab().waitForTrial(2);
    ASSERT_TRUE(trial) << "the resumed subject did not open its third trial";
    expectTrialActive(2);
    drawLine(*trial, 30, 250, 150);
    clickNext(*trial);
    expectEnded(*runner);

    EXPECT_EQ(readSubjectFile(sub / "data.txt").numbers,
              (std::vector<long>{order[0], order[1], order[2], 3, order[0], order[1], order[2], 3}));
    std::vector<std::string> trials;
    for (long n : order) {
        trials.push_back("Trial_" + std::to_string(n));
    }
    trials.push_back("data.txt");
    std::sort(trials.begin(), trials.end());
    EXPECT_EQ(test::listFolder(sub), trials);
    const fs::path last = sub / ("Trial_" + std::to_string(order[2]));
    EXPECT_EQ(readDrawTimes(last / "draw_time.txt").formPath,
              ".\\images\\form" + std::to_string(order[2]) + ".bmp");
    EXPECT_EQ(strokesOf(last / "0.tvr").size(), 1u);
}

// The viewer opens a snapshot through its file dialog and steps through the trial: each snapshot's
// ink shows over the form where it was drawn, and the bounds give "No More Files".
TEST_F(EndToEnd, ViewerStepsThroughASavedTrial) {
    lab().writePictures(1, 1);
    const Settings s{.subject = "v", .stimuli = "1", .forms = "1", .saveStroke = true};
    Process* runner = nullptr;
    startSubject(runner, s);
    const auto trial = lab().waitForTrial(0);
    ASSERT_TRUE(trial);
    expectTrialActive(0);
    drawLine(*trial, 40, 200, 60);   // pen lift: snapshot 0
    drawLine(*trial, 40, 200, 140);  // snapshot 1
    clickNext(*trial);               // snapshot 2, the end
    expectEnded(*runner);
    const fs::path folder = lab().work() / "sub_v" / "Trial_0";
    ASSERT_EQ(readDrawTimes(folder / "draw_time.txt").lines.size(), 3u);

    Process& viewer = start(lab().startViewer());
    const auto window = lab().x().waitForWindow(
        "Tavrin", [](const WindowInfo& w) { return w.title == "Tavrin" && w.geometry.width >= 400; });
    ASSERT_TRUE(window) << "the viewer window did not show";
    const int column = static_cast<int>(std::floor(window->frame.width - 1000.0 / 15.0 + 0.5));
    const auto button = [&](int topTw) {
        return std::pair{window->geometry.x + column + px(855) / 2, window->geometry.y + px(topTw) + px(495) / 2};
    };
    const auto [openX, openY] = button(120);
    const auto [nextX, nextY] = button(840);
    const auto [backX, backY] = button(1560);

    lab().x().click(openX, openY);
    const auto dialog = lab().x().waitForWindow(
        "", [](const WindowInfo& w) { return w.title != "Tavrin" && w.geometry.width > 200; });
    ASSERT_TRUE(dialog) << "the file dialog did not show";
    lab().x().moveMouse(dialog->geometry.centreX(), dialog->geometry.centreY());
    ASSERT_TRUE(waitForFocus(dialog->id)) << "the file dialog did not take the keyboard";
    lab().x().settle(200ms);
    lab().x().type((folder / "0.tvr").string());
    lab().x().tap("Return");
    ASSERT_TRUE(lab().x().waitForNoWindow("", [&](const WindowInfo& w) { return w.id == dialog->id; }))
        << "the file dialog did not close";

    // Snapshot k shows the first k + 1 lines (the last one twice: the final snapshot), over the form.
    // Waits until the window shows the snapshot: it repaints when the viewer gets round to it.
    const auto expectShown = [&](bool lowerLine, const char* what) {
        const Rect& g = window->geometry;
        const auto inked = [&](const Image& i, int row) { return darkest(i, g.x + 120, g.y + row) < 200; };
        const auto img = waitForScreen(g, [&](const Image& i) {
            return i.at(g.x + 250, g.y + 200) == kFormColour && inked(i, 60) && inked(i, 140) == lowerLine;
        });
        ASSERT_TRUE(img);
        EXPECT_EQ(img->at(g.x + 250, g.y + 200), kFormColour) << what << ": the form does not show under the ink";
        EXPECT_TRUE(inked(*img, 60)) << what << ": the first line does not show";
        EXPECT_EQ(inked(*img, 140), lowerLine) << what << ": the second line " << (lowerLine ? "does not show" : "shows");
    };
    expectShown(false, "snapshot 0");
    lab().x().click(nextX, nextY);
    expectShown(true, "snapshot 1");
    lab().x().click(nextX, nextY);
    expectShown(true, "snapshot 2");
    lab().x().click(nextX, nextY);
    auto box = lab().waitForMessageBox(5s, window->id);
    ASSERT_TRUE(box) << "no \"No More Files\" past the last snapshot";
    lab().acknowledge(*box);
    ASSERT_TRUE(lab().x().waitForNoWindow("", [&](const WindowInfo& w) { return w.id == box->id; }));
    lab().x().click(backX, backY);
    lab().x().click(backX, backY);
    expectShown(false, "back at snapshot 0");
    lab().x().click(backX, backY);
    box = lab().waitForMessageBox(5s, window->id);
    ASSERT_TRUE(box) << "no \"No More Files\" before snapshot 0";
    lab().acknowledge(*box);
    EXPECT_TRUE(viewer.running());
}

// The same views under a window manager, which decides itself which window gets the keyboard.
TEST_F(EndToEnd, ViewsUnderAWindowManager) {
    if (!useWindowManager()) {
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps installs it)";
    }
    lab().writePictures(1, 1);
    const Settings s{.subject = "wm", .stimuli = "1", .forms = "1", .views = "2"};
    Process* runner = nullptr;
    startSubject(runner, s);
    const auto trial = lab().waitForTrial(0);
    ASSERT_TRUE(trial);
    expectTrialActive(0);
    // A fast mouse: a report every millisecond.
    constexpr int kMotions = 1000;
    drawZigzag(*trial, 20, 20, kMotions, 1000us);
    holdSpace(1500ms);
    expectTrialActive(0);
    holdSpace(300ms);
    expectTrialActive(0);
    const auto again = lab().waitForTrial(0);
    ASSERT_TRUE(again);
    clickNext(*again);
    expectEnded(*runner);

    const fs::path t = lab().work() / "sub_wm" / "Trial_0";
    EXPECT_EQ(readDrawTimes(t / "draw_time.txt").lines.size(), 3u);
    EXPECT_EQ(readViewTimes(t / "view_time.txt").views.size(), 2u);
    const auto strokes = strokesOf(t / "0.tvr");
    ASSERT_EQ(strokes.size(), 1u);
    const double recorded = 100.0 * static_cast<double>(strokes[0].size()) / kMotions;
    std::cout << "motion reports recorded as ink points at 1 kHz: " << recorded << " % of " << kMotions
              << "\n";
    EXPECT_GE(recorded, 99.5);
    expectInsideForm(strokes);
}

}  // namespace
}  // namespace tavrin::e2e

namespace tavrin::e2e {
namespace {

// Reports that queue up while the program is behind (here: sent back to back, each taken by the
// server before the next) must still all become ink points, not be merged into fewer.
TEST_F(EndToEnd, MotionReportsQueuedWhileTheProgramLagsAllBecomeInk) {
    lab().writePictures(1, 1);
    const Settings s{.subject = "m", .stimuli = "1", .forms = "1"};
    Process* runner = nullptr;
    startSubject(runner, s);
    const auto trial = lab().waitForTrial(0);
    ASSERT_TRUE(trial);
    expectTrialActive(0);
    constexpr int kMotions = 1000;
    drawZigzag(*trial, 20, 20, kMotions, 0us);
    clickNext(*trial);
    expectEnded(*runner);
    const auto strokes = strokesOf(lab().work() / "sub_m" / "Trial_0" / "0.tvr");
    ASSERT_EQ(strokes.size(), 1u);
    const double recorded = 100.0 * static_cast<double>(strokes[0].size()) / kMotions;
    std::cout << "motion reports recorded as ink points, back to back: " << recorded << " % of "
              << kMotions << "\n";
    EXPECT_GE(recorded, 99.5);
    expectInsideForm(strokes);
}

}  // namespace
}  // namespace tavrin::e2e
