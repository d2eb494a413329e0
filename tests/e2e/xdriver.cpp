/*
 * Runs child processes, a virtual X server and a window manager, and drives windows over one Xlib
 * connection with XTest input. XServer starts Xvfb through Process and learns its display number
 * over a pipe; XDriver connects to that display, finds windows by title and sends mouse and key
 * events; WindowManager starts openbox and asks the driver when it is ready. The server therefore
 * has to come first and go last. Failures are reported through ok flags and empty results, not
 * exceptions.
 */
#include "tests/e2e/xdriver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace tavrin::e2e {

namespace {

Display* dpy(void* p) { return static_cast<Display*>(p); }

// Prefers the UTF-8 title and falls back to the older WM_NAME when that property is absent. The
// length 1024 counts 32-bit units, so up to 4096 bytes are read.
std::string windowTitle(Display* d, Window w) {
    const Atom netWmName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// attrs.x and attrs.y are relative to the parent, which may be a window manager's frame, so the
// window's corner is translated to root coordinates instead.
Rect rootGeometry(Display* d, Window w, const XWindowAttributes& attrs) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, attrs.root, 0, 0, &x, &y, &child);
    return {x, y, attrs.width, attrs.height};
}

// A window can vanish between the query and the look at it; such errors are no test failures.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Walks up to three levels below the root. A window whose title matches is recorded and not
// searched further; others are descended into. The frame handed down is the rectangle of the
// top-level ancestor, so without a window manager geometry and frame are equal.
void collect(Display* d, Window w, int depth, const Rect& frame, const std::string& prefix,
             bool mappedOnly, std::vector<WindowInfo>& out) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) {
        return;
    }
    for (unsigned int i = 0; i < n; ++i) {
        const Window c = children[i];
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(d, c, &attrs)) {
            continue;
        }
        const Rect geometry = rootGeometry(d, c, attrs);
        const Rect outer = depth == 0 ? geometry : frame;
        const std::string title = windowTitle(d, c);
        // IsViewable also requires the ancestors to be mapped, so a window inside a hidden frame
        // counts as unmapped.
        const bool mapped = attrs.map_state == IsViewable;
        if (!title.empty() && title.rfind(prefix, 0) == 0 && (mapped || !mappedOnly)) {
            out.push_back({c, title, geometry, outer, mapped});
        } else if (depth < 2) {
            // Window managers put client windows inside frames of their own.
            collect(d, c, depth + 1, outer, prefix, mappedOnly, out);
        }
    }
    if (children) {
        XFree(children);
    }
}

// execve does not search PATH, so it is done here. If no folder has the program, the bare name
// comes back, and the caller finds out when access or execve fails.
std::string findInPath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // The last entry has no colon after it, and min turns npos into the end of the string. For
        // "/usr/bin:/bin" end is 8, then 13, and start = 14 ends the loop.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return name;
}

}  // namespace

// Takes screen coordinates, not offsets into the picture: with an area at (100, 50) and 200 wide,
// at(103, 51) reads index 1 * 200 + 3 = 203. Outside the area the result is 0, the same as a black
// pixel.
std::uint32_t Image::at(int x, int y) const {
    if (!area.contains(x, y)) {
        return 0;
    }
    return pixels[static_cast<std::size_t>((y - area.y) * area.width + (x - area.x))];
}

