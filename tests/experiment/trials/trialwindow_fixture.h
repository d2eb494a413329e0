/*
 * Drives the real trial window through its setup dialog, mouse and keys while time, random
 * numbers, messages and the program's end stay in the test's hands. SetUp() installs the hooks and
 * pictures; start() or openDirect() then builds the form, which the input helpers need. The hooks
 * record into messages and ends, which the tests read. freshRun() puts TearDown() and SetUp()
 * together between the cases of one test.
 */
#pragma once

// A trial window on the offscreen platform with a stepped clock, fixed random numbers, captured
// message boxes and a captured end of the program, in a fresh working folder with small pictures.

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "experiment/form1.h"
#include "experiment/form2.h"
#include "experiment/form3.h"
#include "experiment/trialfiles.h"
#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/endprogram.h"
#include "forms/filechannels.h"
#include "forms/messagebox.h"
#include "forms/random.h"
#include "ink/inkpicture.h"
#include "tests/experiment/trials/fixedrandom.h"
#include "tests/support/testsupport.h"

namespace tavrin::test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the experimenter types into the setup dialog.
struct DialogEntries {
    QString subject = QStringLiteral("7");
    int stimuli = 2;
    int forms = 2;
    bool match = true;
    bool random = false;
    bool formRandom = false;
    bool timed = false;
    QString seconds = QStringLiteral("1");
    bool saveStroke = false;
    QString views = QStringLiteral("1");
};

// Stimulus N is (10 + N) x 7 pixels, form N is (20 + N) x 9, so a test can tell them apart.
inline QSize stimulusSize(int n) { return {10 + n, 7}; }
// The widths alone would not do: stimulus 10 and form 0 are both 20 pixels wide, and only the
// heights 7 and 9 separate them.
inline QSize formSize(int n) { return {20 + n, 9}; }

class TrialWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        forms::resetProgramEnded();
        // The text is stored before onMessage runs, and onMessage is looked up at each message, so
        // a test can set it after SetUp(). It runs while the program is still inside its message
        // call.
        forms::setMessageHook([this](const QString& text) {
            messages << text;
            if (onMessage) onMessage();
        });
        forms::setEndHook([this] { ++ends; });
        fs::create_directory("images");
        for (int n = 0; n < 13; ++n) {
            writePicture("images/stim" + std::to_string(n) + ".bmp", stimulusSize(n), Qt::red);
            writePicture("images/form" + std::to_string(n) + ".bmp", formSize(n), Qt::green);
        }
        // Starting at 5 s instead of zero exposes a time that is not measured from the trial's
        // opening: one second into the first trial must be written as 1, not 6.
        clock.set(5s);
    }

    void TearDown() override {
        // The form goes first, because it holds pointers to clock and random and the hooks should
        // still be in place while it is destroyed.
        form.reset();
        forms::channels().closeAll();
        forms::setMessageHook({});
        forms::setEndHook({});
        forms::resetProgramEnded();
    }

    // A fresh run of the program in the same working folder, for the next case of a table.
    void freshRun() {
        // Subject folders stay on disk, so the next start finds the earlier run; a case that needs
        // a new subject removes the folder itself. The random numbers are reset, so random.values
        // has to be set after this call.
        TearDown();
        messages.clear();
        ends = 0;
        onMessage = {};
        random = FixedRandom();
        SetUp();
    }

    static void writePicture(const std::string& path, QSize size, QColor colour) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));
    }

    experiment::Form1& makeForm() {
        form = std::make_unique<experiment::Form1>(experiment::Form1Services{&clock, &random});
        return *form;
    }

    // Runs the load with the setup dialog filled as setup says; shows the window as main() does
    // unless the program ended.
    experiment::Form1& start(const DialogEntries& setup) {
        makeForm();
        // The dialog is up only while start_experiment() runs, so it is filled from a timer that
        // fires in the event loop running there.
        QTimer poll;
        poll.setInterval(0);
        bool filled = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            experiment::Form3* dialog = form->form3();
            if (!dialog || !dialog->isVisible()) return;
            // Stopped before the filling starts, so that an event loop entered further down cannot
            // fill the dialog twice.
            poll.stop();
            filled = true;
            dialog->Text1->setText(setup.subject);
            dialog->no_stim->setText(QString::number(setup.stimuli));
            dialog->no_form->setText(QString::number(setup.forms));
            forms::setCheckBoxValue(*dialog->match, setup.match ? 1 : 0);
            forms::setCheckBoxValue(*dialog->Random, setup.random ? 1 : 0);
            forms::setCheckBoxValue(*dialog->Form_random, setup.formRandom ? 1 : 0);
            forms::setCheckBoxValue(*dialog->Check1, setup.timed ? 1 : 0);
            dialog->Text2->setText(setup.seconds);
            forms::setCheckBoxValue(*dialog->Save_strk, setup.saveStroke ? 1 : 0);
            dialog->S_no_view->setText(setup.views);
            const qsizetype before = messages.size();
            dialog->accept_setup();
            // Still visible means the entries were refused. Accepting anyway lets
            // start_experiment() return, and the failure shows just the messages that this attempt
            // added.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the setup dialog refused: "
                              << messages.mid(before).join(QStringLiteral(" | ")).toStdString();
                dialog->accept();
            }
        });
        poll.start();
        form->start_experiment();
        EXPECT_TRUE(filled);
        // A subject whose experiment is already complete ends the program during the load, and
        // then no window is shown.
        if (!forms::programEnded()) {
            form->showMaximized();
            form->activateWindow();
            form->Picture1->setFocus();
        }
        return *form;
    }

    // Sets the members that the dialog would set and opens the first trial directly.
    experiment::Form1& openDirect(std::int16_t stimCount, std::int16_t formNo,
                                  const std::string& dirName = "sub_7") {
        makeForm();
        fs::create_directory(dirName);
        form->DirName = dirName;
        form->stim_count = stimCount;
        form->form_no = formNo;
        for (int i = 0; i <= stimCount; ++i) form->stim_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
        for (int i = 0; i <= formNo; ++i) form->form_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
        return *form;
    }

    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(form->Picture1, &event);
    }
    // The key goes down on the canvas but comes up here, on the stimulus window that the key press
    // brought up.
    void releaseKeyOnStimulus(Qt::Key key = Qt::Key_Space, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyRelease, key, {}, QString(), autoRepeat);
        QApplication::sendEvent(form->form2(), &event);
    }
    void tickView() { form->form2()->tick_view_clock(); }
    void clickNext() { QTest::mouseClick(form->Command1, Qt::LeftButton); }
    void clickClose() { QTest::mouseClick(form->Command2, Qt::LeftButton); }

    // A short stroke drawn with the mouse on the canvas.
    void drawStroke(int y) {
        QTest::mousePress(form->Picture1, Qt::LeftButton, {}, QPoint(5, y));
        QTest::mouseMove(form->Picture1, QPoint(15, y + 3));
        QTest::mouseMove(form->Picture1, QPoint(25, y + 6));
        QTest::mouseRelease(form->Picture1, Qt::LeftButton, {}, QPoint(25, y + 6));
    }

    // Adds ink without any mouse release, so no pen lift takes place.
    void addInk() {
        ink::Stroke stroke;
        stroke.x = {100, 400, 900};
        stroke.y = {100, 300, 200};
        form->Picture1->addStrokes({stroke});
    }

    // The bytes a .tvr file should hold if written now. Take them before "Next", which empties the
    // canvas.
    std::vector<std::uint8_t> snapshotNow() const {
        return experiment::snapshotFileBytes(form->Picture1->save());
    }

    // Members are destroyed in reverse order, so the form goes before the clock and random numbers
    // it points to, and the folder goes last.
    TempDir dir{true};
    forms::ManualClock clock;
    FixedRandom random;
    QStringList messages;
    std::function<void()> onMessage;
    int ends = 0;
    std::unique_ptr<experiment::Form1> form;
};

}  // namespace tavrin::test
