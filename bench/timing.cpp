// Timing of the real runner on a real X server (Xvfb), driven with synthetic input (XTest):
//  - exposure: how long a timed view's stimulus window is mapped, from X events;
//  - draw times: the logged draw times against the monotonic clock after the runner was stalled;
//  - input to screen: from an injected motion to the damage it causes on the trial window;
//  - points: motion reports injected against ink points in the saved snapshot.
// Each scenario starts its own Xvfb and runner in a temporary folder with pictures of its own.
// Every wait is bounded; every process started here is ended here.

#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ink/isf.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The X headers come last: they define macros (Status, None, True, Bool) that clash with C++ names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

// Each benchmark function builds a Runner, which owns a temporary folder, an X server, an XSession
// on that server and the program under test, and it works the program through injected clicks,
// keys and drags. The results come from two sides: X events stamped on arrival by XSession, and
// the text files and snapshots that the program writes into its trial folder. Runner::start must
// succeed before the other Runner calls, because it finds the trial window and its origin. Every
// scenario adds its rows to the shared list behind goalRows, and main prints that list once all
// benchmarks have run.
extern char** environ;

namespace tavrin::bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime now() { return std::chrono::steady_clock::now(); }

double msBetween(SteadyTime a, SteadyTime b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void sleepFor(std::chrono::microseconds d) { std::this_thread::sleep_for(d); }

// Twips of the runner's layouts to pixels: 15 twips per pixel.
int px(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

// ---------------------------------------------------------------------------------------------
// Processes and folders

class Child {
public:
    // The argument and environment arrays are built completely before the fork, so the child only
    // has to make plain system calls between fork and execve. The program path goes to execve
    // unchanged, with no search through PATH, so argv[0] must be a real path.
    Child(const std::vector<std::string>& argv, const fs::path& dir,
          const std::map<std::string, std::string>& env, const fs::path& log) {
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            // Inherited entries that env replaces are left out, so that each of those names
            // appears once in the new environment. WAYLAND_DISPLAY is dropped too, which keeps a
            // child from finding the desktop session this benchmark was started in.
            if (!env.contains(key) && key != "WAYLAND_DISPLAY") envStrings.push_back(entry);
        }
        for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        // The pointers refer to the strings inside envStrings, so they may be taken only now that
        // the vector has stopped growing. An earlier push_back could have moved the strings.
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        m_pid = ::fork();
        if (m_pid == 0) {
            // The child leaves with _exit, not exit, because it is a copy of this process: exit
            // would run the parent's exit handlers and write out its buffered output a second
            // time. The folder is changed before the log is opened, so a relative log path would
            // be looked up inside dir.
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
                ::close(fd);
            }
            // Standard input is taken from /dev/null, so the child reads end of file there and
            // cannot take input from the terminal.
            const int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0) ::dup2(devnull, 0);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
    }
    // Destruction ends the process and can block for up to about four seconds, two after the
    // SIGTERM and two after the SIGKILL.
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }

    // Asks the kernel without blocking, and reaps the process when it has ended. After that the
    // pid no longer belongs to this child, so m_exited is remembered and waitpid is not called for
    // it again. A failed fork leaves m_pid at -1, which counts as not running.
    bool running() {
        if (m_pid <= 0 || m_exited) return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exited = true;
            return false;
        }
        return true;
    }

    void signal(int sig) {
        // The check comes first because the pid of a reaped process can be given to an unrelated
        // one, and the signal would then hit that.
        if (running()) ::kill(m_pid, sig);
    }

    // Waits for the end of the process, at most timeout.
    bool wait(std::chrono::milliseconds timeout) {
        const SteadyTime deadline = now() + timeout;
        // Polls every 2 ms, as waitpid has no timeout of its own. The process is looked at before
        // the clock, so one that has already ended gives true even with a timeout of zero.
        while (running()) {
            if (now() >= deadline) return false;
            sleepFor(2ms);
        }
        return true;
    }

    void stop() {
        // SIGCONT goes out before SIGTERM because the scenarios stop the program with SIGSTOP: a
        // stopped process does not act on SIGTERM until it is continued. SIGKILL follows only when
        // two seconds were not enough, and the last wait reaps the process.
        if (!running()) return;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGTERM);
        if (wait(2000ms)) return;
        ::kill(m_pid, SIGKILL);
        wait(2000ms);
    }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tavrin-timing-XXXXXX").string();
        if (const char* base = std::getenv("TAVRIN_TIMING_DIR"))
            pattern = (fs::path(base) / "tavrin-timing-XXXXXX").string();
        // mkdtemp replaces the X characters inside pattern itself, so pattern holds the real name
        // afterwards. On failure m_path stays empty, which Runner::start checks before it does
        // anything else.
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // With TAVRIN_TIMING_KEEP set to any value, even an empty one, the folder stays behind
        // with its logs and snapshots. The error_code overload is used so that a failed removal
        // does not throw out of the destructor.
        if (!m_path.empty() && std::getenv("TAVRIN_TIMING_KEEP") == nullptr) fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// A file that does not exist gives an empty string, the same as an empty file. The pollers rely on
// that while the program has not written its file yet.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    const std::string s = readText(file);
    return {s.begin(), s.end()};
}

// Splits at line feeds and removes one carriage return before each. The end of the last line adds
// no empty entry, so "a\r\nb\n" gives two lines, while blank lines in between are kept and count.
// The size of the result therefore serves as the number of records in a log file.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The last number on a line ("3    1.7", "Start :0.5      Stop : 2.3").
std::optional<double> lastNumber(const std::string& line) {
    std::size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos) return std::nullopt;
    // Takes the text after the last space that precedes the final non-space character. In "3
    // 1.7" that space is at index 4, so parsing starts at index 5 and gives 1.7. A line without
    // spaces is parsed from its beginning.
    std::size_t begin = line.find_last_of(' ', end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    double v = 0;
    const auto r = std::from_chars(line.data() + begin, line.data() + end + 1, v);
    if (r.ec != std::errc()) return std::nullopt;
    return v;
}

std::optional<double> numberAfter(const std::string& line, const std::string& label) {
    const std::size_t at = line.find(label);
    if (at == std::string::npos) return std::nullopt;
    // from_chars does not skip leading blanks, so they are skipped here. It stops at the first
    // character that does not belong to the number, so "Start :0.5      Stop : 2.3" gives 0.5 for
    // the label "Start :" and 2.3 for "Stop :".
    std::size_t begin = line.find_first_not_of(' ', at + label.size());
    if (begin == std::string::npos) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(line.data() + begin, line.data() + line.size(), v);
    if (r.ec != std::errc()) return std::nullopt;
    return v;
}

// ---------------------------------------------------------------------------------------------
// The X server and our two connections to it: one sends input and looks windows up, the other
// only receives events, so that the time an event arrives is read as soon as it can be.

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