// Starts argv[0] with its output in the log. A failed chdir or execve shows up as exit code 127,
// not as an error here; an empty argv throws from at().
Process::Process(const std::vector<std::string>& argv, const std::string& workingDir,
                 const std::map<std::string, std::string>& env, const std::string& logPath,
                 int inheritFd) {
    // Everything is built before the fork: after it, the child of a process with threads may only
    // make async-signal-safe calls.
    const std::string program = findInPath(argv.at(0));
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        // Inherited entries that env overrides are left out, so that no name appears twice in the
        // child's environment.
        if (!env.contains(key)) {
            environment.push_back(entry);
        }
    }
    for (const auto& [k, v] : env) {
        environment.push_back(k + "=" + v);
    }
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // These are pointers into the strings of environment, so that vector has to be complete before
    // this point; growing it later would leave them dangling.
    std::vector<char*> envp;
    for (const auto& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    // Close-on-exec keeps these descriptors out of the new program. The copies that dup2 makes on
    // 0, 1 and 2 do not carry the flag and stay open.
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open(logPath.empty() ? "/dev/null" : logPath.c_str(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    // If fork fails, m_pid is -1; running() then returns false and wait() has no status to give.
    m_pid = ::fork();
    // The child gets its own process group, so a Ctrl+C in the terminal is not sent to it
    // directly.
    if (m_pid == 0) {
        ::setpgid(0, 0);
        if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) {
            ::_exit(127);
        }
        if (input >= 0) {
            ::dup2(input, 0);
        }
        if (output >= 0) {
            ::dup2(output, 1);
            ::dup2(output, 2);
        }
        if (inheritFd >= 0) {
            // dup2 onto the same number does nothing and would leave close-on-exec set, so a
            // descriptor that is already 3 has its flag cleared instead.
            if (inheritFd == 3) {
                ::fcntl(3, F_SETFD, 0);
            } else {
                ::dup2(inheritFd, 3);
            }
        }
        ::execve(program.c_str(), args.data(), envp.data());
        ::_exit(127);
    }
    if (input >= 0) {
        ::close(input);
    }
    if (output >= 0) {
        ::close(output);
    }
}

// The wait after the kill also collects the dead child, which would otherwise stay as a zombie.
Process::~Process() {
    if (running()) {
        kill(SIGKILL);
        wait(5s);
    }
}

// Does more than ask: when the child has ended, this call collects it and stores its status. That
// works only once per child, so m_status is tested first.
bool Process::running() {
    if (m_pid <= 0 || m_status) {
        return false;
    }
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        // Follows the shell's convention for a death by signal: SIGKILL, number 9, gives 128 + 9 =
        // 137.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return r == 0;
}

// An empty result means that the time ran out or that there is no status, as after a failed fork.
// The child is not killed.
std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    return m_status;
}

void Process::kill(int signal) {
    // Once the child has been collected, its pid may belong to another process, so nothing is sent
    // any more.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, signal);
    }
}

XServer::XServer(int width, int height) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Process puts the write end of the pipe on descriptor 3, the one named after -displayfd. With
    // -noreset the server keeps its state when the last client leaves, as happens after the trial
    // connection below.
    m_process = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten",
                                 "tcp", "-noreset"},
        "", std::map<std::string, std::string>{}, "", fds[1]);
    ::close(fds[1]);
    // Xvfb writes its display number, then a line end, once it takes connections.
    std::string number;
    // The parent has closed its write end by now. Otherwise read would never report the end of the
    // pipe if Xvfb dies.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The short poll gives a chance every 100 ms to notice that the server has exited, instead
        // of waiting out the 10 seconds.
        if (::poll(&p, 1, 100) <= 0) {
            if (!m_process->running()) {
                break;
            }
            continue;
        }
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        number.append(buf, static_cast<std::size_t>(n));
        // The number may arrive in pieces; only the line end tells that it is complete.
        if (number.find('\n') != std::string::npos) {
            break;
        }
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (number.empty()) {
        return;
    }
    m_display = ":" + number;
    // A trial connection proves that the display accepts clients before m_ok is set.
    if (Display* d = XOpenDisplay(m_display.c_str())) {
        XCloseDisplay(d);
        m_ok = true;
    }
}

// SIGTERM lets Xvfb remove its lock file and socket; SIGKILL follows only if it has not ended
// after 5 seconds.
XServer::~XServer() {
    if (m_process) {
        m_process->kill(SIGTERM);
        if (!m_process->wait(5s)) {
            m_process->kill(SIGKILL);
            m_process->wait(5s);
        }
    }
}

XDriver::XDriver(const std::string& display) {
    static const bool threads = XInitThreads() != 0;
    (void)threads;
    // Xlib's default handler ends the program on an error. The handler is shared by the whole
    // process, so this affects other connections as well.
    XSetErrorHandler(ignoreErrors);
    m_display = XOpenDisplay(display.c_str());
}

