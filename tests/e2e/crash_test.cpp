// Crash safety: the runner is driven through whole subjects (setup, strokes with a snapshot at every
// pen lift, untimed views, "Next", sometimes "Close") and killed with SIGKILL at random moments.
// After every kill each file left behind must be whole: every snapshot decodes, data.txt holds
// exactly the numbers the counts need, the logs lose at most the line in flight, and the next start
// of the subject opens the trial its data.txt names (or says the experiment is complete).
//
// TAVRIN_CRASH_KILLS (default 200), TAVRIN_CRASH_SERVERS (default 8) and TAVRIN_CRASH_SEED
// (default fixed) set the number of kills, the parallel X servers and the random moments.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "tests/e2e/lab.h"
#include "tests/support/testsupport.h"

namespace tavrin::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTrials = 3;  // stimuli and forms, matched

// from_chars leaves out untouched when it finds no number or one too large for long, so such a
// value gives the fallback. Only the leading number counts: "12abc" yields 12.
long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    long out = fallback;
    if (v && *v) {
        std::from_chars(v, v + std::strlen(v), out);
    }
    return out;
}

// Kills a process at a moment unless the episode ends first. Through a pidfd, so that a process
// that has ended and been reaped meanwhile can never be mistaken for another one.
class Killer {
public:
    // The thread starts in the initialiser list and uses the mutex, the condition variable and
    // both flags at once, so m_thread must stay the last member declared: members are constructed
    // in declaration order.
    Killer(int pid, Clock::time_point when)
        : m_pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
          m_thread([this, when] {
              std::unique_lock lock(m_mutex);
              // wait_until returns the predicate's value, so false means that the moment came
              // without a cancel. If no pidfd could be opened, nothing is sent and m_fired stays
              // false.
              if (!m_cv.wait_until(lock, when, [this] { return m_cancelled; }) && m_pidfd >= 0) {
                  // Sending can also succeed on a process that has exited but has not been reaped,
                  // so m_fired alone does not prove that the signal ended it; episode looks at the
                  // exit status as well.
                  m_fired = ::syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0) == 0;
              }
          }) {}
    // The thread is joined before the descriptor is closed, so it cannot signal through a closed
    // or reused number.
    ~Killer() {
        cancel();
        if (m_pidfd >= 0) {
            ::close(m_pidfd);
        }
    }
    // May be called repeatedly: fired calls it and the destructor calls it again, when joinable is
    // already false. The lock is released before the join because the thread needs the mutex to
    // leave its wait.
    void cancel() {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // Calls off a kill that is still pending, so ask only once the process has had its time. The
    // join inside cancel is what makes reading m_fired without the lock correct.
    bool fired() {
        cancel();
        return m_fired;
    }

private:
    int m_pidfd;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_cancelled = false;
    bool m_fired = false;
    std::thread m_thread;
};

// Used in two ways: as a worker's running result, and as a throwaway collector for one
// checkSubject call, from which the caller takes only the part it wants.
struct Tally {
    long kills = 0;
    long killsInTrial = 0;  // kills after the trial window had shown
    long selfEnded = 0;  // runs that reached their own end (Close, the last Next) before the kill
    long completeStarts = 0;
    long partialTails = 0;
    long staleTemporaries = 0;
    long snapshotsChecked = 0;
    long renamedTrials = 0;
    std::vector<std::string> problems;
};

// The trial the next start of a subject must open, from its data.txt: nothing stored is position
// 0; the stored next position otherwise; kTrials when the subject is complete.
struct Stored {
    bool valid = true;
    int position = 0;
};

