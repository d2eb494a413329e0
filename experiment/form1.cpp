/*
 * Runs the main drawing window of an experiment: it sets up or resumes a subject, opens one trial
 * after another, and writes stroke snapshots, time logs and the subject's stored position. Control
 * goes from start_experiment through the setup dialog to open_trial, then through next_trial until
 * the position that decides the trial reaches its last entry. Event handlers open a HandlerScope
 * first, which keeps them from running inside one another and fixes one clock reading for the
 * whole handler. Failures are queued as messages and shown when a handler leaves or the program
 * ends. The folder, the logs and the positions must agree, so the order of steps matters when a
 * trial opens or closes.
 */
#include "experiment/form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "experiment/form2.h"
#include "experiment/form3.h"
#include "experiment/trialfiles.h"
#include "experiment/trialorder.h"
#include "forms/controls.h"
#include "forms/endprogram.h"
#include "forms/filechannels.h"
#include "forms/messagebox.h"
#include "forms/numbertext.h"
#include "forms/paths.h"
#include "forms/picture.h"
#include "forms/printformat.h"
#include "forms/twips.h"
#include "ink/inkpicture.h"

namespace tavrin::experiment {

using forms::plainDecimal;
using forms::Status;
using forms::twipsToPixels;

namespace {

constexpr int kClockIntervalMs = 100;

QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// x mod n with the result in 0 .. n - 1 (n > 0).
std::int16_t wrapPosition(std::int16_t x, int n) {
    // The remainder takes the sign of x in C++, so -1 % 4 gives -1 and needs n added to become 3;
    // 4 % 4 is already 0.
    const int r = x % n;
    return static_cast<std::int16_t>(r < 0 ? r + n : r);
}

}  // namespace

// Both services may be null. A clock or generator passed in is kept as a plain pointer and not
// owned, so it must outlive the window.
Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent),
      m_clock(services.clock ? services.clock : &forms::steadyClock()),
      m_random(services.random) {
    if (!m_random) {
        m_ownRandom = std::make_unique<forms::DefaultRandom>();
        m_random = m_ownRandom.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tavrin"));
    resize(twipsToPixels(8910), twipsToPixels(8715));

    Picture1 = new ink::InkPicture(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(0, 0, 3495, 4575));

    Command2 = new QPushButton(QStringLiteral("Close"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(6480, 7920, 615, 735));

    Command1 = new QPushButton(QStringLiteral("Next"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(6480, 6720, 615, 735));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kClockIntervalMs);
    // Qt's default timer type may drift by about 5 percent, which the precise type avoids.
    Timer1->setTimerType(Qt::PreciseTimer);

    // Until the first trial opens the drawing clock counts from the window's creation.
    m_trialStart = m_clock->now();
    m_handlerTime = m_trialStart;

    m_form2 = std::make_unique<Form2>(this);

    createToolControls();
    // Runs after createToolControls because it is given the whole window and the tool controls
    // must exist by then.
    forms::fitCaptions(*this);

    connect(Timer1, &QTimer::timeout, this, &Form1::tick_drawing_clock);
    connect(Command1, &QPushButton::clicked, this, [this] { next_trial(); });
    connect(Command2, &QPushButton::clicked, this, [this] { close_experiment(); });
    connect(Picture1, &ink::InkPicture::keyDown, this,
            [this](std::int16_t& keyCode, int shift, bool autoRepeat) {
                start_view(keyCode, shift, autoRepeat);
            });
    connect(Picture1, &ink::InkPicture::cursorButtonUp, this, [this](int) { save_stroke_snapshot(); });

    Timer1->start();
}

// The setup dialog was given a reference to *m_form2, so it has to go first. The timer stops
// before either of them is destroyed.
Form1::~Form1() {
    Timer1->stop();
    m_form3.reset();
    m_form2.reset();
}

// The dialog is made once and kept after it closes, because start_experiment reads its check boxes
// and start_view reads its view limit later.
Form3& Form1::makeSetupDialog() {
    if (!m_form3) m_form3 = std::make_unique<Form3>(*this, *m_form2, Picture1, this);
    return *m_form3;
}

// Sets m_handlerTime and idle from a single reading, so a handler that uses both works with the
// same instant.
std::int64_t Form1::readDrawingClock() {
    m_handlerTime = m_clock->now();
    idle = forms::ticksBetween(m_trialStart, m_handlerTime);
    return idle;
}

// Refuses entry once the program has ended or while another handler runs, for example when a tick
// arrives during the setup dialog. The clock is not read on refusal, so the running handler keeps
// the idle value it started with.
bool Form1::enterHandler() {
    if (forms::programEnded() || m_busy) return false;
    m_busy = true;
    readDrawingClock();
    return true;
}

// Messages stay queued while a view is active and come up when a later handler leaves after the
// view. The busy flag falls only after the boxes are gone.
void Form1::leaveHandler() {
    if (!forms::programEnded() && !(m_form2 && m_form2->viewActive())) showPendingMessages();
    m_busy = false;
}

// Only queues the text. An empty status message becomes "path: error number", a message that lacks
// the path gets it in front, and one that already names the path is left as it is.
void Form1::reportFailure(const QString& context, const Status& status, const std::string& file) {
    const QString native = QString::fromStdString(forms::toNativePath(file));
    QString detail = QString::fromStdString(status.message());
    if (detail.isEmpty()) {
        detail = native + QStringLiteral(": error ") + QString::number(static_cast<int>(status.error()));
    } else if (!native.isEmpty() && !detail.contains(native)) {
        detail = native + QStringLiteral(": ") + detail;
    }
    m_pendingMessages.append(context + QLatin1Char('\n') + detail);
}

// A message is taken off the list before its box opens, and the list is tested again after each
// box, so messages queued meanwhile are shown too. The earlier busy value is put back because
// callers may already hold it.
void Form1::showPendingMessages() {
    // The windows stay busy while a box is up, so no tick or click runs a handler inside it.
    const bool wasBusy = m_busy;
    m_busy = true;
    while (!m_pendingMessages.isEmpty()) forms::showMessage(m_pendingMessages.takeFirst());
    m_busy = wasBusy;
}

// Timer2 of the view window stops first, since message boxes run an event loop in which it could
// still fire. Callers return straight after this call.
void Form1::endWithMessages() {
    m_busy = true;
    if (m_form2) m_form2->Timer2->stop();
    showPendingMessages();
    forms::endProgram();
}

void Form1::start_experiment() {
    HandlerScope scope(*this);
    if (!scope) return;

    resize(twipsToPixels(10410), twipsToPixels(7200));
    m_random->seed(forms::secondsSinceMidnight());
    paintPalette();
    // Lets pending painting happen before the dialog opens. The scope is already held, so ticks
    // and clicks handled here run no handler.
    QCoreApplication::processEvents();
    if (forms::programEnded()) return;
    snap_count = 0;

    makeSetupDialog().exec();
    if (forms::programEnded()) return;

    if (Old_subject != 0) {
        forms::FileChannels& ch = forms::channels();
        const Status read = read_subject_state(ch, *this);
        if (!read) {
            reportFailure(QStringLiteral("The stored state of this subject could not be read."), read,
                          DirName + "\\data.txt");
            endWithMessages();
            return;
        }
        // stim_count and form_no are last indexes, not totals, and -1 means no entries. With four
        // stimuli stim_count is 3, so a stored ImageCount of 4 means that the last one is done.
        const bool complete =
            stimulusDecides(*this) ? ImageCount == static_cast<std::int16_t>(stim_count + 1)
                                   : FormCount == static_cast<std::int16_t>(form_no + 1);
        if (complete) {
            // The trial window is not unloaded here: its unload would write nothing on this path,
            // so ending at once has the same effect.
            m_pendingMessages.append(QStringLiteral("Experiment Complete"));
            endWithMessages();
            return;
        }
        ch.close(kSubjectStateChannel);
        // "Close" stores the position that does not decide one past its last entry when that trial
        // was the last of its order; it goes on from the order's start.
        if (stimulusDecides(*this)) {
            // With form_no 2, a stored position of 3 becomes 0. A form_no of -1 is skipped because
            // it would make the divisor zero.
            if (form_no >= 0) FormCount = wrapPosition(FormCount, form_no + 1);
        } else if (stim_count >= 0) {
            ImageCount = wrapPosition(ImageCount, stim_count + 1);
        }
    } else {
        // Seeded again for a new subject, so the shuffles depend on when the dialog was finished
        // and not on when the window started.
        m_random->seed(forms::secondsSinceMidnight());
        // Caps the fill loops at the size of the order arrays. With a count of -1 the loops do not
        // run.
        const int lastStim = std::min<int>(stim_count, kOrderEntries - 1);
        const int lastForm = std::min<int>(form_no, kOrderEntries - 1);
        for (int i = 0; i <= lastStim; ++i)
            stim_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
        if (forms::checkBoxValue(*m_form3->Random) == 1) shuffle_order(stim_order, stim_count, *m_random);
        // The copy has to follow the stimulus shuffle: an order of 2, 0, 1 then gives forms 2, 0,
        // 1. Form_random has no effect in this case.
        if (forms::checkBoxValue(*m_form3->match) == 1) {
            for (int i = 0; i <= lastStim; ++i)
                form_order[static_cast<std::size_t>(i)] = stim_order[static_cast<std::size_t>(i)];
        } else {
            for (int i = 0; i <= lastForm; ++i)
                form_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
            if (forms::checkBoxValue(*m_form3->Form_random) == 1)
                shuffle_order(form_order, form_no, *m_random);
        }
        ImageCount = 0;
        FormCount = 0;
    }

    open_trial(false);
}

Status Form1::makeTrialFolder(const std::string& folder, std::string& failedFile) {
    namespace fs = std::filesystem;
    failedFile = folder;
    const fs::path native(forms::toNativePath(folder));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(native, ec))) {
        // Left behind by a run that stopped without storing its state: kept under a new name.
        for (int k = 1;; ++k) {
            const std::string keptName = folder + "." + std::to_string(k);
            const fs::path kept(forms::toNativePath(keptName));
            if (fs::exists(fs::symlink_status(kept, ec))) continue;
            fs::rename(native, kept, ec);
            if (ec) {
                return Status(forms::RunError::PathFileAccessError,
                              native.string() + ": cannot be renamed to " + kept.string() + ": " +
                                  ec.message());
            }
            break;
        }
    }
    return forms::makeFolder(folder);
}