class Xvfb {
public:
    explicit Xvfb(const fs::path& logDir) {
        // The loop ends as soon as a server is kept in m_child, or when the numbers run out, which
        // leaves ok() false. A number with a lock file or a socket is passed over, even if the
        // server that left it is gone.
        for (int n = 140; n < 240 && !m_child; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(lock) || fs::exists(socket)) continue;
            m_display = ":" + std::to_string(n);
            m_child = std::make_unique<Child>(
                std::vector<std::string>{"/usr/bin/Xvfb", m_display, "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp", "-nocursor", "-noreset"},
                logDir, std::map<std::string, std::string>{}, logDir / "xvfb.log");
            const SteadyTime deadline = now() + 10s;
            // A server is ready once a connection to it succeeds. The loop also ends when the
            // child exits, so a server that cannot start does not cost the full ten seconds.
            while (now() < deadline && m_child->running()) {
                if (Display* d = XOpenDisplay(m_display.c_str())) {
                    // This probe is the server's only client at that moment. The -noreset option
                    // keeps the server from resetting itself when the probe disconnects.
                    XCloseDisplay(d);
                    m_ok = true;
                    break;
                }
                sleepFor(20ms);
            }
            if (!m_ok) m_child.reset();  // taken by another server meanwhile: the next number
        }
    }
    bool ok() const { return m_ok; }
    const std::string& display() const { return m_display; }

private:
    std::string m_display;
    std::unique_ptr<Child> m_child;
    bool m_ok = false;
};

// An event with the time at which it was read from the connection, not the time at which it was
// looked at. Time spent in the queue or in a predicate therefore does not enter the measurements.
struct StampedEvent {
    XEvent event;
    SteadyTime at;
};

class XSession {
public:
    // Every step that fails returns early and leaves m_ok false, so ok() must be checked before
    // the session is used. The destructor copes with a session that is only half set up.
    explicit XSession(const std::string& display) {
        XSetErrorHandler(ignoreXErrors);
        m_in = XOpenDisplay(display.c_str());
        m_ev = XOpenDisplay(display.c_str());
        if (!m_in || !m_ev) return;
        int major = 0, minor = 0, evBase = 0, errBase = 0;
        if (!XTestQueryExtension(m_in, &evBase, &errBase, &major, &minor)) return;
        if (!XDamageQueryExtension(m_ev, &m_damageEventBase, &errBase)) return;
        m_root = XDefaultRootWindow(m_in);
        // Selecting this mask on the root window reports when its direct children are mapped and
        // unmapped. The exposure measurements are built on those MapNotify and UnmapNotify events.
        XSelectInput(m_ev, XDefaultRootWindow(m_ev), SubstructureNotifyMask);
        // Raw motion events count the motion reports the server really made of our requests.
        int xiEvent = 0, xiError = 0, xiMajor = 2, xiMinor = 2;
        // The opcode is kept because extension events of this kind share the type GenericEvent,
        // and only the opcode tells which extension sent them. XIQueryVersion has to announce the
        // client's version before other XInput 2 requests are made.
        if (!XQueryExtension(m_ev, "XInputExtension", &m_xiOpcode, &xiEvent, &xiError) ||
            XIQueryVersion(m_ev, &xiMajor, &xiMinor) != Success)
            return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(m_ev, XDefaultRootWindow(m_ev), &mask, 1);
        // The round trip makes sure the server has the event selections in force before the
        // constructor returns, so a window mapped right afterwards is reported.
        XSync(m_ev, False);
        m_ok = true;
    }
    ~XSession() {
        if (m_damage != 0) XDamageDestroy(m_ev, m_damage);
        if (m_in) XCloseDisplay(m_in);
        if (m_ev) XCloseDisplay(m_ev);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    bool ok() const { return m_ok; }

    // Reads the title over the input connection. Predicates can therefore call it from inside
    // waitFor without disturbing the event connection. A window without a name, or one that has
    // gone, gives an empty string.
    std::string title(Window w) {
        char* name = nullptr;
        std::string t;
        if (XFetchName(m_in, w, &name) && name != nullptr) {
            t = name;
            XFree(name);
        }
        return t;
    }

    // A mapped child of the root whose title starts with prefix (or equals it when exact).
    std::optional<Window> findWindow(const std::string& prefix, bool exact) {
        Window rootRet = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        std::optional<Window> found;
        if (!XQueryTree(m_in, m_root, &rootRet, &parent, &children, &n)) return found;
        for (unsigned int i = 0; i < n && !found; ++i) {
            XWindowAttributes a{};
            // The attributes are asked for one window at a time, after the list was taken. A
            // window destroyed meanwhile makes the call fail and is passed over, as are windows
            // that are not viewable.
            if (!XGetWindowAttributes(m_in, children[i], &a) || a.map_state != IsViewable) continue;
            const std::string t = title(children[i]);
            if (exact ? t == prefix : t.rfind(prefix, 0) == 0) found = children[i];
        }
        if (children) XFree(children);
        return found;
    }

    std::pair<int, int> origin(Window w) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_in, w, m_root, 0, 0, &x, &y, &child);
        return {x, y};
    }

    std::pair<int, int> size(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(m_in, w, &a);
        return {a.width, a.height};
    }

    void move(int x, int y) {
        // The screen argument -1 means the screen the pointer is on, and the delay is 0. XFlush
        // sends the request without waiting for an answer; callers that need the server to have
        // handled it call sync() afterwards.
        XTestFakeMotionEvent(m_in, -1, x, y, 0);
        XFlush(m_in);
    }
    void button(bool down) {
        XTestFakeButtonEvent(m_in, 1, down ? 1 : 0, 0);
        XFlush(m_in);
    }
    void click(int x, int y) {
        move(x, y);
        button(true);
        button(false);
        sync();
    }
    void key(const char* keysym, bool down) {
        // The keysym is turned into a key code, and that one key is pressed without any modifier.
        // A character that needs Shift would come out as the key's unshifted one.
        const KeyCode code = XKeysymToKeycode(m_in, XStringToKeysym(keysym));
        XTestFakeKeyEvent(m_in, code, down ? 1 : 0, 0);
        XFlush(m_in);
    }
    void tap(const char* keysym) {
        key(keysym, true);
        key(keysym, false);
        sync();
    }
    void type(const std::string& text) {
        for (char c : text) {
            // XStringToKeysym wants names: a digit or a letter is its own name, but the full stop
            // is called "period". Other punctuation would need an entry of its own here; the
            // present callers type digits only.
            const std::string sym = c == '.' ? "period" : std::string(1, c);
            tap(sym.c_str());
            sleepFor(5ms);
        }
    }
    void sync() { XSync(m_in, False); }

    // Asks a top-level window to close, as a window manager's close box does.
    void closeWindow(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(m_in, "WM_PROTOCOLS", False);
        // Format 32 data is passed to Xlib as an array of long, whatever the size of long, so both
        // the atom and the time go into data.l.
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_in, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_in, w, False, NoEventMask, &e);
        sync();
    }

    void watchDamage(Window w) {
        // Raw rectangles deliver one event for each damaged area as it occurs, with no need to
        // subtract the damage afterwards. The object is made on the event connection, so its
        // events arrive there. Only one can be held at a time, so this is called once per session.
        m_damage = XDamageCreate(m_ev, w, XDamageReportRawRectangles);
        XSync(m_ev, False);
    }
    bool isDamage(const XEvent& e) const { return e.type == m_damageEventBase + XDamageNotify; }

    // Reads what has arrived on the event connection, waiting at most timeout for the first
    // event; every event read in one go carries the time it was read.
    void readEvents(std::chrono::milliseconds timeout) {
        // Xlib may already have moved events from the socket into its own queue, for instance
        // during an XSync. Polling the socket would then sleep although events are waiting, so the
        // queue is looked at first.
        if (XEventsQueued(m_ev, QueuedAlready) == 0) {
            pollfd p{XConnectionNumber(m_ev), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(timeout.count()));
        }
        const SteadyTime at = now();
        // The number is fixed once, straight after the time stamp. Events that arrive during the
        // loop are left for the next call, where they get a stamp of their own.
        int n = XEventsQueued(m_ev, QueuedAfterReading);
        while (n-- > 0) {
            StampedEvent s{};
            s.at = at;
            XNextEvent(m_ev, &s.event);
            if (s.event.type == GenericEvent && s.event.xcookie.extension == m_xiOpcode &&
                s.event.xcookie.evtype == XI_RawMotion) {
                // Raw motions are counted and not queued. They arrive for every injected motion,
                // so in the queue they would keep waitQuiet from seeing quiet and would have to be
                // skipped by each predicate.
                ++m_rawMotions;
                continue;
            }
            m_queue.push_back(s);
        }
    }

    // The motion reports the server made so far, once it has handled all our requests.
    std::size_t rawMotions() {
        // The round trip on the input connection proves that the server has handled the requests,
        // but the events travel over the other connection. They are read until the count has stood
        // still for 3 ms. The count runs on for the whole session, so callers take the difference
        // of two readings; other events read here stay queued.
        sync();
        SteadyTime last = now();
        std::size_t seen = m_rawMotions;
        while (now() - last < 3ms) {
            readEvents(1ms);
            if (m_rawMotions != seen) {
                seen = m_rawMotions;
                last = now();
            }
        }
        return m_rawMotions;
    }

    // The first event that satisfies pred, the events before it dropped; nothing at the deadline.
    std::optional<StampedEvent> waitFor(const std::function<bool(const XEvent&)>& pred,
                                        std::chrono::milliseconds timeout) {
        const SteadyTime deadline = now() + timeout;
        for (;;) {
            // Queued events are tried before the clock is looked at, so an event that has already
            // been read is found even when the deadline has passed. Events dropped on the way are
            // gone for later calls, so a caller must wait for events in the order in which they
            // happen.
            while (!m_queue.empty()) {
                StampedEvent s = m_queue.front();
                m_queue.pop_front();
                if (pred(s.event)) return s;
            }
            const SteadyTime t = now();
            if (t >= deadline) return std::nullopt;
            // Rounding up matters near the deadline: with 0.4 ms left, rounding down would poll
            // for 0 ms and spin, while rounding up waits 1 ms. The wait is cut into slices of at
            // most 50 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - t);
            readEvents(std::min<std::chrono::milliseconds>(left, 50ms));
        }
    }

    // Drops events until none came for quiet, at most timeout; false when it never got quiet.
    bool waitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
        const SteadyTime deadline = now() + timeout;
        SteadyTime last = now();
        while (now() < deadline) {
            m_queue.clear();
            readEvents(10ms);
            // An event that arrives starts the quiet period again. Raw motions are not in the
            // queue, so pointer movement alone does not count as activity, but damage and window
            // events do.
            if (!m_queue.empty()) last = now();
            if (now() - last >= quiet) return true;
        }
        return false;
    }

    void dropEvents() {
        readEvents(0ms);
        m_queue.clear();
    }