// A file with content must hold 2 * 3 + 2 = 8 numbers: the stimulus order, the next position, the
// form order and the position again. For example 1 0 2 1 1 0 2 1 gives position 1. An absent or
// empty file counts as a subject with nothing stored; anything else that does not fit is reported
// and returned as invalid.
Stored storedPosition(const fs::path& subject, std::vector<std::string>& problems) {
    const fs::path data = subject / "data.txt";
    if (!fs::exists(data) || fs::file_size(data) == 0) {
        return {};
    }
    const SubjectFile f = readSubjectFile(data);
    if (!f.error.empty() || f.numbers.size() != 2 * kTrials + 2) {
        problems.push_back(data.string() + ": " +
                           (f.error.empty() ? std::to_string(f.numbers.size()) + " numbers" : f.error) +
                           ": \"" + readFile(data) + "\"");
        return {false, 0};
    }
    std::vector<long> order(f.numbers.begin(), f.numbers.begin() + kTrials);
    std::vector<long> forms(f.numbers.begin() + kTrials + 1, f.numbers.begin() + 2 * kTrials + 1);
    std::vector<long> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    const long position = f.numbers[kTrials];
    // The order must be a permutation of 0, 1, 2, and the forms must repeat it because stimuli and
    // forms are matched. Position 0 is refused here since it is expressed by having no numbers at
    // all; 3 means complete.
    if (sorted != std::vector<long>{0, 1, 2} || forms != order || position < 1 || position > kTrials ||
        f.numbers[2 * kTrials + 1] != position) {
        problems.push_back(data.string() + " holds numbers no run writes: \"" + readFile(data) + "\"");
        return {false, 0};
    }
    return {true, static_cast<int>(position)};
}

// Every file of a subject folder is whole.
void checkSubject(const fs::path& subject, Tally& tally) {
    auto& problems = tally.problems;
    // Called for the problems it records; the position itself is not needed here.
    storedPosition(subject, problems);
    for (const auto& entry : fs::directory_iterator(subject)) {
        const std::string name = entry.path().filename().string();
        if (name == "data.txt") {
            continue;
        }
        // A temporary file is what a kill in the middle of a save may leave, so it is counted and
        // not reported as a problem.
        if (name == ".data.txt.tmp") {
            ++tally.staleTemporaries;
            continue;
        }
        if (name.rfind("Trial_", 0) != 0 || !entry.is_directory()) {
            problems.push_back(entry.path().string() + ": a file no run writes");
            continue;
        }
        // Drops the six characters of "Trial_". A name with a dot after that is a folder kept
        // under a new name: "Trial_2.x" is reduced to stem "2", so its form line is still compared
        // with form2.bmp.
        std::string stem = name.substr(6);
        if (stem.find('.') != std::string::npos) {
            ++tally.renamedTrials;
            stem = stem.substr(0, stem.find('.'));
        }
        const fs::path trial = entry.path();
        const DrawTimes draw = readDrawTimes(trial / "draw_time.txt");
        const ViewTimes views = readViewTimes(trial / "view_time.txt");
        tally.partialTails += (draw.partialTail ? 1 : 0) + (views.partialTail ? 1 : 0);
        if (!draw.error.empty()) {
            problems.push_back((trial / "draw_time.txt").string() + ": " + draw.error);
        }
        if (!views.error.empty()) {
            problems.push_back((trial / "view_time.txt").string() + ": " + views.error);
        }
        // A log without a form line passes, since the kill may have come before that line was
        // written.
        if (draw.formPath && *draw.formPath != ".\\images\\form" + stem + ".bmp") {
            problems.push_back((trial / "draw_time.txt").string() + ": form line \"" + *draw.formPath + "\"");
        }
        // Line i must belong to snapshot i, counted from 0. The check stops at the first mismatch,
        // because one lost or doubled line would shift all that follow and flood the report.
        for (std::size_t i = 0; i < draw.lines.size(); ++i) {
            if (draw.lines[i].first != static_cast<long>(i)) {
                problems.push_back((trial / "draw_time.txt").string() + ": line for snapshot " +
                                   std::to_string(draw.lines[i].first) + " in place " + std::to_string(i));
                break;
            }
        }
        // Snapshots: each decodes whole; none is numbered past the logged lines (the one in flight
        // aside); every logged line but the last has its snapshot; the ink only grows.
        std::vector<std::pair<long, std::size_t>> strokes;
        for (const auto& f : fs::directory_iterator(trial)) {
            const std::string fname = f.path().filename().string();
            if (fname == "draw_time.txt" || fname == "view_time.txt") {
                continue;
            }
            // ".tvr.tmp" alone is 8 characters, so the length test demands something in front of
            // it.
            if (fname.front() == '.' && fname.size() > 8 && fname.ends_with(".tvr.tmp")) {
                ++tally.staleTemporaries;
                continue;
            }
            long k = -1;
            const auto [end, ec] = std::from_chars(fname.data(), fname.data() + fname.size(), k);
            // end points into fname just behind the digits, so the rest of the name up to its
            // terminator must be exactly ".tvr"; "3.tvr.bak" is reported.
            if (ec != std::errc() || std::string(end) != ".tvr") {
                problems.push_back(f.path().string() + ": a file no run writes");
                continue;
            }
            const Snapshot snap = readSnapshot(f.path());
            ++tally.snapshotsChecked;
            if (!snap.ink) {
                problems.push_back(f.path().string() + ": " + snap.error);
                continue;
            }
            if (k > static_cast<long>(draw.lines.size())) {
                problems.push_back(f.path().string() + ": numbered past the " +
                                   std::to_string(draw.lines.size()) + " logged lines");
            }
            strokes.emplace_back(k, snap.ink->strokes().size());
        }
        // Directory iteration has no defined order. Sorting the pairs orders them by snapshot
        // number, so 10 comes after 9, as it would not by file name. Equal stroke counts in
        // neighbours are accepted.
        std::sort(strokes.begin(), strokes.end());
        for (std::size_t i = 0; i + 1 < strokes.size(); ++i) {
            if (strokes[i].second > strokes[i + 1].second) {
                problems.push_back(trial.string() + ": snapshot " + std::to_string(strokes[i + 1].first) +
                                   " holds fewer strokes than " + std::to_string(strokes[i].first));
            }
        }
        // The last logged line may lack its snapshot: with three lines only 0.tvr and 1.tvr are
        // required. Writing the bound as i + 1 also keeps an empty log from wrapping the unsigned
        // size.
        for (std::size_t i = 0; i + 1 < draw.lines.size(); ++i) {
            if (!fs::exists(trial / (std::to_string(i) + ".tvr"))) {
                problems.push_back(trial.string() + ": line " + std::to_string(i) + " logged, snapshot missing");
            }
        }
    }
}

