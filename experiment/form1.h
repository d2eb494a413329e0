#pragma once

// The trial window Form1: the ink canvas over the response form, the palette and tools, "Next" and
// "Close". Its handlers carry the names of the behaviour they implement; the members it shares with
// the other windows come from TrialWindowState.
//
// No handler of Form1 or Form2 runs inside another: a handler that arrives while one runs, or while
// a message box of ours is up, is dropped (the clocks are read from the monotonic clock, so a
// dropped tick loses nothing). Messages that a handler raises are shown once it has done its work,
// and never while a view is up.

#include <QColor>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "experiment/state.h"
#include "forms/clock.h"
#include "forms/random.h"
#include "forms/status.h"

class QPushButton;
class QFrame;
class QToolButton;

namespace tavrin::ink {
class InkPicture;
}

namespace tavrin::experiment {

class Form2;
class Form3;
class Toolbar;
class PaletteBox;
class ColourIndicator;
class ClickArea;

// What the trial window takes from outside, so tests can step time and fix the random numbers.
struct Form1Services {
    forms::Clock* clock = nullptr;          // null: the steady clock
    forms::RandomSource* random = nullptr;  // null: our default generator
};

class Form1 : public QWidget, public TrialWindowState {
    Q_OBJECT
public:
    explicit Form1(Form1Services services = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // Handlers (start-up, trial opening, progression: the runner's main road).
    void start_experiment();                 // the load of the window
    void open_trial(bool fromNext);          // shared by the load and "Next"
    void next_trial();                       // click of Command1 "Next"
    void close_experiment();                 // click of Command2 "Close"
    void unload_trial_window();              // the window is being closed
    void save_stroke_snapshot();             // cursor button up on the canvas
    void tick_drawing_clock();               // Timer1
    void start_view(std::int16_t& KeyCode, int Shift, bool autoRepeat = false);  // key on the canvas

    // Handlers of the tools and the layout.
    void layout_trial_window();              // every resize
    void choose_pen_colour();                // click of Image1
    void pick_palette_colour(double xTwips, double yTwips);  // mouse down on Picture2
    void select_tool(int index);             // button click of Toolbar1
    void refocus_canvas();                   // mouse up on Command1

    // Controls, named as the window designs them.
    ink::InkPicture* Picture1 = nullptr;     // the ink canvas
    QPushButton* Command2 = nullptr;         // "Close"
    QPushButton* Command1 = nullptr;         // "Next"
    Toolbar* Toolbar1 = nullptr;             // "Draw" (1), "Erase" (2)
    QTimer* Timer1 = nullptr;                // 100 ms
    QFrame* Frame1 = nullptr;                // holds the palette and the colour indicator
    PaletteBox* Picture2 = nullptr;          // the palette
    ClickArea* Image1 = nullptr;             // invisible click area over the indicator
    ColourIndicator* Shape1 = nullptr;       // round colour indicator
    QColor cd = Qt::black;                   // the colour dialog's colour

    Form2* form2() const { return m_form2.get(); }
    Form3* form3() const { return m_form3.get(); }
    // The setup dialog, created (hidden) when it does not exist yet; start_experiment shows it.
    Form3& makeSetupDialog();

    // The drawing clock's reading for the handler that runs now: whole 100 ms periods since
    // open_trial, read from the monotonic clock once per handler. Sets idle and returns it.
    std::int64_t readDrawingClock();
    forms::Clock& clock() const { return *m_clock; }
    // The monotonic time of the last readDrawingClock().
    forms::Clock::Duration handlerTime() const { return m_handlerTime; }

    // True from the first successful open_trial on.
    bool trialOpen() const { return m_trialOpen; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Form2;

    // Made in the constructor: the tool controls (Toolbar1, Frame1, Picture2, Image1, Shape1) with
    // their wiring; defined with the tool handlers.
    void createToolControls();
    void release_tool_buttons();
    void paintPalette();
    void take_snapshot();
    // The steps of "Close": the final snapshot, data.txt, channels 3, 2, 1, the end.
    void keepAndEnd();

    // The handler guard: false (and nothing to do) when the program has ended or another handler
    // or one of our message boxes is running; otherwise marks the windows busy and reads the
    // drawing clock. leaveHandler shows the messages raised, unless a view is up.
    bool enterHandler();
    void leaveHandler();
    class HandlerScope {
    public:
        explicit HandlerScope(Form1& form) : m_form(form), m_entered(form.enterHandler()) {}
        ~HandlerScope() {
            if (m_entered) m_form.leaveHandler();
        }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;
        explicit operator bool() const { return m_entered; }

    private:
        Form1& m_form;
        bool m_entered;
    };

    // A failure to be shown once the handler has done its work: context, then what the status says
    // (which names the file and the reason), or the file when the status names none.
    void reportFailure(const QString& context, const forms::Status& status, const std::string& file);
    void showPendingMessages();
    // Shows the messages raised so far, then ends the program. The caller returns straight after.
    void endWithMessages();

    // The steps of open_trial that can fail; the caller decides what a failure means.
    forms::Status openTrialSteps(bool fromNext, std::string& failedFile);
    // Makes the trial folder; one that exists already is first renamed to the first free
    // "<folder>.<k>", k = 1, 2, ...
    forms::Status makeTrialFolder(const std::string& folder, std::string& failedFile);
    // data.txt through channel 3, replaced whole when the channel closes; false on failure (the
    // message is raised).
    bool storeSubjectState(const TrialWindowState& state);

    forms::Clock* m_clock;
    forms::RandomSource* m_random;
    std::unique_ptr<forms::RandomSource> m_ownRandom;
    forms::Clock::Duration m_trialStart{};
    forms::Clock::Duration m_handlerTime{};
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form3> m_form3;
    bool m_busy = false;
    bool m_trialOpen = false;
    QStringList m_pendingMessages;
};

}  // namespace tavrin::experiment
