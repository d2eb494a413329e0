/*
 * Sets up a private X display with picture files and a home folder, starts the two programs on it,
 * works their windows through simulated mouse and keyboard input, and parses result files. The
 * constructor builds server, driver and optional window manager in that order, and ok() has to be
 * true before windows are used, since x() and the start methods go through those pointers. A run
 * then goes from a started program to the setup dialog, its settings and OK, and on to the trial
 * window, with the WindowInfo of one step passed to the next. The readers at the end need no Lab:
 * they take a path and return parsed values, mostly with an error text.
 */
#include "tests/e2e/lab.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <thread>

#include "ink/isf.h"

namespace tavrin::e2e {

namespace {

// The setup dialog's client area and the trial window's right-hand column, in pixels.
const int kDialogWidth = px(4560);
const int kDialogHeight = px(3690);

// Low byte first, as BMP fields need it: 54 goes out as the bytes 36 00.
void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool isTitle(const WindowInfo& w, const char* title) { return w.title == title; }

// The title alone does not tell the dialog from a message box or the stimulus window, which are
// called "Tavrin" too, so the exact client size decides.
bool isDialog(const WindowInfo& w) {
    return isTitle(w, "Tavrin") && w.geometry.width == kDialogWidth &&
           w.geometry.height == kDialogHeight;
}

// Returns only lines closed by "\r\n", without that ending. For "a\r\nb" the result is {"a"} with
// partialTail true; an empty text gives no lines and partialTail false.
std::vector<std::string> splitLines(const std::string& text, bool& partialTail) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    partialTail = start < text.size();
    return lines;
}

}  // namespace