// Runs one share of the kills on a lab of its own. It starts the same subject again and again,
// taking the trial to expect from data.txt before each start, and goes on to the next subject once
// that one is complete. All state is per worker, so workers on different threads need no locking
// between them.
class Worker {
public:
    Worker(int index, int kills, std::uint64_t seed, const fs::path& root)
        : m_index(index), m_kills(kills), m_random(seed), m_root(root) {}

    Tally run() {
        Lab lab(m_root, true);
        if (!lab.ok()) {
            m_tally.problems.push_back("no X server could be started");
            return m_tally;
        }
        m_lab = &lab;
        m_closeReachable = lab.hasWindowManager();
        lab.writePictures(kTrials, kTrials);
        int subject = 0;
        int episodes = 0;
        // Besides the kill count, two limits end the loop: five problems, and ten turns per wanted
        // kill plus ten, so 25 kills allow at most 260 turns. Without the turn limit, runs that
        // kept ending by themselves could hold the test up indefinitely.
        while (m_tally.kills < m_kills && m_tally.problems.size() < 5 && episodes < 10 * m_kills + 10) {
            ++episodes;
            const fs::path folder = lab.work() / ("sub_c" + std::to_string(subject));
            const Stored stored = fs::exists(folder) ? storedPosition(folder, m_tally.problems) : Stored{};
            if (!stored.valid) {
                // With an unusable data.txt there is no position to expect, and storedPosition has
                // already recorded why.
                break;
            }
            if (stored.position == kTrials) {
                // Every so often the finished subject is started once more: "Experiment Complete".
                if (subject % 4 == 0) {
                    expectComplete(subject);
                }
                ++subject;
                continue;
            }
            episode(subject, stored.position);
            if (fs::exists(folder)) {
                // A fresh tally for each check, of which only the problems are kept: the same
                // folder is examined after every episode on its subject, and adding its counters
                // each time would count the same files repeatedly.
                Tally check;
                checkSubject(folder, check);
                for (const std::string& p : check.problems) {
                    problem(p);
                }
            }
        }
        // The last subject resumes once more after the last kill.
        const fs::path folder = lab.work() / ("sub_c" + std::to_string(subject));
        const Stored stored = fs::exists(folder) ? storedPosition(folder, m_tally.problems) : Stored{};
        if (stored.valid && stored.position < kTrials) {
            auto runner = lab.startRunner();
            if (acceptSetup(*runner, subject) && !lab.waitForTrial(stored.position)) {
                problem("the last restart of subject c" + std::to_string(subject) + " opened no trial " +
                        std::to_string(stored.position));
            }
        }
        // What the kills left, counted once over every subject.
        for (const auto& entry : fs::directory_iterator(lab.work())) {
            if (entry.path().filename().string().rfind("sub_", 0) == 0) {
                Tally stats;
                checkSubject(entry.path(), stats);
                m_tally.partialTails += stats.partialTails;
                m_tally.staleTemporaries += stats.staleTemporaries;
                m_tally.snapshotsChecked += stats.snapshotsChecked;
                m_tally.renamedTrials += stats.renamedTrials;
            }
        }
        m_lab = nullptr;
        return m_tally;
    }

private:
    void problem(const std::string& what) {
        m_tally.problems.push_back("server " + std::to_string(m_index) + ": " + what);
    }