private:
    Display* m_in = nullptr;
    Display* m_ev = nullptr;
    Window m_root = 0;
    int m_damageEventBase = 0;
    Damage m_damage = 0;
    // Stays -1 until the extension is found.
    int m_xiOpcode = -1;
    std::size_t m_rawMotions = 0;
    std::deque<StampedEvent> m_queue;
    bool m_ok = false;
};

// ---------------------------------------------------------------------------------------------
// The runner in a folder of its own, set up through its dialog

fs::path experimentExecutable() {
    // The environment variable lets another build be timed without compiling the benchmark again.
    // Otherwise the path fixed at compile time is used.
    if (const char* exe = std::getenv("TAVRIN_EXPERIMENT")) return exe;
    return TAVRIN_EXPERIMENT_EXE;
}

bool writePictures(const fs::path& images) {
    std::error_code ec;
    fs::create_directories(images, ec);
    QImage stim(640, 480, QImage::Format_RGB32);
    stim.fill(QColor(200, 200, 200));
    QImage form(600, 450, QImage::Format_RGB32);
    form.fill(Qt::white);
    {
        // The painters live in a block of their own, so both have finished before the images are
        // saved below. All lines on the stimulus cross at its centre, (320, 240), and the form is
        // a grid with a spacing of 50 pixels.
        QPainter p(&stim);
        p.setPen(Qt::black);
        for (int i = 0; i < 640; i += 40) p.drawLine(i, 0, 640 - i, 480);
        QPainter q(&form);
        q.setPen(QColor(180, 180, 180));
        for (int i = 0; i < 600; i += 50) q.drawLine(i, 0, i, 450);
        for (int j = 0; j < 450; j += 50) q.drawLine(0, j, 600, j);
    }
    return stim.save(QString::fromStdString((images / "stim0.bmp").string()), "BMP") &&
           form.save(QString::fromStdString((images / "form0.bmp").string()), "BMP");
}

struct RunOptions {
    int viewSeconds = 0;  // 0: untimed views
    bool saveStroke = false;
};

// Injected counts the positions this program asked for, delivered those the server turned into
// reports. The two can differ because the server may merge motions, so losses in the program under
// test are judged against delivered.
struct DragCount {
    std::size_t injected = 0;
    std::size_t delivered = 0;
    DragCount& operator+=(const DragCount& o) {
        injected += o.injected;
        delivered += o.delivered;
        return *this;
    }
};

class Runner {
public:
    explicit Runner(const RunOptions& options) : m_options(options) {}