// Stops at the first step that fails and leaves the name of the file concerned in failedFile for
// the caller's message. The folder takes its number from the order entry, not the position: with
// stimuli deciding and an order of 2, 0, 1, the first trial goes to Trial_2.
Status Form1::openTrialSteps(bool fromNext, std::string& failedFile) {
    forms::FileChannels& ch = forms::channels();
    const std::int16_t number = stimulusDecides(*this) ? orderEntry(stim_order, ImageCount)
                                                       : orderEntry(form_order, FormCount);
    const std::string trial = "\\Trial_" + plainDecimal(number);

    if (Status st = makeTrialFolder(".\\" + DirName + trial, failedFile); !st) return st;
    FileName = DirName + trial + "\\";

    // The last trial's logs still occupy both channels and must be closed before these are opened
    // again. A failed close is only reported and does not stop the new trial. The paths are read
    // beforehand for that report.
    if (fromNext) {
        const std::string drawTime = ch.path(kDrawTimeChannel);
        const std::string viewTime = ch.path(kViewTimeChannel);
        if (Status st = ch.close(kDrawTimeChannel); !st)
            reportFailure(QStringLiteral("A log of the last trial could not be closed."), st, drawTime);
        if (Status st = ch.close(kViewTimeChannel); !st)
            reportFailure(QStringLiteral("A log of the last trial could not be closed."), st, viewTime);
    }
    const std::string drawTime = FileName + "draw_time.txt";
    failedFile = drawTime;
    if (Status st = ch.openOutput(kDrawTimeChannel, drawTime); !st) return st;
    failedFile = FileName + "view_time.txt";
    if (Status st = ch.openOutput(kViewTimeChannel, failedFile); !st) return st;

    // The trial clock starts after the folder and logs are made, so that work is not counted,
    // while loading the pictures below is.
    m_trialStart = m_clock->now();
    m_handlerTime = m_trialStart;
    idle = 0;
    if (fromNext) {
        snap_count = 0;
        Picture1->setBackColor(QColor(255, 255, 255));
        Picture1->refresh();
    }

    ImageName = ".\\images\\stim" + plainDecimal(orderEntry(stim_order, ImageCount)) + ".bmp";
    QImage stimulus;
    failedFile = ImageName;
    if (Status st = forms::loadPicture(ImageName, stimulus); !st) return st;
    m_form2->setStimulus(stimulus);

    setWindowTitle(QString::fromStdString("Tavrin - " + plainDecimal(ImageCount)));

    // Stays the first line of draw_time.txt when there are no forms; otherwise the path of the
    // form picture takes its place.
    std::string formPathLine = "Null";
    if (form_no >= 0) {
        formPathLine = ".\\images\\form" + plainDecimal(orderEntry(form_order, FormCount)) + ".bmp";
        QImage form;
        failedFile = formPathLine;
        if (Status st = forms::loadPicture(formPathLine, form); !st) return st;
        Picture1->setPicture(form);
    }
    // The picture loads changed failedFile, so it is pointed back at the log before the write.
    failedFile = drawTime;
    if (Status st = ch.print(kDrawTimeChannel, forms::printLine({forms::Text{formPathLine}})); !st)
        return st;

    if (!fromNext) Picture1->setEnabled(true);
    no_views = 0;
    return Status::ok();
}