    // Returns false when no dialog came. That is a problem only if the runner is still alive,
    // because the killer may strike before the dialog shows. True means that OK was pressed, not
    // that the program accepted the settings.
    bool acceptSetup(Process& runner, int subject) {
        const auto dialog = m_lab->waitForSetupDialog(15s);
        if (!dialog) {
            if (runner.running()) {
                problem("no setup dialog");
            }
            return false;
        }
        // The subject name has to agree with the "sub_c" folder that run looks in: subject 4 is
        // "c4" here and "sub_c4" there.
        const Settings s{.subject = "c" + std::to_string(subject), .stimuli = std::to_string(kTrials),
                         .forms = std::to_string(kTrials), .saveStroke = true, .views = "9"};
        m_lab->fillSetup(*dialog, s);
        m_lab->pressSetupOk(*dialog);
        return true;
    }

    void expectComplete(int subject) {
        // Taken before the program starts, so that a change made during its startup shows up in
        // the comparison at the end. No killer runs here, which is why any status but 0 is a
        // problem.
        const auto before = treeContents(m_lab->work());
        auto runner = m_lab->startRunner();
        if (!acceptSetup(*runner, subject)) {
            return;
        }
        const auto box = m_lab->waitForMessageBox(15s);
        if (!box) {
            problem("a finished subject showed no message at its start");
            return;
        }
        m_lab->acknowledge(*box);
        const auto status = runner->wait(15s);
        if (!status || *status != 0) {
            problem("the program did not end cleanly after \"Experiment Complete\"");
        }
        if (treeContents(m_lab->work()) != before) {
            problem("\"Experiment Complete\" changed files");
        }
        ++m_tally.completeStarts;
    }