    // Starts Xvfb and the runner and fills in its dialog; the trial window is then up.
    bool start(std::string& why) {
        if (m_folder.path().empty()) return fail(why, "no temporary folder");
        if (!writePictures(m_folder.path() / "images")) return fail(why, "pictures not written");
        m_xvfb = std::make_unique<Xvfb>(m_folder.path());
        if (!m_xvfb->ok()) return fail(why, "Xvfb did not start");
        m_x = std::make_unique<XSession>(m_xvfb->display());
        if (!m_x->ok()) return fail(why, "no X connection with XTest and DAMAGE");
        const fs::path runtime = m_folder.path() / "runtime";
        // The folder named by XDG_RUNTIME_DIR must be accessible to its owner alone, so the
        // permissions are set before the program starts.
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        m_app = std::make_unique<Child>(
            std::vector<std::string>{experimentExecutable().string()}, m_folder.path(),
            std::map<std::string, std::string>{{"DISPLAY", m_xvfb->display()},
                                               {"QT_QPA_PLATFORM", "xcb"},
                                               {"HOME", m_folder.path().string()},
                                               {"XDG_RUNTIME_DIR", runtime.string()},
                                               {"LC_ALL", "C"}},
            m_folder.path() / "runner.log");

        const std::optional<Window> dialog = waitWindow("Tavrin", true, 15s);
        if (!dialog) return fail(why, "the setup dialog did not show");
        sleepFor(300ms);
        const auto [dx, dy] = m_x->origin(*dialog);
        // Clicks the centre of a control given by its place in the dialog in twips. For the first
        // call, 1560 + 1575 / 2 is 2347 twips, or 156 pixels, and 240 + 375 / 2 is 427 twips, or
        // 28 pixels, both added to the dialog's origin on the screen.
        auto at = [&, dx = dx, dy = dy](int left, int top, int width, int height) {
            m_x->click(dx + px(left + width / 2), dy + px(top + height / 2));
            sleepFor(20ms);
        };
        auto replace = [&](const std::string& text) {
            m_x->tap("End");
            // Four backspaces from the end of the field clear a text of up to four characters. A
            // longer default would leave its first characters standing in front of the new text.
            for (int i = 0; i < 4; ++i) m_x->tap("BackSpace");
            m_x->type(text);
        };
        at(1560, 240, 1575, 375);  // Text1: subject number
        m_x->type("1");
        at(2040, 840, 1095, 375);  // no_stim
        m_x->type("1");
        at(2040, 1440, 1095, 375);  // no_form
        m_x->type("1");
        if (m_options.saveStroke) at(240, 2040, 300, 255);  // Save_strk, on its box
        if (m_options.viewSeconds > 0) {
            at(1920, 2040, 300, 255);  // Check1 "Timed Stimulus"
            at(3480, 2010, 375, 285);  // Text2: seconds
            replace(std::to_string(m_options.viewSeconds));
        }
        at(3960, 2520, 495, 285);  // S_no_view
        replace("99");
        sleepFor(50ms);
        // Clears out what the dialog caused, so that the wait after the click on the button sees
        // only events from here on.
        m_x->dropEvents();

        m_x->move(dx + px(1680 + 727), dy + px(3000 + 247));
        m_x->button(true);
        m_okAt = now();  // the trial cannot start before the button's release is sent
        m_x->button(false);
        // The window is recognised by the beginning of its title. The stamp of this event becomes
        // trialShownAt, the later of the two limits between which the opening of the trial is
        // taken to lie.
        const std::optional<StampedEvent> mapped = m_x->waitFor(
            [&](const XEvent& e) {
                return e.type == MapNotify && m_x->title(e.xmap.window).rfind("Tavrin - ", 0) == 0;
            },
            10s);
        if (!mapped) return fail(why, "the trial window did not show");
        m_trialShownAt = mapped->at;
        m_form1 = mapped->event.xmap.window;
        sleepFor(300ms);
        // The origin and the size are read once, so the window must not be moved or resized
        // afterwards. The pause before gives it time to settle.
        std::tie(m_ox, m_oy) = m_x->origin(m_form1);
        std::tie(m_width, m_height) = m_x->size(m_form1);
        m_x->watchDamage(m_form1);
        // Rests the pointer on the canvas before the measurements: without a window manager, the
        // keys go by where the pointer is. Waiting for quiet then lets the first painting finish.
        m_x->move(m_ox + 300, m_oy + 300);
        m_x->sync();
        m_x->waitQuiet(200ms, 3s);
        return true;
    }

    XSession& x() { return *m_x; }
    Child& app() { return *m_app; }
    Window form1() const { return m_form1; }
    SteadyTime okAt() const { return m_okAt; }
    SteadyTime trialShownAt() const { return m_trialShownAt; }
    fs::path trialFolder() const { return m_folder.path() / "sub_1" / "Trial_0"; }
    // Canvas coordinates are taken as window coordinates: only the window's origin is added, so
    // the canvas is assumed to start at the window's top left corner.
    std::pair<int, int> canvasToRoot(int cx, int cy) const { return {m_ox + cx, m_oy + cy}; }
    // The canvas's drawable area in window pixels (it ends 800 twips short of the right edge).
    int canvasWidth() const { return m_width - px(800); }
    int canvasHeight() const { return m_height; }

    std::optional<Window> waitWindow(const std::string& title, bool exact,
                                     std::chrono::milliseconds timeout) {
        const SteadyTime deadline = now() + timeout;
        while (now() < deadline) {
            if (auto w = m_x->findWindow(title, exact)) return w;
            // Gives up at once when the program has ended, because no window of it can appear any
            // more.
            if (!m_app->running()) return std::nullopt;
            sleepFor(20ms);
        }
        return std::nullopt;
    }

    // A drag through canvas points, one motion request per point; a pause of gap after each.
    // Counts the positions injected (the press and every motion) and those the server reported.
    DragCount drag(const std::vector<std::pair<int, int>>& points, std::chrono::microseconds gap,
                   const std::function<void(std::size_t)>& during = {}) {
        if (points.empty()) return {};
        auto [x0, y0] = canvasToRoot(points[0].first, points[0].second);
        m_x->move(x0, y0);
        // The first position is reached before this reading, so its motion is not counted; the
        // press that follows stands for it. With 600 points there are 599 counted motions, and
        // with the press added delivered is 600 when nothing was merged. If the server merged ten
        // of them away it is 590.
        const std::size_t rawBefore = m_x->rawMotions();
        m_x->button(true);
        for (std::size_t i = 1; i < points.size(); ++i) {
            auto [x, y] = canvasToRoot(points[i].first, points[i].second);
            m_x->move(x, y);
            // A round trip per motion: the server merges motion requests that reach it in one
            // read, before it has processed the first, into one report.
            m_x->sync();
            if (gap.count() > 0) sleepFor(gap);
            // Runs after each motion with the index of the point just sent, starting at 1, while
            // the button is still down. The busy scenario uses it to stop the program in the
            // middle of a stroke.
            if (during) during(i);
        }
        m_x->button(false);
        const std::size_t rawAfter = m_x->rawMotions();
        return {points.size(), 1 + rawAfter - rawBefore};
    }

    std::size_t drawTimeLines() { return lines(readText(trialFolder() / "draw_time.txt")).size(); }

    // Waits until draw_time.txt holds at least n lines; the time that was seen.
    std::optional<SteadyTime> waitDrawTimeLines(std::size_t n, std::chrono::milliseconds timeout) {
        const SteadyTime deadline = now() + timeout;
        const fs::path file = trialFolder() / "draw_time.txt";
        while (now() < deadline) {
            struct stat st {};
            // The returned time is taken after the line has been seen, so it is later than the
            // writing of the line and serves as an upper limit. A file that does not exist yet is
            // simply polled again after 200 microseconds.
            if (::stat(file.c_str(), &st) == 0 && drawTimeLines() >= n) return now();
            sleepFor(200us);
        }
        return std::nullopt;
    }

    // Closes the trial window (the close box) and waits for the program's end.
    bool closeAndWait() {
        m_x->closeWindow(m_form1);
        // False means that the program was still running after 20 seconds. Its files may then be
        // unfinished, so lastSnapshot should be read only after true.
        return m_app->wait(20s);
    }