void Form1::open_trial(bool fromNext) {
    std::string failedFile;
    const Status st = openTrialSteps(fromNext, failedFile);
    if (st) {
        m_trialOpen = true;
        return;
    }
    if (!fromNext) {
        reportFailure(QStringLiteral("The trial could not be opened; the program ends."), st, failedFile);
        endWithMessages();
        return;
    }
    // The trials before are all written. The stored positions are those of the trial that failed,
    // so that the next start of this subject opens it again.
    reportFailure(QStringLiteral("The next trial could not be opened; the program ends. "
                                 "The next start of this subject opens this trial again."),
                  st, failedFile);
    // The state is stored one past the position it is given, so the copy goes one back: a failed
    // trial at position 3 is passed as 2 and stored as 3. A position that wrapped to 0 is passed
    // as -1.
    TrialWindowState again = *this;
    again.ImageCount = static_cast<std::int16_t>(ImageCount - 1);
    again.FormCount = static_cast<std::int16_t>(FormCount - 1);
    storeSubjectState(again);
    endWithMessages();
}

// The channel is closed even when the write failed. At most one message is queued, and the write
// failure takes precedence over the close failure.
bool Form1::storeSubjectState(const TrialWindowState& state) {
    forms::FileChannels& ch = forms::channels();
    const std::string file = state.DirName + "\\data.txt";
    const Status written = write_subject_state(ch, state);
    const Status closed = ch.close(kSubjectStateChannel);
    const QString context = QStringLiteral("The subject state could not be stored.");
    if (!written) {
        reportFailure(context, written, file);
        return false;
    }
    if (!closed) {
        reportFailure(context, closed, file);
        return false;
    }
    return true;
}