    // One start of the subject, killed at a random moment unless it ends first.
    void episode(int subject, int position) {
        auto runner = m_lab->startRunner();
        m_trialSeen = false;
        std::uniform_int_distribution<int> delay(200, 4000);
        // The delay counts from the launch, so a short one can hit the setup and a longer one the
        // trials. The killer is declared after runner and is therefore destroyed before it.
        Killer killer(runner->pid(), Clock::now() + std::chrono::milliseconds(delay(m_random)));
        if (acceptSetup(*runner, subject)) {
            drive(*runner, position);
        }
        // Nothing stays held on the server for the next start.
        m_lab->x().key("space", false);
        m_lab->x().button(1, false);
        // This wait must come before fired, which cancels a pending kill. The latest kill comes 4
        // s after the launch, well within the 15 s, so a runner still alive after the wait counts
        // as hung.
        const auto status = runner->wait(15s);
        const bool killed = killer.fired();
        if (!status) {
            problem("subject c" + std::to_string(subject) + ": the runner hung");
            // The hung runner is removed so that it does not share the X server with the next
            // start. This kill is not added to the tally.
            runner->kill(SIGKILL);
            runner->wait(5s);
        } else if (*status == 128 + SIGKILL && killed) {
            // Status 137 (128 + 9) counts only together with the killer's own success; a SIGKILL
            // from elsewhere falls through to the problem branch.
            ++m_tally.kills;
            m_tally.killsInTrial += m_trialSeen ? 1 : 0;
        } else if (*status == 0) {
            // Status 0 counts as the runner's own end even if the signal was still delivered after
            // it had exited.
            ++m_tally.selfEnded;
        } else {
            problem("subject c" + std::to_string(subject) + ": the runner ended with status " +
                    std::to_string(*status));
        }
    }

    // The participant's script, from the trial that must open until the program ends.
    void drive(Process& runner, int position) {
        std::uniform_int_distribution<int> dice(0, 99);
        std::uniform_int_distribution<int> row(15, kFormHeight - 15);
        std::optional<WindowInfo> trial;
        const auto deadline = Clock::now() + 15s;
        // Short waits let the loop notice soon that the runner was killed. The message box is
        // looked for on each turn without a trial, because a box in place of the expected trial
        // would otherwise be reported only as a timeout.
        while (runner.running() && Clock::now() < deadline && !trial) {
            trial = m_lab->waitForTrial(position, 100ms);
            if (!trial && m_lab->waitForMessageBox(10ms)) {
                problem("a message instead of trial " + std::to_string(position) + " at the restart");
                return;
            }
        }
        if (!trial) {
            // A runner that is gone is the expected result of a kill, so silence here is right;
            // episode judges its exit status.
            if (runner.running()) {
                problem("trial " + std::to_string(position) + " did not open at the restart");
            }
            return;
        }
        m_trialSeen = true;
        while (runner.running()) {
            // Out of 100 rolls, 50 draw a stroke, 25 view the stimulus, 23 press "Next" and 2
            // press "Close". Without a window manager the last two go to "Next" as well.
            const int roll = dice(m_random);
            if (roll < 50) {
                std::vector<std::pair<int, int>> points;
                const int y = row(m_random);
                for (int x = 20; x < kFormWidth - 20; x += 6) {
                    points.push_back(Lab::canvasPoint(*trial, x, y));
                }
                m_lab->x().drag(points, 1, 1000us);
            } else if (roll < 75) {
                m_lab->x().key("space", true);
                // The results of both stimulus waits are ignored, as the kill may come during the
                // view; the loop condition then ends the script.
                m_lab->waitForStimulus(true, 2s);
                // Holds the view for 50 to 347 ms (50 + 99 * 3).
                m_lab->x().settle(std::chrono::milliseconds(50 + dice(m_random) * 3));
                m_lab->x().key("space", false);
                m_lab->waitForStimulus(false, 2s);
            } else if (roll < 98 || !m_closeReachable) {
                const auto [x, y] = Lab::nextButton(*trial);
                m_lab->x().click(x, y);
                // Position 2 is the last of three, so "Next" there opens no further trial; the
                // script stops and episode waits for the program to end.
                if (position + 1 == kTrials) {
                    return;
                }
                ++position;
                // Forgets the old window, so that the loop below really waits for the new one and
                // later clicks use its geometry.
                trial.reset();
                const auto until = Clock::now() + 10s;
                while (runner.running() && !trial && Clock::now() < until) {
                    trial = m_lab->waitForTrial(position, 100ms);
                }
                if (!trial) {
                    if (runner.running()) {
                        problem("\"Next\" did not open trial " + std::to_string(position));
                    }
                    return;
                }
            } else {
                const auto [x, y] = Lab::closeButton(*trial);
                m_lab->x().click(x, y);
                return;
            }
        }
    }