    // The ink of the highest-numbered snapshot of the trial.
    std::optional<ink::Ink> lastSnapshot(std::string& why) {
        int best = -1;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(trialFolder(), ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".tvr") continue;
            int k = 0;
            const auto r = std::from_chars(name.data(), name.data() + name.size() - 4, k);
            // The name without its last four characters must be a number from end to end: "12.tvr"
            // counts as 12 and "12a.tvr" is ignored. Comparing numbers and not names makes 10
            // newer than 9.
            if (r.ec == std::errc() && r.ptr == name.data() + name.size() - 4) best = std::max(best, k);
        }
        if (best < 0) {
            why = "no snapshot written";
            return std::nullopt;
        }
        const std::vector<std::uint8_t> bytes =
            readBytes(trialFolder() / (std::to_string(best) + ".tvr"));
        std::size_t offset = 2;
        std::size_t length = 0;
        if (bytes.size() < 2) {
            why = "snapshot too short";
            return std::nullopt;
        }
        // The length in front of the ink has two forms, both with the low byte first. Two bytes
        // hold the length minus one: 0F 01 is 271, so 272 bytes follow. FF FF announces the long
        // form, in which the next four bytes hold the length itself and the ink starts at offset
        // 6.
        if (bytes[0] == 0xFF && bytes[1] == 0xFF) {
            if (bytes.size() < 6) {
                why = "snapshot too short";
                return std::nullopt;
            }
            // Each byte is widened to size_t before the shift. As a plain byte it would be
            // promoted to int, and a top byte of 0x80 or more would reach the sign bit.
            length = std::size_t{bytes[2]} | std::size_t{bytes[3]} << 8 | std::size_t{bytes[4]} << 16 |
                     std::size_t{bytes[5]} << 24;
            offset = 6;
        } else {
            length = (std::size_t{bytes[0]} | std::size_t{bytes[1]} << 8) + 1;
        }
        // Checked before the span is cut, because subspan does not check its range. Bytes after
        // the ink are allowed and ignored.
        if (bytes.size() < offset + length) {
            why = "snapshot shorter than its length field";
            return std::nullopt;
        }
        ink::isf::DecodeResult r =
            ink::isf::decode(std::span<const std::uint8_t>(bytes).subspan(offset, length));
        if (!r.status.isOk()) {
            why = "snapshot does not decode: " + r.status.message;
            return std::nullopt;
        }
        // The ink is a member of r, which a return statement would copy, so the move is written
        // out.
        return std::move(r.ink);
    }

private:
    static bool fail(std::string& why, const std::string& what) {
        why = what;
        return false;
    }

    RunOptions m_options;
    // The order of these members matters, since they are destroyed from the last to the first. The
    // program ends first, then the connections close, then the server stops, and the folder with
    // their logs goes last.
    TempFolder m_folder;
    std::unique_ptr<Xvfb> m_xvfb;
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<Child> m_app;
    Window m_form1 = 0;
    int m_ox = 0, m_oy = 0, m_width = 0, m_height = 0;
    SteadyTime m_okAt{}, m_trialShownAt{};
};

// A horizontal stroke of n distinct points on row y, from x0.
std::vector<std::pair<int, int>> row(int x0, int y, int n) {
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i < n; ++i) pts.emplace_back(x0 + i, y);
    return pts;
}

// Fills the canvas with strokes strokes of perStroke points each; the positions injected.
DragCount prefill(Runner& r, int strokes, int perStroke, std::size_t drawTimeLinesFirst,
                  bool saveStroke) {
    DragCount injected;
    // The rows are 4 pixels apart and leave out a margin at the top and bottom. A canvas 640
    // pixels high has 150 rows, from y = 20 to y = 616; stroke 151 would start again on the first
    // row, over the ink already there.
    const int rows = std::max(1, (r.canvasHeight() - 40) / 4);
    for (int s = 0; s < strokes; ++s) {
        injected += r.drag(row(10, 20 + 4 * (s % rows), perStroke), 100us);
        r.x().waitQuiet(5ms, 2s);
        // Every pen lift adds one line when strokes are saved, so after stroke s the file should
        // hold s + 1 lines more than at the start. Waiting for it keeps the next stroke from
        // piling up on an unfinished save. Without saving there is no line to wait for.
        if (saveStroke) r.waitDrawTimeLines(drawTimeLinesFirst + static_cast<std::size_t>(s) + 1, 10s);
    }
    r.x().waitQuiet(300ms, 30s);
    return injected;
}

// ---------------------------------------------------------------------------------------------
// Results and the goals table

struct Stats {
    std::vector<double> v;
    double percentile(double p) const {
        if (v.empty()) return NAN;
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        // The nearest-rank method, which returns a value that was really measured. For p99 of 2000
        // values the rank is 1980, so index 1979 of the sorted copy; for p50 of 5 values, 2.5 is
        // rounded up to rank 3, index 2. An empty set gives NAN, which fails every comparison with
        // a goal.
        const auto i = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(s.size()))) ;
        return s[std::min(s.size() - 1, i == 0 ? 0 : i - 1)];
    }
    double max() const { return v.empty() ? NAN : *std::max_element(v.begin(), v.end()); }
    double min() const { return v.empty() ? NAN : *std::min_element(v.begin(), v.end()); }
};

struct GoalRow {
    std::string what;
    std::string measured;
    std::string goal;
    bool met = false;
};

// One list for the whole run. The benchmark functions append to it in the order in which they run,
// and printGoals reads it at the end.
std::vector<GoalRow>& goalRows() {
    static std::vector<GoalRow> rows;
    return rows;
}