void Form1::take_snapshot() {
    FileName1 = FileName + plainDecimal(snap_count) + ".tvr";
    if (Status st = write_snapshot(FileName1, Picture1->save()); !st)
        reportFailure(QStringLiteral("A snapshot could not be written."), st, FileName1);
    if (Status st = write_time_line(forms::channels(), snap_count, idle); !st)
        reportFailure(QStringLiteral("A snapshot time could not be written."), st,
                      FileName + "draw_time.txt");
    ++snap_count;
}

void Form1::next_trial() {
    HandlerScope scope(*this);
    if (!scope || !m_trialOpen) return;

    // Must come before the strokes are deleted and before open_trial points FileName at the next
    // folder.
    take_snapshot();
    const bool last = stimulusDecides(*this) ? ImageCount >= stim_count : FormCount >= form_no;
    if (last) {
        forms::FileChannels& ch = forms::channels();
        storeSubjectState(*this);
        for (int channel : {kDrawTimeChannel, kViewTimeChannel}) {
            const std::string file = ch.path(channel);
            if (Status st = ch.close(channel); !st)
                reportFailure(QStringLiteral("A log of the trial could not be closed."), st, file);
        }
        endWithMessages();
        return;
    }
    // An order without entries is not divided by: its position keeps its value.
    if (stim_count + 1 != 0)
        ImageCount = static_cast<std::int16_t>((ImageCount + 1) % (stim_count + 1));
    // With form_no 2 the positions run 0, 1, 2, 0. Only the position that does not decide can wrap
    // here, because the deciding one was caught above at its last entry.
    if (form_no + 1 != 0) FormCount = static_cast<std::int16_t>((FormCount + 1) % (form_no + 1));
    Picture1->deleteStrokes(Picture1->strokes());
    open_trial(true);
}