void writeBmp(const fs::path& file, int width, int height, std::uint32_t rgb) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (15 + 3)
    // / 4 * 4 = 16.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const auto imageBytes = static_cast<unsigned>(rowBytes * height);
    std::string out = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header. It counts towards the file size
    // here and is the offset of the pixels below.
    put32(out, 54 + imageBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<unsigned>(width));
    put32(out, static_cast<unsigned>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {  // bottom-up rows
        std::string row;
        for (int x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const std::uint32_t c = edge ? 0x404040 : rgb;
            // BMP stores blue, green, red, so the low byte of 0xRRGGBB goes first.
            row.push_back(static_cast<char>(c & 0xFF));
            row.push_back(static_cast<char>((c >> 8) & 0xFF));
            row.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        out += row;
    }
    std::ofstream(file, std::ios::binary) << out;
}

// An early return leaves m_ok false, and m_driver may then be null. A window manager that fails to
// start does not clear m_ok; hasWindowManager() tells that separately.
Lab::Lab(const fs::path& root, bool withWindowManager)
    : m_root(root), m_work(root / "work"), m_home(root / "home") {
    fs::create_directories(m_work / "images");
    // The chmod below makes the runtime folder private to its owner, which XDG_RUNTIME_DIR
    // requires and Qt checks for.
    fs::create_directories(m_home / "runtime");
    fs::create_directories(m_home / "config");
    ::chmod((m_home / "runtime").c_str(), 0700);
    m_server = std::make_unique<XServer>();
    if (!m_server->ok()) {
        return;
    }
    m_driver = std::make_unique<XDriver>(m_server->display());
    if (!m_driver->ok()) {
        return;
    }
    if (withWindowManager) {
        m_wm = std::make_unique<WindowManager>(*m_driver, m_server->display(), m_home.string(),
                                               (m_root / "wm.log").string());
    }
    m_ok = true;
}

// The window manager and the driver's connection depend on the server, so the server goes last.
// Closing an Xlib connection whose server is gone can end the whole test program.
Lab::~Lab() {
    m_wm.reset();
    m_driver.reset();
    m_server.reset();
}

// At least one stimulus is written even for a count of 0, while forms may be none. The index
// shifts the blue byte, so stim1 is 0x3060C1 and form1 is 0xFFFFC7, and a pixel read from the
// screen tells which picture is shown.
void Lab::writePictures(int stimuli, int forms) {
    for (int i = 0; i < std::max(stimuli, 1); ++i) {
        writeBmp(m_work / "images" / ("stim" + std::to_string(i) + ".bmp"), 200, 150,
                 kStimulusColour + static_cast<std::uint32_t>(i));
    }
    for (int i = 0; i < forms; ++i) {
        writeBmp(m_work / "images" / ("form" + std::to_string(i) + ".bmp"), kFormWidth, kFormHeight,
                 kFormColour - static_cast<std::uint32_t>(i));
    }
}

// These values replace inherited ones of the same name in Process; other variables of the test
// program pass through. HOME and the XDG folders point into the lab, so that the user's own
// settings neither influence a run nor get changed.
std::map<std::string, std::string> Lab::programEnvironment() const {
    return {
        {"DISPLAY", m_server->display()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"HOME", m_home.string()},
        {"XDG_RUNTIME_DIR", (m_home / "runtime").string()},
        {"XDG_CONFIG_HOME", (m_home / "config").string()},
        {"XDG_CACHE_HOME", (m_home / "cache").string()},
        {"NO_AT_BRIDGE", "1"},
    };
}

std::unique_ptr<Process> Lab::startRunner() {
    const std::map<std::string, std::string> env = programEnvironment();
    // Runner and viewer share the counter, so a runner followed by a viewer logs to runner-1.log
    // and viewer-2.log. Process appends to its log, and a repeated name would mix two runs.
    const std::string log = (m_root / ("runner-" + std::to_string(++m_starts) + ".log")).string();
    return std::make_unique<Process>(std::vector<std::string>{TAVRIN_EXPERIMENT_EXE}, m_work.string(),
                                     env, log);
}

std::unique_ptr<Process> Lab::startViewer() {
    const std::map<std::string, std::string> env = programEnvironment();
    const std::string log = (m_root / ("viewer-" + std::to_string(++m_starts) + ".log")).string();
    return std::make_unique<Process>(std::vector<std::string>{TAVRIN_OUTPUT_EXE}, m_work.string(), env,
                                     log);
}

std::optional<WindowInfo> Lab::waitForSetupDialog(std::chrono::milliseconds timeout) {
    return x().waitForWindow("Tavrin", isDialog, timeout);
}

// Aims at the control's centre. Position and size are converted to pixels separately and added to
// the client area's place on the screen, so w has to be fresh if the window has moved.
void Lab::clickControl(const WindowInfo& w, int leftTw, int topTw, int widthTw, int heightTw) {
    x().click(w.geometry.x + px(leftTw) + px(widthTw) / 2, w.geometry.y + px(topTw) + px(heightTw) / 2);
}

void Lab::setText(const WindowInfo& w, int leftTw, int topTw, int widthTw, int heightTw,
                  const std::string& text) {
    clickControl(w, leftTw, topTw, widthTw, heightTw);
    // Control+A selects the old content, which the first typed character then replaces. Control
    // must be released before typing, or the text would arrive as shortcuts.
    x().key("Control_L", true);
    x().tap("a");
    x().key("Control_L", false);
    x().type(text);
}

// The check boxes are toggled by clicks, not set, so this expects a dialog still in its opening
// state. A second call on the same dialog would switch the ticked boxes back.
void Lab::fillSetup(const WindowInfo& d, const Settings& s) {
    setText(d, 1560, 240, 1575, 375, s.subject);  // Text1
    // Settings::match starts as true like the box itself, so here a click is needed to turn it
    // off, the reverse of the boxes below.
    if (!s.match) {
        clickControl(d, 3360, 240, 1095, 375);  // match
    }
    setText(d, 2040, 840, 1095, 375, s.stimuli);  // no_stim
    if (s.random) {
        clickControl(d, 3360, 840, 1095, 375);  // Random
    }
    setText(d, 2040, 1440, 1095, 375, s.forms);  // no_form
    if (s.formRandom) {
        clickControl(d, 3360, 1440, 1095, 375);  // Form_random
    }
    if (s.saveStroke) {
        clickControl(d, 240, 2040, 1335, 255);  // Save_strk
    }
    if (s.timed) {
        clickControl(d, 1920, 2040, 1455, 255);  // Check1
        setText(d, 3480, 2010, 375, 285, s.seconds);  // Text2
    }
    // "1" counts as the field's opening value and is left alone.
    if (s.views != "1") {
        setText(d, 3960, 2520, 495, 285, s.views);  // S_no_view
    }
}

void Lab::pressSetupOk(const WindowInfo& d) { clickControl(d, 1680, 3000, 1455, 495); }

// The title is compared in full because waitForWindow goes by prefix: "Tavrin - 1" would also
// accept "Tavrin - 10". The width test leaves out small windows with the same title.
std::optional<WindowInfo> Lab::waitForTrial(int position, std::chrono::milliseconds timeout) {
    const std::string title = "Tavrin - " + std::to_string(position);
    return x().waitForWindow(
        title, [&](const WindowInfo& w) { return w.title == title && w.geometry.width > 600; },
        timeout);
}

// Pass the id of a box that was just acknowledged as other, so that it is not found again while it
// is still closing. The default 0 is no window's id and excludes nothing.
std::optional<WindowInfo> Lab::waitForMessageBox(std::chrono::milliseconds timeout,
                                                unsigned long other) {
    return x().waitForWindow(
        "Tavrin",
        [other](const WindowInfo& w) {
            return isTitle(w, "Tavrin") && !isDialog(w) && w.id != other && w.geometry.width < 700 &&
                   w.geometry.height < 500;
        },
        timeout);
}

std::optional<WindowInfo> Lab::stimulusWindow() {
    for (const WindowInfo& w : x().windows("Tavrin")) {
        // Message boxes are accepted only below 700 pixels of width, so no window can count as
        // both.
        if (isTitle(w, "Tavrin") && w.geometry.width >= 800) {
            return w;
        }
    }
    return std::nullopt;
}

// Waits for the window to appear or, with shown false, to go away. The deadline is tested before
// the look, so a timeout of 0 returns false without looking.
bool Lab::waitForStimulus(bool shown, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (stimulusWindow().has_value() == shown) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

std::pair<int, int> Lab::canvasPoint(const WindowInfo& trial, int cx, int cy) {
    return {trial.geometry.x + cx, trial.geometry.y + cy};
}

// The column stands at the window's outer width minus 800 twips, measured in the client area.
std::pair<int, int> Lab::nextButton(const WindowInfo& trial) {
    // 15 twips make a pixel, and adding 0.5 before floor rounds to the nearest: with an outer
    // width of 1280, 1280 - 53.33 + 0.5 = 1227.17 gives 1227.
    const int left = static_cast<int>(std::floor(trial.frame.width - 800.0 / 15.0 + 0.5));
    return {trial.geometry.x + left + px(615) / 2, trial.geometry.y + px(6720) + px(735) / 2};
}

std::pair<int, int> Lab::closeButton(const WindowInfo& trial) {
    // Same column as nextButton; the two must change together. Only the top differs, 1200 twips
    // further down.
    const int left = static_cast<int>(std::floor(trial.frame.width - 800.0 / 15.0 + 0.5));
    return {trial.geometry.x + left + px(615) / 2, trial.geometry.y + px(7920) + px(735) / 2};
}

void Lab::saveScreen(const fs::path& file) {
    // The size is fixed here and in the PPM header below, and grab needs the area to lie on the
    // screen. If it fails, no file is written.
    const auto img = x().grab({0, 0, 1280, 1024});
    if (!img) {
        return;
    }
    std::string out = "P6\n1280 1024\n255\n";
    for (std::uint32_t c : img->pixels) {
        // PPM wants red first. The top byte needs no mask because grab keeps just 24 bits of a
        // pixel.
        out.push_back(static_cast<char>(c >> 16));
        out.push_back(static_cast<char>((c >> 8) & 0xFF));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    std::ofstream(file, std::ios::binary) << out;
}

void Lab::acknowledge(const WindowInfo& box) {
    // Without a window manager the focus may follow the pointer, so the pointer has to be over the
    // box before Return is sent.
    x().moveMouse(box.geometry.centreX(), box.geometry.centreY());
    x().settle(50ms);
    x().tap("Return");
}

std::vector<std::pair<int, int>> zigzag(int x0, int y0, int n) {
    std::vector<std::pair<int, int>> points;
    int xx = x0, yy = y0, dx = 1;
    for (int i = 0; i < n; ++i) {
        points.emplace_back(xx, yy);
        // At a border the step goes 3 pixels down instead of sideways, which keeps the points
        // distinct. From x = 299 going right the points are (299, y), (300, y), (300, y + 3),
        // (299, y + 3). Only x is bounded; how far down the line gets depends on n.
        if ((dx > 0 && xx >= kFormWidth - 20) || (dx < 0 && xx <= 20)) {
            dx = -dx;
            yy += 3;
        } else {
            xx += dx;
        }
    }
    return points;
}

// A file that cannot be opened gives an empty string, just like an empty file, so callers that
// care have to test for existence themselves.
std::string readFile(const fs::path& file) {
    std::string out;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char buf[65536];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            out.append(buf, n);
        }
        std::fclose(f);
    }
    return out;
}

Snapshot readSnapshot(const fs::path& file) {
    const std::string bytes = readFile(file);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() < 2) {
        return {std::nullopt, "shorter than its header (" + std::to_string(bytes.size()) + " bytes)"};
    }
    // The short header is a little-endian 16-bit count that stores the length minus one: 04 00
    // announces 5 ink bytes, 7 bytes in all.
    const unsigned len = data[0] | (data[1] << 8);
    std::size_t header = 2;
    std::size_t inkBytes = len + 1;
    // 0xFFFF is an escape, so the short form ends at 65535 ink bytes. The extended form has a
    // 32-bit count in the next four bytes, taken as it is, without adding one.
    if (len == 0xFFFF) {
        if (bytes.size() < 6) {
            return {std::nullopt, "extended header cut short"};
        }
        header = 6;
        inkBytes = data[2] | (data[3] << 8) | (data[4] << 16) | (static_cast<std::size_t>(data[5]) << 24);
    }
    // Equality catches a file cut short as well as one with bytes left over.
    if (bytes.size() != header + inkBytes) {
        return {std::nullopt, "holds " + std::to_string(bytes.size()) + " bytes, its header says " +
                                  std::to_string(header + inkBytes)};
    }
    const ink::isf::DecodeResult r =
        ink::isf::decode(std::span<const std::uint8_t>(data + header, inkBytes));
    if (!r.status.isOk()) {
        return {std::nullopt, "does not decode: " + r.status.message};
    }
    // Decoding can succeed on a stream that ends early, so the bytes used are compared with the
    // announced length too.
    if (r.consumed != inkBytes) {
        return {std::nullopt, "the stream ends after " + std::to_string(r.consumed) + " of " +
                                  std::to_string(inkBytes) + " bytes"};
    }
    return {r.ink, {}};
}

