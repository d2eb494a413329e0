#pragma once

// What the end-to-end and crash tests share: a lab (an X server, a working folder with pictures, the
// two programs started in it), driving the setup dialog and the trial window by their layouts in
// twips, and checks of the files the runner leaves behind.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ink/ink.h"
#include "tests/e2e/xdriver.h"

namespace tavrin::e2e {

namespace fs = std::filesystem;

// Pictures of the lab: forms are this size, so strokes drawn inside it lie on the form.
inline constexpr int kFormWidth = 320;
inline constexpr int kFormHeight = 240;
inline constexpr std::uint32_t kFormColour = 0xFFFFC8;  // pale yellow
inline constexpr std::uint32_t kStimulusColour = 0x3060C0;

// Writes a 24-bit BMP of one colour with a dark frame.
void writeBmp(const fs::path& file, int width, int height, std::uint32_t rgb);

struct Settings {
    std::string subject;
    std::string stimuli;
    std::string forms;
    bool match = true;  // as the dialog opens
    bool random = false;
    bool formRandom = false;
    bool saveStroke = false;
    bool timed = false;
    std::string seconds = "1";
    std::string views = "1";
};

class Lab {
public:
    // root: an empty folder that the lab fills (work/, home/, logs); withWindowManager starts
    // openbox on the server first.
    explicit Lab(const fs::path& root, bool withWindowManager = false);
    ~Lab();

    bool ok() const { return m_ok; }
    bool hasWindowManager() const { return m_wm && m_wm->ok(); }
    XDriver& x() { return *m_driver; }
    const fs::path& work() const { return m_work; }
    std::string display() const { return m_server->display(); }

    void writePictures(int stimuli, int forms);

    std::unique_ptr<Process> startRunner();
    std::unique_ptr<Process> startViewer();

    // The setup dialog: a mapped window "Tavrin" of the dialog's client size.
    std::optional<WindowInfo> waitForSetupDialog(std::chrono::milliseconds timeout = 15s);
    // Types and ticks the settings into the dialog's controls, found by their places in twips.
    void fillSetup(const WindowInfo& dialog, const Settings& s);
    void pressSetupOk(const WindowInfo& dialog);

    // The trial window at stimulus position n ("Tavrin - n").
    std::optional<WindowInfo> waitForTrial(int position, std::chrono::milliseconds timeout = 15s);
    // A small window "Tavrin" other than the setup dialog and the window other: a message box.
    std::optional<WindowInfo> waitForMessageBox(std::chrono::milliseconds timeout = 15s,
                                                unsigned long other = 0);
    // The maximised stimulus window, or nothing.
    std::optional<WindowInfo> stimulusWindow();
    bool waitForStimulus(bool shown, std::chrono::milliseconds timeout = 15s);

    // Points of the trial window in root coordinates.
    static std::pair<int, int> canvasPoint(const WindowInfo& trial, int x, int y);
    static std::pair<int, int> nextButton(const WindowInfo& trial);
    static std::pair<int, int> closeButton(const WindowInfo& trial);

    // The whole screen as a binary PPM picture, for looking into a failure.
    void saveScreen(const fs::path& file);

    // Presses OK of a message box: Return with the pointer over it.
    void acknowledge(const WindowInfo& box);

    // Clicks a text box, selects all of it and types the text.
    void setText(const WindowInfo& w, int leftTw, int topTw, int widthTw, int heightTw,
                 const std::string& text);
    void clickControl(const WindowInfo& w, int leftTw, int topTw, int widthTw, int heightTw);

private:
    // The programs run on this lab's X server with HOME and the runtime folders in the lab.
    std::map<std::string, std::string> programEnvironment() const;
    fs::path m_root, m_work, m_home;
    std::unique_ptr<XServer> m_server;
    std::unique_ptr<XDriver> m_driver;
    std::unique_ptr<WindowManager> m_wm;
    bool m_ok = false;
    int m_starts = 0;
};

// A horizontal zigzag of n distinct points inside the form, from (x0, y0) canvas pixels.
std::vector<std::pair<int, int>> zigzag(int x0, int y0, int n);

// --- files --------------------------------------------------------------------------------------

std::string readFile(const fs::path& file);

// A snapshot file read and decoded; error says what is wrong with it.
struct Snapshot {
    std::optional<ink::Ink> ink;
    std::string error;
};
Snapshot readSnapshot(const fs::path& file);

// The draw time or view time as printed (" 12.3 ", " .5 ", " 0 ", "-3.2 ") in ticks of 100 ms.
std::optional<long> printedTicks(const std::string& item);

// draw_time.txt: the FormPathLine and the time lines (number, ticks). partialTail says that the
// file ends in a line without its line end; error tells the first line that is not well formed.
struct DrawTimes {
    std::optional<std::string> formPath;
    std::vector<std::pair<long, long>> lines;
    bool partialTail = false;
    std::string error;
};
DrawTimes readDrawTimes(const fs::path& file);

struct ViewTimes {
    std::vector<std::pair<long, long>> views;  // start, stop in ticks
    bool partialTail = false;
    std::string error;
};
ViewTimes readViewTimes(const fs::path& file);

// data.txt as numbers; error when a line is not " n \r\n" (or "-n \r\n").
struct SubjectFile {
    std::vector<long> numbers;
    std::string error;
};
SubjectFile readSubjectFile(const fs::path& file);

// Every file under a folder with its bytes, for "nothing changed" checks.
std::vector<std::pair<std::string, std::string>> treeContents(const fs::path& folder);

}  // namespace tavrin::e2e