// Does nothing while no trial is open, unlike closing the window, which then ends the program.
void Form1::close_experiment() {
    HandlerScope scope(*this);
    if (!scope || !m_trialOpen) return;
    keepAndEnd();
}

// Needs an open trial and a held handler scope. The snapshot comes first because its time line
// goes to a log that is closed further down.
void Form1::keepAndEnd() {
    take_snapshot();
    storeSubjectState(*this);
    forms::FileChannels& ch = forms::channels();
    for (int channel : {kViewTimeChannel, kDrawTimeChannel}) {
        const std::string file = ch.path(channel);
        if (Status st = ch.close(channel); !st)
            reportFailure(QStringLiteral("A log of the trial could not be closed."), st, file);
    }
    endWithMessages();
}

void Form1::unload_trial_window() {
    HandlerScope scope(*this);
    if (!scope) return;
    // With no trial open (the experiment complete, or nothing opened yet) there is nothing to keep.
    // An open trial always keeps its work, as "Close" does, even where its deciding position stands
    // past its order (a resumed subject without stimuli and forms).
    if (!m_trialOpen) {
        endWithMessages();
        return;
    }
    keepAndEnd();
}

void Form1::save_stroke_snapshot() {
    HandlerScope scope(*this);
    if (!scope || !m_trialOpen) return;
    // Only the exact value kTrue turns on saving after a stroke; another nonzero value does not.
    if (stroke_save != kTrue) return;
    take_snapshot();
}

// The scope does the work: entering refreshes idle, and leaving shows messages held back during a
// view.
void Form1::tick_drawing_clock() {
    HandlerScope scope(*this);
}

void Form1::start_view(std::int16_t& KeyCode, int Shift, bool autoRepeat) {
    (void)Shift;
    HandlerScope scope(*this);
    if (!scope) return;

    // Made at every key. A text that is no number (the dialog lets none through) leaves no views.
    bool viewsLeft = false;
    // The limit is rounded down: 3.7 allows three views, since 3 > 2 passes and 3 > 3 does not.
    if (m_form3) {
        if (const auto most = forms::numberFromUserText(m_form3->S_no_view->text()))
            viewsLeft = std::floor(*most) > static_cast<double>(no_views);
    }
    // Auto-repeat is ignored, so holding the key down does not use up further views.
    if (!viewsLeft || KeyCode != 32 || autoRepeat) return;
    if (!m_trialOpen || m_form2->viewActive()) return;

    QImage stimulus;
    // The load comes before the counters change, so a stimulus that cannot be read costs the
    // subject no view.
    if (Status st = forms::loadPicture(ImageName, stimulus); !st) {
        reportFailure(QStringLiteral("The stimulus could not be shown."), st, ImageName);
        return;
    }
    m_form2->setStimulus(stimulus);
    m_form2->idle = 0;
    // Passes the time read on entry, so the view starts at the same instant that idle and the time
    // line below record.
    m_form2->beginView(m_handlerTime, c_time != 0);
    mytime = static_cast<double>(idle) / 10.0;
    hide();
    // The view takes a snapshot number and a time line of its own, but this method writes no
    // stroke file under that name.
    FileName1 = FileName + plainDecimal(snap_count) + ".tvr";
    if (Status st = write_time_line(forms::channels(), snap_count, idle); !st)
        reportFailure(QStringLiteral("A snapshot time could not be written."), st,
                      FileName + "draw_time.txt");
    ++no_views;
    ++snap_count;
}

void Form1::closeEvent(QCloseEvent* event) {
    if (forms::programEnded()) {
        event->accept();
        return;
    }
    // The program ends through the end routine, never by Qt closing its windows.
    event->ignore();
    // A close request that arrives while a handler or message box is running is dropped, not kept
    // for later.
    if (m_busy) return;
    unload_trial_window();
}

// Qt holds back resize events of a hidden window until it is shown, so the resize in the
// constructor does not lay out controls that do not exist yet.
void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_trial_window();
}

}  // namespace tavrin::experiment
