#pragma once

// A small driver for end-to-end tests on a real X server: starts its own Xvfb, starts programs,
// finds their windows and sends synthetic input through the XTest extension. Every wait is bounded.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::e2e {

using namespace std::chrono_literals;

// A child process started with fork and exec, in a folder of its own, with extra environment on
// top of the inherited one. Everything the child needs is prepared before the fork, so that a
// process with several threads can start children safely. The child's output goes to logPath
// (or /dev/null); with inheritFd >= 0 that descriptor reaches the child as descriptor 3.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& workingDir,
            const std::map<std::string, std::string>& env, const std::string& logPath = {},
            int inheritFd = -1);
    ~Process();  // kills what is still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return m_pid; }
    bool running();
    // Waits for the process to end; its exit status (128 + signal when killed), or nothing on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void kill(int signal);

private:
    int m_pid = -1;
    std::optional<int> m_status;
};

// An Xvfb server on a display number that Xvfb itself picks free (-displayfd), so that servers of
// parallel tests never meet.
class XServer {
public:
    explicit XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return m_display; }
    bool ok() const { return m_ok; }

private:
    std::string m_display;
    std::unique_ptr<Process> m_process;
    bool m_ok = false;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

struct WindowInfo {
    unsigned long id = 0;
    std::string title;
    Rect geometry;  // client area in root coordinates
    Rect frame;     // the top-level window holding it (a window manager's frame, or itself)
    bool mapped = false;
};

// Pixels of a part of the screen, 0xRRGGBB.
struct Image {
    Rect area;
    std::vector<std::uint32_t> pixels;
    // Root coordinates; 0 outside the area.
    std::uint32_t at(int x, int y) const;
};

class XDriver {
public:
    explicit XDriver(const std::string& display);
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    bool ok() const { return m_display != nullptr; }

    // Top-level windows (children of the root, or of a window manager's frames) whose title starts
    // with prefix.
    std::vector<WindowInfo> windows(const std::string& titlePrefix, bool mappedOnly = true);
    // Waits until a mapped window with the title prefix satisfies pred.
    template <typename Pred>
    std::optional<WindowInfo> waitForWindow(const std::string& titlePrefix, Pred pred,
                                            std::chrono::milliseconds timeout = 10s);
    std::optional<WindowInfo> waitForWindow(const std::string& titlePrefix,
                                            std::chrono::milliseconds timeout = 10s);
    // Waits until no mapped window with the title prefix satisfies pred.
    template <typename Pred>
    bool waitForNoWindow(const std::string& titlePrefix, Pred pred,
                         std::chrono::milliseconds timeout = 10s);

    // The window that has the keyboard focus (0 for none or the pointer root).
    unsigned long focusWindow();
    // Whether the focus lies in window w or in one of its descendants.
    bool focusWithin(unsigned long w);

    void moveMouse(int x, int y);
    void button(int button, bool down);
    void click(int x, int y, int button = 1);
    // A drag through the points with the button held, one motion report per point; the server has
    // taken each report before the next is sent.
    void drag(const std::vector<std::pair<int, int>>& points, int button = 1,
              std::chrono::microseconds gap = 4000us);

    // Keys by X keysym name ("space", "Tab", "Return", "a", "7").
    void key(const std::string& keysym, bool down);
    void tap(const std::string& keysym);
    // Printable ASCII, with Shift where the keyboard map needs it.
    void type(const std::string& text);

    // The server's key auto-repeat: on, with this delay and interval.
    void setAutoRepeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval);
    // Holds the key for the time given over a window of the driver's own that has the focus, and
    // counts the key presses that arrive there: 1 without auto-repeat.
    int countPressesWhileHeld(const std::string& keysym, std::chrono::milliseconds hold);

    std::optional<Image> grab(const Rect& area);

    // Whether an EWMH window manager runs on the display (_NET_SUPPORTING_WM_CHECK).
    bool hasWindowManager();

    void sync();
    // Lets the programs catch up: sync, then sleep.
    void settle(std::chrono::milliseconds d = 100ms);

private:
    void keyCode(unsigned code, bool down);
    void* m_display = nullptr;  // Display*
};

template <typename Pred>
std::optional<WindowInfo> XDriver::waitForWindow(const std::string& titlePrefix, Pred pred,
                                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const WindowInfo& w : windows(titlePrefix)) {
            if (pred(w)) {
                return w;
            }
        }
        settle(20ms);
    }
    return std::nullopt;
}

template <typename Pred>
bool XDriver::waitForNoWindow(const std::string& titlePrefix, Pred pred,
                              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        bool any = false;
        for (const WindowInfo& w : windows(titlePrefix)) {
            any = any || pred(w);
        }
        if (!any) {
            return true;
        }
        settle(20ms);
    }
    return false;
}

// Twips of the programs' layouts to pixels (15 twips per pixel, halves rounded up).
inline int px(double twips) { return static_cast<int>(twips / 15.0 + 0.5); }

// A plain window manager (openbox) on the display, when it is installed; ok() says whether it runs.
class WindowManager {
public:
    WindowManager(XDriver& driver, const std::string& display, const std::string& homeDir,
                  const std::string& logPath = {});
    bool ok() const { return m_ok; }

private:
    std::unique_ptr<Process> m_process;
    bool m_ok = false;
};

}  // namespace tavrin::e2e