XDriver::~XDriver() {
    if (m_display) {
        XCloseDisplay(dpy(m_display));
    }
}

std::vector<WindowInfo> XDriver::windows(const std::string& titlePrefix, bool mappedOnly) {
    std::vector<WindowInfo> out;
    Display* d = dpy(m_display);
    XGrabServer(d);  // the tree stays still while it is walked
    collect(d, DefaultRootWindow(d), 0, {}, titlePrefix, mappedOnly, out);
    // Other clients are held up while the grab lasts. Without the flush the release could sit in
    // Xlib's buffer and leave them blocked.
    XUngrabServer(d);
    XFlush(d);
    return out;
}

std::optional<WindowInfo> XDriver::waitForWindow(const std::string& titlePrefix,
                                                 std::chrono::milliseconds timeout) {
    return waitForWindow(titlePrefix, [](const WindowInfo&) { return true; }, timeout);
}

// Returns 0 both when nothing has the focus and when it follows the pointer, because PointerRoot
// is no real window id.
unsigned long XDriver::focusWindow() {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(dpy(m_display), &w, &revert);
    return w == PointerRoot ? 0 : w;
}

// Toolkits may give the focus to a child window, so this climbs from the focus window towards the
// root and looks for target on the way.
bool XDriver::focusWithin(unsigned long target) {
    Display* d = dpy(m_display);
    Window w = focusWindow();
    for (int depth = 0; w != 0 && depth < 32; ++depth) {
        if (w == target) {
            return true;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) {
            return false;
        }
        if (children) {
            XFree(children);
        }
        if (w == root) {
            return false;
        }
        w = parent;
    }
    return false;
}

// Root coordinates; -1 stands for the screen the pointer is on.
void XDriver::moveMouse(int x, int y) {
    XTestFakeMotionEvent(dpy(m_display), -1, x, y, CurrentTime);
    XFlush(dpy(m_display));
}

void XDriver::button(int b, bool down) {
    XTestFakeButtonEvent(dpy(m_display), static_cast<unsigned>(b), down ? True : False, CurrentTime);
    XFlush(dpy(m_display));
}

void XDriver::click(int x, int y, int b) {
    moveMouse(x, y);
    settle(30ms);
    button(b, true);
    settle(30ms);
    button(b, false);
    settle(50ms);
}

// The pointer rests on the first point before the press, so the stroke starts there and not with a
// jump. That point is sent once more after the press. With no points nothing is pressed.
void XDriver::drag(const std::vector<std::pair<int, int>>& points, int b,
                   std::chrono::microseconds gap) {
    if (points.empty()) {
        return;
    }
    moveMouse(points.front().first, points.front().second);
    settle(30ms);
    button(b, true);
    sync();
    for (const auto& [x, y] : points) {
        moveMouse(x, y);
        // Makes the server handle this motion before the gap starts, so the points are spaced in
        // time and do not go out as one batch.
        sync();
        std::this_thread::sleep_for(gap);
    }
    button(b, false);
    settle(50ms);
}

void XDriver::keyCode(unsigned code, bool down) {
    XTestFakeKeyEvent(dpy(m_display), code, down ? True : False, CurrentTime);
    XFlush(dpy(m_display));
}

void XDriver::key(const std::string& keysym, bool down) {
    Display* d = dpy(m_display);
    const KeySym sym = XStringToKeysym(keysym.c_str());
    const KeyCode code = XKeysymToKeycode(d, sym);
    // A keysym that no key carries gives code 0, and the call sends nothing.
    if (code == 0) {
        return;
    }
    keyCode(code, down);
}

void XDriver::tap(const std::string& keysym) {
    key(keysym, true);
    settle(15ms);
    key(keysym, false);
    settle(15ms);
}