    int m_index;
    int m_kills;
    // Supplies both the kill delays and the script's choices, so a seed fixes the sequence of
    // draws; where a kill lands in the program still depends on timing.
    std::mt19937_64 m_random;
    fs::path m_root;
    // Points to the Lab local to run and is valid only while run executes; the helpers below run
    // use it without a check.
    Lab* m_lab = nullptr;
    bool m_closeReachable = false;
    bool m_trialSeen = false;
    Tally m_tally;
};

TEST(CrashSafety, EveryFileStaysWholeUnderRandomKills) {
    const long kills = envNumber("TAVRIN_CRASH_KILLS", 200);
    // At least one server, since the count is a divisor below and the size of tallies.
    const long servers = std::max(1L, envNumber("TAVRIN_CRASH_SERVERS", 8));
    const auto seed = static_cast<std::uint64_t>(envNumber("TAVRIN_CRASH_SEED", 20240611));
    test::TempDir root;
    // Sized before the threads start: each writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<Tally> tallies(static_cast<std::size_t>(servers));
    std::vector<std::thread> threads;
    const auto started = Clock::now();
    for (long i = 0; i < servers; ++i) {
        // Spreads the remainder over the first servers: 10 kills on 4 servers give 3, 3, 2 and 2,
        // which add up to exactly 10.
        const int share = static_cast<int>((kills + servers - 1 - i) / servers);
        const fs::path folder = root.path() / ("server" + std::to_string(i));
        fs::create_directories(folder);
        // i, share and folder are captured by value because they change or end with each turn of
        // the loop; tallies and seed are captured by reference and outlive the joins.
        threads.emplace_back([&, i, share, folder] {
            tallies[static_cast<std::size_t>(i)] =
                Worker(static_cast<int>(i), share, seed + static_cast<std::uint64_t>(i), folder).run();
        });
    }
    // The tallies may be read only after all joins, and the temporary folder must outlast the
    // workers that write in it.
    for (auto& t : threads) {
        t.join();
    }
    Tally total;
    for (const Tally& t : tallies) {
        total.kills += t.kills;
        total.killsInTrial += t.killsInTrial;
        total.selfEnded += t.selfEnded;
        total.completeStarts += t.completeStarts;
        total.partialTails += t.partialTails;
        total.staleTemporaries += t.staleTemporaries;
        total.snapshotsChecked += t.snapshotsChecked;
        total.renamedTrials += t.renamedTrials;
        total.problems.insert(total.problems.end(), t.problems.begin(), t.problems.end());
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
    std::cout << "kills " << total.kills << " (" << total.killsInTrial << " during a trial) on "
              << servers << " servers in " << seconds << " s (seed " << seed << "); "
              << total.selfEnded << " runs ended by themselves, " << total.completeStarts
              << " starts of finished subjects; snapshot checks " << total.snapshotsChecked
              << ", trial folders kept under a new name " << total.renamedTrials
              << ", partial last log lines " << total.partialTails << ", stale temporary files "
              << total.staleTemporaries << "\n";
    // Reported from the main thread after the joins; ADD_FAILURE does not end the test, so every
    // problem gets printed.
    for (const std::string& p : total.problems) {
        ADD_FAILURE() << p;
    }
    // A worker that stopped early, for lack of an X server or at one of its limits, leaves the
    // total short, so the test cannot pass with fewer kills than asked for.
    EXPECT_GE(total.kills, kills);
}

}  // namespace
}  // namespace tavrin::e2e