// Strips the sign place and the closing space, checks the form strictly and counts in tenths: "
// 12.3 " gives 123, " .5 " gives 5 and "-3.2 " gives -32.
std::optional<long> printedTicks(const std::string& item) {
    // A space or "-", digits with at most one after the point, no 0 before it below 1, no
    // trailing zeros, one space.
    if (item.size() < 3 || (item[0] != ' ' && item[0] != '-') || item.back() != ' ') {
        return std::nullopt;
    }
    const std::string body = item.substr(1, item.size() - 2);
    const std::size_t dot = body.find('.');
    const std::string whole = body.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : body.substr(dot + 1);
    // Turns away an empty body, "12." and "1.25" (not exactly one decimal), "5.0" (trailing zero),
    // and "05" and "0.5" (leading zero); a plain "0" passes.
    if (body.empty() || (dot != std::string::npos && frac.size() != 1) ||
        (dot != std::string::npos && frac == "0") || (!whole.empty() && whole[0] == '0' && body != "0")) {
        return std::nullopt;
    }
    if (whole.empty() && dot == std::string::npos) {
        return std::nullopt;
    }
    // from_chars would take a minus sign and stop quietly at a letter, so the characters are
    // checked first.
    for (char c : whole + frac) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    long w = 0;
    if (!whole.empty()) {
        std::from_chars(whole.data(), whole.data() + whole.size(), w);
    }
    const long ticks = w * 10 + (frac.empty() ? 0 : frac[0] - '0');
    return item[0] == '-' ? -ticks : ticks;
}