void XDriver::type(const std::string& text) {
    Display* d = dpy(m_display);
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    for (char c : text) {
        // Printable ASCII keysyms are the characters' own codes.
        const auto sym = static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(d, sym);
        if (code == 0) {
            continue;
        }
        // If the key's unshifted symbol is another one, Shift is needed: the key for "A" gives "a"
        // alone, while "1" needs no Shift on a US layout.
        const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
        if (shifted) {
            keyCode(shift, true);
        }
        keyCode(code, true);
        settle(10ms);
        keyCode(code, false);
        if (shifted) {
            keyCode(shift, false);
        }
        settle(10ms);
    }
}

void XDriver::setAutoRepeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval) {
    Display* d = dpy(m_display);
    XAutoRepeatOn(d);
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, static_cast<unsigned>(delay.count()),
                         static_cast<unsigned>(interval.count()));
    XSync(d, False);
}

// Holds a key over a temporary window of its own and counts the presses that arrive. A result of 1
// means that the key did not repeat.
int XDriver::countPressesWhileHeld(const std::string& keysym, std::chrono::milliseconds hold) {
    Display* d = dpy(m_display);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask);
    XMapRaised(d, w);
    XSync(d, False);
    // Focus can be given only to a viewable window, so the mapping gets time to take effect.
    std::this_thread::sleep_for(50ms);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    key(keysym, true);
    std::this_thread::sleep_for(hold);
    key(keysym, false);
    // Brings the events still under way into the local queue, which the loop below then empties
    // without waiting.
    XSync(d, False);
    std::this_thread::sleep_for(50ms);
    int presses = 0;
    XEvent e;
    while (XCheckWindowEvent(d, w, KeyPressMask | KeyReleaseMask, &e)) {
        // A repeating key may send releases between its presses; those are taken off the queue but
        // not counted.
        presses += e.type == KeyPress ? 1 : 0;
    }
    XDestroyWindow(d, w);
    XSync(d, False);
    return presses;
}

// The area has to lie on the screen; otherwise the server refuses, ignoreErrors swallows the error
// and the result is empty. Pixels are stored row by row from the top, the order Image::at relies
// on.
std::optional<Image> XDriver::grab(const Rect& area) {
    Display* d = dpy(m_display);
    XImage* img = XGetImage(d, DefaultRootWindow(d), area.x, area.y,
                            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                            AllPlanes, ZPixmap);
    if (!img) {
        return std::nullopt;
    }
    Image out{area, {}};
    out.pixels.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            out.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF));
        }
    }
    XDestroyImage(img);
    return out;
}

// A window manager that follows the EWMH standard sets this property on the root window, holding
// one window id, so its presence serves as the sign that it is up.
bool XDriver::hasWindowManager() {
    Display* d = dpy(m_display);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        found = count == 1;
        XFree(data);
    }
    return found;
}

void XDriver::sync() { XSync(dpy(m_display), False); }

// sync returns once the server has handled the requests, which says nothing about the programs
// that receive the events. The sleep gives them time to react.
void XDriver::settle(std::chrono::milliseconds d) {
    sync();
    std::this_thread::sleep_for(d);
}

// Without openbox on the machine this returns with m_ok false and no process, so tests can ask
// first. The driver must already be connected to the same display.
WindowManager::WindowManager(XDriver& driver, const std::string& display,
                             const std::string& homeDir, const std::string& logPath) {
    const std::string program = findInPath("openbox");
    if (::access(program.c_str(), X_OK) != 0) {
        return;
    }
    m_process = std::make_unique<Process>(
        std::vector<std::string>{program, "--sm-disable"}, homeDir,
        std::map<std::string, std::string>{{"DISPLAY", display},
                                           {"HOME", homeDir},
                                           {"XDG_CONFIG_HOME", homeDir + "/config"},
                                           {"XDG_CACHE_HOME", homeDir + "/cache"}},
        logPath);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Stops early if openbox exits, and otherwise gives up after 10 seconds with m_ok still false.
    while (std::chrono::steady_clock::now() < deadline && m_process->running()) {
        if (driver.hasWindowManager()) {
            m_ok = true;
            return;
        }
        driver.settle(20ms);
    }
}

}  // namespace tavrin::e2e