std::string fixed(double v, int decimals = 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

bool verbose() { return std::getenv("TAVRIN_TIMING_VERBOSE") != nullptr; }

// ---------------------------------------------------------------------------------------------
// (a) Timed exposure

struct ViewTiming {
    double pressToMapMs = 0;
    double exposureMs = 0;
    double unmapToTrialMs = 0;  // the stimulus hidden until the trial window is mapped again
};

std::optional<ViewTiming> timedView(Runner& r, int seconds, std::string& why) {
    XSession& x = r.x();
    // Old events are dropped before the key is pressed, so that a window mapped earlier is not
    // taken for the stimulus.
    x.dropEvents();
    const SteadyTime pressed = now();
    x.key("space", true);
    x.key("space", false);
    Window stim = 0;
    // The stimulus is told apart by its exact title, since the trial window's title only begins
    // with the same word. Looking up the title takes a round trip, but the event was stamped
    // before that, so the round trip does not lengthen the exposure.
    const auto mapped = x.waitFor(
        [&](const XEvent& e) {
            return e.type == MapNotify && e.xmap.window != r.form1() && x.title(e.xmap.window) == "Tavrin";
        },
        3s);
    if (!mapped) {
        why = "the stimulus window did not show";
        return std::nullopt;
    }
    stim = mapped->event.xmap.window;
    // The three waits follow the expected order: stimulus mapped, stimulus unmapped, trial window
    // mapped. Each wait discards what comes before its match, so a trial window mapped before the
    // stimulus was hidden would be missed and reported as not coming back.
    const auto unmapped = x.waitFor(
        [&](const XEvent& e) { return e.type == UnmapNotify && e.xunmap.window == stim; },
        std::chrono::seconds(seconds + 5));
    if (!unmapped) {
        why = "the stimulus window did not hide";
        return std::nullopt;
    }
    const auto back = x.waitFor(
        [&](const XEvent& e) { return e.type == MapNotify && e.xmap.window == r.form1(); }, 5s);
    if (!back) {
        why = "the trial window did not come back";
        return std::nullopt;
    }
    x.waitQuiet(200ms, 10s);
    // The pointer back over the canvas: without a window manager the keyboard may follow it.
    auto [cx, cy] = r.canvasToRoot(300, 300);
    x.move(cx, cy);
    x.sync();
    return ViewTiming{msBetween(pressed, mapped->at), msBetween(mapped->at, unmapped->at),
                      msBetween(unmapped->at, back->at)};
}

void benchExposure(benchmark::State& state, int seconds) {
    constexpr int kViews = 5;
    Stats idle, loaded, pressToMap, backIdle, backLoaded;
    std::string why;
    for (auto _ : state) {
        const SteadyTime begin = now();
        // Strokes are saved in this scenario because its second half needs a save in progress
        // while the view starts.
        Runner r(RunOptions{seconds, true});
        if (!r.start(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        for (int i = 0; i < kViews; ++i) {
            const auto v = timedView(r, seconds, why);
            if (!v) {
                state.SkipWithError(why.c_str());
                return;
            }
            idle.v.push_back(v->exposureMs);
            pressToMap.v.push_back(v->pressToMapMs);
            backIdle.v.push_back(v->unmapToTrialMs);
        }
        // A large ink: every pen lift and every view's end save it whole.
        prefill(r, 100, 600, r.drawTimeLines(), true);
        for (int i = 0; i < kViews; ++i) {
            // Taken before the drag, so that the check after the view can ask for two new lines,
            // one from the pen lift and one from the view. With fewer, the save that was meant to
            // load the program did not happen, and the sample would not be a loaded one.
            const std::size_t before = r.drawTimeLines();
            r.drag(row(20, 200 + 3 * i, 300), 0us);
            // The space bar right after the pen lift: its snapshot is being saved meanwhile.
            const auto v = timedView(r, seconds, why);
            if (!v) {
                state.SkipWithError(why.c_str());
                return;
            }
            if (r.drawTimeLines() < before + 2) {
                state.SkipWithError("no pen-lift snapshot before the view");
                return;
            }
            loaded.v.push_back(v->exposureMs);
            backLoaded.v.push_back(v->unmapToTrialMs);
        }
        // The reported time is the length of the whole scenario with its setup. The measurements
        // themselves are in the counters and the goal rows.
        state.SetIterationTime(std::chrono::duration<double>(now() - begin).count());
    }
    const double target = seconds * 1000.0;
    // The largest distance from the wanted duration in either direction. For a target of 1000 ms,
    // views of 996.2 and 1008.4 ms give 8.4.
    auto worst = [&](const Stats& s) {
        double w = 0;
        for (double e : s.v) w = std::max(w, std::abs(e - target));
        return w;
    };
    state.counters["idle_min_ms"] = idle.min();
    state.counters["idle_max_ms"] = idle.max();
    state.counters["loaded_min_ms"] = loaded.min();
    state.counters["loaded_max_ms"] = loaded.max();
    state.counters["press_to_map_max_ms"] = pressToMap.max();
    state.counters["unmap_to_trial_idle_max_ms"] = backIdle.max();
    state.counters["unmap_to_trial_loaded_max_ms"] = backLoaded.max();
    for (const auto& [name, s] : {std::pair{"idle", &idle}, std::pair{"loaded", &loaded}}) {
        const double w = worst(*s);
        goalRows().push_back({"timed exposure " + std::to_string(seconds) + " s, " + name,
                              fixed(s->min()) + " .. " + fixed(s->max()) + " ms (worst " +
                                  fixed(w) + " ms off, " + std::to_string(s->v.size()) + " views)",
                              "within 16.7 ms of " + fixed(target, 0) + " ms", w <= 16.7});
    }
    if (verbose()) {
        for (double e : idle.v) std::fprintf(stderr, "exposure %d s idle: %.2f ms\n", seconds, e);
        for (double e : loaded.v) std::fprintf(stderr, "exposure %d s loaded: %.2f ms\n", seconds, e);
        for (double e : pressToMap.v) std::fprintf(stderr, "press to map: %.2f ms\n", e);
    }
}

// ---------------------------------------------------------------------------------------------
// (b) Draw times after a stall

struct DrawTimeCheck {
    std::string what;
    double logged = 0;   // seconds, as written
    double lo = 0, hi = 0;  // bounds of the real time since the trial opened, seconds
};

void benchDrawTime(benchmark::State& state) {
    std::vector<DrawTimeCheck> checks;
    std::string why;
    for (auto _ : state) {
        const SteadyTime begin = now();
        Runner r(RunOptions{0, true});
        if (!r.start(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        XSession& x = r.x();
        // The exact moment the trial's clock started is not known, only that it is taken to lie
        // between okAt and trialShownAt. Counting from the later one gives the lower limit of the
        // elapsed time, counting from the earlier one the upper limit.
        auto since = [&](SteadyTime t, bool upper) {
            return msBetween(upper ? r.okAt() : r.trialShownAt(), t) / 1000.0;
        };
        // SIGSTOP halts the program alone; the X server and this process go on. A clock that
        // counted timer calls would fall behind by the length of the stall, and that is what the
        // next reading would show.
        auto stall = [&](std::chrono::milliseconds d) {
            r.app().signal(SIGSTOP);
            sleepFor(d);
            r.app().signal(SIGCONT);
        };
        int column = 0;
        // A pen lift after a stall: its snapshot time line carries the drawing clock.
        auto penLift = [&](const std::string& what) {
            const std::size_t before = r.drawTimeLines();
            // Each lift lands on another spot, 7 pixels further right and on one of 30 rows, so no
            // two of these short strokes lie on top of each other.
            auto [px0, py0] = r.canvasToRoot(30 + 7 * column, 60 + 9 * (column % 30));
            ++column;
            x.move(px0, py0);
            x.sync();
            const SteadyTime sent = now();
            x.button(true);
            x.button(false);
            const auto seen = r.waitDrawTimeLines(before + 1, 5s);
            if (!seen) return false;
            const std::vector<std::string> l = lines(readText(r.trialFolder() / "draw_time.txt"));
            const auto logged = lastNumber(l.back());
            if (!logged) return false;
            // The true time lies between the moment just before the press was sent and the moment
            // the line was seen in the file. The first therefore goes with the lower limit and the
            // second with the upper.
            checks.push_back({what, *logged, since(sent, false), since(*seen, true)});
            return true;
        };
        if (!penLift("no stall")) {
            state.SkipWithError("no time line after a pen lift");
            return;
        }
        for (int seconds : {1, 2, 3}) {
            stall(std::chrono::seconds(seconds));
            if (!penLift("after a " + std::to_string(seconds) + " s stall")) {
                state.SkipWithError("no time line after a pen lift");
                return;
            }
        }
        // A reading after a plain pause shows whether an error from the stalls stays in the clock
        // or has been made up.
        sleepFor(3s);
        if (!penLift("3 s idle after the stalls")) {
            state.SkipWithError("no time line after a pen lift");
            return;
        }
        // An untimed view with a stall before it and one while it lasts.
        stall(2s);
        x.dropEvents();
        // Here the key is held down, since an untimed view lasts until the space bar is released.
        // The times before the press and before the release are the lower limits for the logged
        // start and stop, and the map and unmap events give the upper ones.
        const SteadyTime down = now();
        x.key("space", true);
        const auto mapped = x.waitFor(
            [&](const XEvent& e) {
                return e.type == MapNotify && e.xmap.window != r.form1() &&
                       x.title(e.xmap.window) == "Tavrin";
            },
            3s);
        if (!mapped) {
            // The key is released on this way out too, so that the server is not left with it
            // pressed.
            x.key("space", false);
            state.SkipWithError("the stimulus window did not show");
            return;
        }
        sleepFor(500ms);
        stall(1500ms);
        sleepFor(200ms);
        const SteadyTime up = now();
        x.key("space", false);
        const Window stim = mapped->event.xmap.window;
        const auto unmapped = x.waitFor(
            [&](const XEvent& e) { return e.type == UnmapNotify && e.xunmap.window == stim; }, 5s);
        if (!unmapped) {
            state.SkipWithError("the stimulus window did not hide");
            return;
        }
        sleepFor(300ms);
        const std::vector<std::string> views = lines(readText(r.trialFolder() / "view_time.txt"));
        if (views.empty()) {
            state.SkipWithError("no view line");
            return;
        }
        const auto start = numberAfter(views.back(), "Start :");
        const auto stop = numberAfter(views.back(), "Stop :");
        if (!start || !stop) {
            state.SkipWithError("view line unreadable");
            return;
        }
        checks.push_back({"view start after a 2 s stall", *start, since(down, false), since(mapped->at, true)});
        checks.push_back({"view stop after a 1.5 s stall in the view", *stop, since(up, false),
                          since(unmapped->at, true)});
        r.closeAndWait();
        state.SetIterationTime(std::chrono::duration<double>(now() - begin).count());
    }
    // A reading is right when it is the whole number of ticks of some real time within the bounds:
    // the error is how far it lies outside [floor(lo), floor(hi)] in ticks.
    double worstTicks = 0;
    double widestMs = 0;
    for (const DrawTimeCheck& c : checks) {
        // Ticks are tenths of a second. With limits of 3.214 and 3.371 s the allowed ticks are 32
        // and 33, so a logged 3.2 or 3.3 is right and 3.1 is one tick off. The logged value is
        // rounded because a decimal such as 3.3 has no exact binary form; the small addition keeps
        // a limit just under a whole tick from losing it.
        const double loggedTicks = std::round(c.logged * 10.0);
        const double loTicks = std::floor(c.lo * 10.0 + 1e-9);
        const double hiTicks = std::floor(c.hi * 10.0 + 1e-9);
        const double off = loggedTicks < loTicks ? loTicks - loggedTicks
                           : loggedTicks > hiTicks ? loggedTicks - hiTicks
                                                   : 0.0;
        worstTicks = std::max(worstTicks, off);
        widestMs = std::max(widestMs, (c.hi - c.lo) * 1000.0);
        std::fprintf(stderr, "draw time %-42s logged %6.1f s, real %.3f .. %.3f s, %s\n",
                     c.what.c_str(), c.logged, c.lo, c.hi,
                     off == 0 ? "consistent" : (fixed(off, 0) + " ticks off").c_str());
    }
    state.counters["worst_ticks_off"] = worstTicks;
    state.counters["bounds_width_ms"] = widestMs;
    goalRows().push_back({"draw time after stalls of 1-3 s (" + std::to_string(checks.size()) + " readings)",
                          fixed(worstTicks, 0) + " ticks off (real time known within " +
                              fixed(widestMs, 0) + " ms)",
                          "at most 1 tick off", worstTicks <= 1.0});
}

// ---------------------------------------------------------------------------------------------
// (c) Input to screen

void benchInputToScreen(benchmark::State& state, int prefillStrokes, int perStroke) {
    constexpr int kMotions = 2000;
    Stats latency;
    int missed = 0;
    double inkPoints = 0;
    std::string why;
    for (auto _ : state) {
        const SteadyTime begin = now();
        Runner r(RunOptions{0, false});
        if (!r.start(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        prefill(r, prefillStrokes, perStroke, 0, false);
        XSession& x = r.x();
        // The path runs along rows of at most 580 pixels, 5 pixels apart, starting at (20, 150).
        // With the full width, point 580 is back at x = 20 on the row y = 155, so that one motion
        // draws a line across the whole row.
        const int width = std::min(r.canvasWidth() - 40, 580);
        auto point = [&](int i) { return std::pair{20 + i % width, 150 + 5 * (i / width)}; };
        auto [x0, y0] = r.canvasToRoot(point(0).first, point(0).second);
        x.move(x0, y0);
        x.button(true);
        x.sync();
        // The press paints too. Its damage has to be over before the first motion, or it could be
        // taken for the answer to that motion.
        x.waitQuiet(100ms, 5s);
        for (int i = 1; i <= kMotions; ++i) {
            const auto [cx, cy] = point(i);
            auto [rx, ry] = r.canvasToRoot(cx, cy);
            const SteadyTime sent = now();
            x.move(rx, ry);
            const auto hit = x.waitFor(
                [&](const XEvent& e) {
                    if (!x.isDamage(e)) return false;
                    const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
                    // Damage areas are relative to the window, like the canvas coordinates. The
                    // test lets the point lie up to one pixel outside the rectangle. Damage
                    // elsewhere is dropped by waitFor and the wait goes on.
                    return d.area.x - 1 <= cx && cx <= d.area.x + d.area.width &&
                           d.area.y - 1 <= cy && cy <= d.area.y + d.area.height;
                },
                250ms);
            if (hit) {
                latency.v.push_back(msBetween(sent, hit->at));
            } else {
                // A motion without matching damage within 250 ms has no latency to record. It is
                // left out of the percentiles, so the goal asks separately that none was missed.
                ++missed;
            }
            sleepFor(1ms);
        }
        x.button(false);
        x.sync();
        x.waitQuiet(200ms, 10s);
        state.SetIterationTime(std::chrono::duration<double>(now() - begin).count());
        // The ink that was on the canvas, from the snapshot written at the close.
        if (r.closeAndWait()) {
            if (const std::optional<ink::Ink> ink = r.lastSnapshot(why))
                inkPoints = static_cast<double>(ink->pointCount());
        }
    }
    state.counters["ink_points"] = inkPoints;
    state.counters["p50_ms"] = latency.percentile(50);
    state.counters["p99_ms"] = latency.percentile(99);
    state.counters["max_ms"] = latency.max();
    state.counters["missed"] = missed;
    // The label follows from the amount of ink: 2 strokes of 500 points are 1k, and 100 strokes of
    // 600 are 60k.
    const std::string label = prefillStrokes * perStroke >= 10000 ? "60k" : "1k";
    goalRows().push_back({"input to screen, " + label + " points of ink (" +
                              fixed(inkPoints, 0) + " at the end)",
                          "p50 " + fixed(latency.percentile(50), 2) + " ms, p99 " +
                              fixed(latency.percentile(99), 2) + " ms, max " +
                              fixed(latency.max(), 2) + " ms, " + std::to_string(missed) +
                              " of " + std::to_string(kMotions) + " without damage",
                          "p99 <= 4 ms", latency.percentile(99) <= 4.0 && missed == 0});
    // Kept from one call to the next, so the 1k run has to come before the 60k run. When a filter
    // leaves out the 1k run this stays NAN and no ratio row is added.
    static double p99With1k = NAN;
    if (label == "1k") p99With1k = latency.percentile(99);
    if (label == "60k" && !std::isnan(p99With1k)) {
        const double ratio = latency.percentile(99) / p99With1k;
        goalRows().push_back({"input to screen, p99 60k / p99 1k", fixed(ratio, 2),
                              "<= 1.5", ratio <= 1.5});
    }
}

// ---------------------------------------------------------------------------------------------
// (d) Points recorded

void benchPoints(benchmark::State& state, bool busy) {
    // About 2 kHz with the round trip per motion: faster than a 1 kHz mouse.
    constexpr auto kGap = 300us;
    // Adds up the prefill and the measured strokes, because the snapshot contains both. A busy run
    // injects 60 × 1000 + 6 × 600 = 63,600 positions and an idle one 3,600.
    DragCount count;
    std::size_t recorded = 0;
    std::string why;
    for (auto _ : state) {
        const SteadyTime begin = now();
        Runner r(RunOptions{0, busy});
        if (!r.start(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        if (busy) {
            // A large ink, so that every pen lift's snapshot is large, then strokes back to back
            // (each one's motions arrive while the last one's snapshot is saved), one of them
            // with the program stopped for a second halfway.
            count += prefill(r, 60, 1000, r.drawTimeLines(), true);
            for (int s = 0; s < 6; ++s) {
                // Stopping the program at point 300 of the fourth stroke lets about half a stroke
                // of reports collect while it cannot read them. They must all still be recorded
                // after it continues.
                count += r.drag(row(10, 30 + 7 * s, 600), kGap, [&](std::size_t i) {
                    if (s == 3 && i == 300) {
                        r.app().signal(SIGSTOP);
                        sleepFor(1s);
                        r.app().signal(SIGCONT);
                    }
                });
            }
        } else {
            for (int s = 0; s < 6; ++s) count += r.drag(row(10, 30 + 7 * s, 600), kGap);
        }
        // The program may have a backlog of reports after the stall. Closing the window before it
        // has worked through them would cut points off, so a long time is allowed for it to become
        // quiet.
        r.x().waitQuiet(500ms, 60s);
        if (!r.closeAndWait()) {
            state.SkipWithError("the runner did not end after its window was closed");
            return;
        }
        const std::optional<ink::Ink> ink = r.lastSnapshot(why);
        if (!ink) {
            state.SkipWithError(why.c_str());
            return;
        }
        recorded += ink->pointCount();
        if (verbose()) {
            // The strokes run to the right by one pixel per report, so neighbouring x values
            // differ by about 26 units. One missing report doubles that to about 53, and the limit
            // of 40 lies between the two.
            for (const ink::Stroke& st : ink->strokes()) {
                std::fprintf(stderr, "stroke of %zu points", st.size());
                // Where points are missing: steps of more than one pixel (26.46 ink units).
                for (std::size_t i = 1; i < st.size(); ++i)
                    if (st.x[i] - st.x[i - 1] > 40) std::fprintf(stderr, " gap after %zu", i - 1);
                std::fprintf(stderr, "\n");
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(now() - begin).count());
    }
    auto percent = [](std::size_t part, std::size_t whole) {
        return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    };
    // Measured against the reports the server made, since a motion it merged away never reached
    // the program. The goal of 99.5 % lets an idle run lose 18 of 3,600 points.
    const double ofDelivered = percent(recorded, count.delivered);
    state.counters["injected"] = static_cast<double>(count.injected);
    state.counters["delivered"] = static_cast<double>(count.delivered);
    state.counters["recorded"] = static_cast<double>(recorded);
    state.counters["percent_of_delivered"] = ofDelivered;
    state.counters["percent_of_injected"] = percent(recorded, count.injected);
    goalRows().push_back({std::string("points recorded, ") + (busy ? "busy UI" : "idle UI"),
                          fixed(ofDelivered, 2) + " % (" + std::to_string(recorded) + " of " +
                              std::to_string(count.delivered) + " reports; " +
                              std::to_string(count.injected) + " injected)",
                          ">= 99.5 %", ofDelivered >= 99.5});
}

void printGoals() {
    if (goalRows().empty()) return;
    // The widths start at the lengths of the headings "what", "measured" and "goal" and grow to
    // the longest entry. The rule below the headings is 12 longer than their sum: three separators
    // of three characters and the word "met".
    std::size_t w0 = 4, w1 = 8, w2 = 4;
    for (const GoalRow& g : goalRows()) {
        w0 = std::max(w0, g.what.size());
        w1 = std::max(w1, g.measured.size());
        w2 = std::max(w2, g.goal.size());
    }
    std::printf("\n%-*s | %-*s | %-*s | met\n", static_cast<int>(w0), "what", static_cast<int>(w1),
                "measured", static_cast<int>(w2), "goal");
    std::printf("%s\n", std::string(w0 + w1 + w2 + 12, '-').c_str());
    for (const GoalRow& g : goalRows())
        std::printf("%-*s | %-*s | %-*s | %s\n", static_cast<int>(w0), g.what.c_str(),
                    static_cast<int>(w1), g.measured.c_str(), static_cast<int>(w2), g.goal.c_str(),
                    g.met ? "yes" : "NO");
}

void registerAll() {
    // One iteration each, because a scenario takes many seconds and appends its goal rows every
    // time it runs. Manual time makes the library report the duration that the scenario sets
    // itself.
    auto reg = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    for (int s : {1, 2, 5})
        reg("timing/exposure/" + std::to_string(s) + "s",
            [s](benchmark::State& st) { benchExposure(st, s); });
    reg("timing/draw_time_after_stall", [](benchmark::State& st) { benchDrawTime(st); });
    // Registered before the 60k scenario, which compares its p99 with the one measured here.
    reg("timing/input_to_screen/1k", [](benchmark::State& st) { benchInputToScreen(st, 2, 500); });
    reg("timing/input_to_screen/60k", [](benchmark::State& st) { benchInputToScreen(st, 100, 600); });
    reg("timing/points/idle", [](benchmark::State& st) { benchPoints(st, false); });
    reg("timing/points/busy", [](benchmark::State& st) { benchPoints(st, true); });
}

}  // namespace tavrin::bench

// SIGPIPE is ignored so that a write to an X server that has died comes back as an error and does
// not kill this process by signal. A goal that was missed shows as NO in the table but does not
// change the exit status, which is 1 only for unknown arguments.
int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    tavrin::bench::registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    tavrin::bench::printGoals();
    benchmark::Shutdown();
    return 0;
}