// partialTail is set before any line is checked and holds even when error is set. On an error the
// lines parsed so far stay in the result; an empty file leaves formPath unset.
DrawTimes readDrawTimes(const fs::path& file) {
    DrawTimes out;
    const std::vector<std::string> lines = splitLines(readFile(file), out.partialTail);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (i == 0) {
            out.formPath = line;
            continue;
        }
        // The first run of four spaces ends the number. The time after it brings its own sign
        // place, so "1" and " 12.3 " stand five spaces apart and give (1, 123).
        const std::size_t gap = line.find("    ");
        long number = -1;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + std::min(gap, line.size()), number);
        const auto ticks = gap == std::string::npos ? std::nullopt : printedTicks(line.substr(gap + 4));
        // The test for a missing gap comes first, so that line.data() + gap is never formed from
        // npos.
        if (gap == std::string::npos || ec != std::errc() || end != line.data() + gap || !ticks) {
            out.error = "line " + std::to_string(i + 1) + " \"" + line + "\" is no time line";
            return out;
        }
        out.lines.emplace_back(number, *ticks);
    }
    return out;
}

ViewTimes readViewTimes(const fs::path& file) {
    ViewTimes out;
    const std::vector<std::string> lines = splitLines(readFile(file), out.partialTail);
    const std::string head = "Start :";
    const std::string middle = "      Stop : ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t m = line.find(middle);
        // rfind with position 0 tests only the start of the line. Once head matches, m lies at or
        // after its end, so the length m - head.size() below cannot wrap.
        if (line.rfind(head, 0) != 0 || m == std::string::npos) {
            out.error = "line " + std::to_string(i + 1) + " \"" + line + "\" is no view line";
            return out;
        }
        // The first time ends in its own space before the six of middle. As "Stop" follows
        // directly, find matches the last six and leaves that space to the item, which
        // printedTicks insists on.
        const auto start = printedTicks(line.substr(head.size(), m - head.size()));
        const auto stop = printedTicks(line.substr(m + middle.size()));
        if (!start || !stop) {
            out.error = "line " + std::to_string(i + 1) + " \"" + line + "\" has a bad time";
            return out;
        }
        out.views.emplace_back(*start, *stop);
    }
    return out;
}

SubjectFile readSubjectFile(const fs::path& file) {
    SubjectFile out;
    bool partial = false;
    const std::vector<std::string> lines = splitLines(readFile(file), partial);
    // Unlike in the two readers above, an unfinished last line is an error here, and no numbers
    // are returned.
    if (partial) {
        out.error = "the last line has no line end";
        return out;
    }
    for (const std::string& line : lines) {
        long v = 0;
        // " 12 " gives "12". The length test keeps size() - 2 from wrapping on a short line.
        const std::string digits = line.size() >= 3 ? line.substr(1, line.size() - 2) : "";
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (line.size() < 3 || (line[0] != ' ' && line[0] != '-') || line.back() != ' ' ||
            ec != std::errc() || end != digits.data() + digits.size()) {
            out.error = "line \"" + line + "\" is no number";
            return out;
        }
        out.numbers.push_back(line[0] == '-' ? -v : v);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> treeContents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        // Folders get an entry too, so an empty folder that appears or vanishes shows up as a
        // change.
        out.emplace_back(name, e.is_regular_file() ? readFile(e.path()) : std::string("<folder>"));
    }
    // Directory iteration has no fixed order; sorting lets two results be compared with ==.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tavrin::e2e
