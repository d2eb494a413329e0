// The setup dialog driven through its real controls on the offscreen platform. Every test works in
// a fresh working folder holding only the images/ pictures it made.

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "experiment/form3.h"
#include "experiment/state.h"
#include "forms/messagebox.h"
#include "ink/inkpicture.h"
#include "tests/support/testsupport.h"

namespace tavrin::experiment {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every file and folder under root (folders end in "/") with the bytes of each file.
std::map<std::string, std::vector<std::uint8_t>> tree(const fs::path& root) {
    // A map sorted by path makes two snapshots comparable with ==, whatever order the directory
    // iterator happened to take.
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            // The trailing slash keeps an empty folder apart from an empty file of the same name:
            // "sub_9/" and "sub_9" are different keys although both hold no bytes.
            out[name + "/"] = {};
        } else {
            out[name] = test::readBytes(entry.path());
        }
    }
    return out;
}

// The path is taken from the current directory, so the images/ folder must exist there first. The
// fatal assertion leaves this function only; the caller carries on, with the failure recorded.
void writePicture(const std::string& path) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP")) << path;
}

// The 30 bytes of data.txt for stim_order (1, 0), form_order (1, 0), both next positions 1.
const char kTwoByTwoState[] = " 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n";

// Shared ground for the tests: a working folder with five stimulus and three form pictures, the
// two state objects and the canvas that the dialog writes to, and a list that collects messages in
// place of message boxes. A usual test shows the dialog, fills the boxes, presses OK and then
// reads messages, the state objects and the folder.
class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The number boxes follow the user's locale; the tests type full stops.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // With a hook set, a message lands in the list and no modal box opens, so pressOk()
        // returns at once. The lambda holds this, which is why TearDown() has to remove it before
        // the fixture is destroyed.
        forms::setMessageHook([this](const QString& text) { messages << text; });
        fs::create_directory("images");
        // Pictures are numbered from 0: stim0 to stim4 and form0 to form2. Counts of 5 and 3 just
        // fit, while 7 stimuli lack stim5 and stim6.
        makePictures(5, 3);
    }
    void TearDown() override {
        // Hook and default locale are global to the process; left in place they would reach the
        // next test, and the hook would point at a dead fixture.
        forms::setMessageHook({});
        QLocale::setDefault(QLocale::system());
    }

    // Static and relative to the current directory, so a test that opens a second TempDir can fill
    // that one as well.
    static void makePictures(int stimuli, int forms) {
        for (int n = 0; n < stimuli; ++n) {
            writePicture("images/stim" + std::to_string(n) + ".bmp");
        }
        for (int n = 0; n < forms; ++n) {
            writePicture("images/form" + std::to_string(n) + ".bmp");
        }
    }

    // Shown without a modal loop, so the test keeps control. Waiting for exposure lets the window
    // really appear before any mouse or key event is sent to it.
    void showDialog() {
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    // Select all, delete, then type: the new text replaces what the box held, such as the "1" that
    // Text2 and S_no_view load with. An empty text leaves the box empty.
    static void type(QLineEdit* box, const QString& text) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    // A click on the check box's indicator, where the platform's box takes it too.
    static void click(QCheckBox* box) {
        // Without a position, QTest clicks the middle of the widget; this point is 6 pixels from
        // the left edge and halfway down.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    void pressOk() { QTest::mouseClick(dlg.Command1, Qt::LeftButton); }

    // Fills in the boxes that a test does not care about with usable values.
    void fill(const QString& subject, const QString& stimuli, const QString& forms) {
        // The check boxes stay as they are. Match is ticked after the load, so unless a test
        // clears it, unequal counts given here end in the match message.
        type(dlg.Text1, subject);
        type(dlg.no_stim, stimuli);
        type(dlg.no_form, forms);
    }

    // Both halves count: a refused press leaves the dialog visible, and a dialog hidden in another
    // way would not carry the Accepted result.
    bool accepted() const { return !dlg.isVisible() && dlg.result() == QDialog::Accepted; }

    // Declaration order matters. The folder comes first and so is destroyed last, and the states
    // and the canvas precede dlg, which is built from them and must not outlive them.
    TempDir dir{true};
    TrialWindowState form1;
    StimulusWindowState form2;
    ink::InkPicture canvas;
    Form3 dlg{form1, form2, &canvas};
    QStringList messages;
};

TEST_F(SetupDialog, ControlsStandAtTheirPlacesWithTheirTextsAfterTheLoad) {
    struct Row {
        const char* name;
        QRect pixels;
        const char* text;
        bool enabled;
    };
    // Rectangles are x, y, width, height inside the dialog. The two disabled rows follow from the
    // loaded ticks: Form_random is off because Match is ticked, Text2 because Check1 is not.
    const Row rows[] = {
        {"Label1", {8, 24, 89, 17}, "Subject Number:", true},
        {"Text1", {104, 16, 105, 25}, "", true},
        {"match", {224, 16, 73, 25}, "Match", true},
        {"Label3", {8, 56, 105, 17}, "No of Stimuli  < 100", true},
        {"no_stim", {136, 56, 73, 25}, "", true},
        {"Random", {224, 56, 73, 25}, "Random", true},
        {"Label4", {8, 96, 113, 17}, "No of Forms  <  100", true},
        {"no_form", {136, 96, 73, 25}, "", true},
        {"Form_random", {224, 96, 73, 25}, "Random", false},
        {"Save_strk", {16, 136, 89, 17}, "Save Stroke", true},
        {"Check1", {128, 136, 97, 17}, "Timed Stimulus", true},
        {"Text2", {232, 134, 25, 19}, "1", false},
        {"Label2", {264, 136, 25, 17}, "Sec", true},
        {"Label5", {8, 168, 249, 17}, "Maximum number of views allowed for each stimulus", true},
        {"S_no_view", {264, 168, 33, 19}, "1", true},
        {"Command1", {112, 200, 97, 33}, "OK", true},
    };
    showDialog();
    EXPECT_EQ(dlg.windowTitle(), "Tavrin");
    EXPECT_EQ(dlg.geometry(), QRect(377, 307, 304, 246));
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowSystemMenuHint);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The lookup goes by object name, so this also pins the names that the tab order test
        // reads back.
        auto* w = dlg.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), row.pixels);
        EXPECT_EQ(w->isEnabled(), row.enabled);
        QString text;
        // The three casts cover the whole table: check boxes and the OK button share
        // QAbstractButton. A widget of another kind would leave text empty.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            // Two labels contain "<". Plain text format keeps Qt from guessing that such a text is
            // markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
            text = box->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        }
        EXPECT_EQ(text, QString::fromLatin1(row.text));
    }
    EXPECT_EQ(dlg.match->checkState(), Qt::Checked);
    for (QCheckBox* box : {dlg.Random, dlg.Form_random, dlg.Save_strk, dlg.Check1}) {
        EXPECT_EQ(box->checkState(), Qt::Unchecked) << box->objectName().toStdString();
    }
    // With neither flag set, Enter in a text box does not press OK; OnlyOkEndsTheModalShowing
    // depends on this.
    EXPECT_FALSE(dlg.Command1->isDefault());
    EXPECT_FALSE(dlg.Command1->autoDefault());
}

TEST_F(SetupDialog, TabKeyFollowsTheTabIndexesSkippingDisabledControls) {
    showDialog();
    dlg.activateWindow();
    // focusWidget() is null until one of the application's windows is active, and the walk below
    // dereferences it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(QApplication::focusWidget(), dlg.Text1);

    // Twelve steps are more than a full round in both states, 9 stops at first and 11 with Text2
    // and Form_random enabled, so the wrap back to Command1 is seen too.
    const auto walk = [] {
        QStringList names;
        for (int i = 0; i < 12; ++i) {
            // The key goes to whichever widget has the focus now, so each step continues from the
            // last one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    EXPECT_EQ(walk(), QStringList({"Command1", "Save_strk", "Check1", "no_stim", "Random", "no_form",
                                   "match", "S_no_view", "Text1", "Command1", "Save_strk", "Check1"}));

    click(dlg.Check1);  // enables Text2
    click(dlg.match);   // enables Form_random
    // The first walk ended on Check1 and the clicks may have moved the focus; both walks need the
    // same starting point for their lists to be comparable.
    dlg.Text1->setFocus();
    EXPECT_EQ(walk(), QStringList({"Command1", "Save_strk", "Check1", "Text2", "no_stim", "Random",
                                   "no_form", "Form_random", "match", "S_no_view", "Text1", "Command1"}));
}

// Exclusion works by disabling: a ticked box disables the other, and clearing it enables the other
// again. Both may be clear at once, which is the state in which either can be chosen.
TEST_F(SetupDialog, MatchAndFormRandomAreNeverTickedTogether) {
    showDialog();
    EXPECT_FALSE(dlg.Form_random->isEnabled());
    click(dlg.Form_random);  // disabled: nothing happens
    EXPECT_EQ(dlg.Form_random->checkState(), Qt::Unchecked);

    click(dlg.match);
    EXPECT_EQ(dlg.match->checkState(), Qt::Unchecked);
    EXPECT_TRUE(dlg.Form_random->isEnabled());
    EXPECT_TRUE(dlg.match->isEnabled());

    click(dlg.Form_random);
    EXPECT_EQ(dlg.Form_random->checkState(), Qt::Checked);
    EXPECT_FALSE(dlg.match->isEnabled());
    // Match is disabled at this point, so the click must leave it clear.
    click(dlg.match);
    EXPECT_EQ(dlg.match->checkState(), Qt::Unchecked);

    click(dlg.Form_random);
    EXPECT_TRUE(dlg.match->isEnabled());
    click(dlg.match);
    EXPECT_EQ(dlg.match->checkState(), Qt::Checked);
    EXPECT_FALSE(dlg.Form_random->isEnabled());
}

// The link runs one way, unlike that of Match and Form_random: ticking Check1 enables Text2,
// clearing it does not disable it again.
TEST_F(SetupDialog, TimedStimulusEnablesTheSecondsBoxAndClearingLeavesItEnabled) {
    showDialog();
    click(dlg.Check1);
    EXPECT_TRUE(dlg.Text2->isEnabled());
    click(dlg.Check1);
    EXPECT_EQ(dlg.Check1->checkState(), Qt::Unchecked);
    EXPECT_TRUE(dlg.Text2->isEnabled());
}

TEST_F(SetupDialog, BoxesAsLoadedAreRefusedForTheEmptyCountsAndNothingIsCreated) {
    showDialog();
    // Taken before the press, so a folder or file created by the refused attempt would show up in
    // the comparison.
    const auto before = tree(dir.path());
    pressOk();
    // Fatal, because the next line indexes the list. Both counts are empty here, yet only one
    // message comes, the one about stimuli.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("number of stimuli")) << messages[0].toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(tree(dir.path()), before);
    EXPECT_EQ(form1.DirName, "");
    EXPECT_EQ(form1.stim_count, 0);
    EXPECT_EQ(form1.form_no, 0);
}

TEST_F(SetupDialog, EmptySubjectMakesTheFolderSubUnderscore) {
    showDialog();
    fill("", "1", "1");
    pressOk();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(accepted());
    EXPECT_EQ(form1.DirName, "sub_");
    EXPECT_TRUE(fs::is_directory("sub_"));
    // A new subject gets an empty data.txt at this stage.
    EXPECT_EQ(fs::file_size("sub_/data.txt"), 0u);
    EXPECT_EQ(form1.Old_subject, 0);
    // One stimulus is stored as 1 - 1 = 0, so these zeros are the converted counts and happen to
    // equal the starting values.
    EXPECT_EQ(form1.stim_count, 0);
    EXPECT_EQ(form1.form_no, 0);
}

TEST_F(SetupDialog, MatchWithUnequalCountsShowsTheMessageThenClearingMatchGoesOn) {
    showDialog();
    fill("7", "5", "3");
    // Match is still ticked and 5 differs from 3. The comparison comes late: by the time the
    // message shows, the folder and the empty data.txt exist and the state already holds 5 - 1 = 4
    // and 3 - 1 = 2.
    pressOk();
    EXPECT_EQ(messages, QStringList({"No of stimuli should be equal to No of Form"}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(fs::is_directory("sub_7"));
    EXPECT_EQ(fs::file_size("sub_7/data.txt"), 0u);
    EXPECT_EQ(form1.DirName, "sub_7");
    EXPECT_EQ(form1.stim_count, 4);
    EXPECT_EQ(form1.form_no, 2);

    click(dlg.match);
    pressOk();
    EXPECT_EQ(messages.size(), 1);  // the folder exists now: no word about it
    EXPECT_TRUE(accepted());
    EXPECT_EQ(form1.DirName, "sub_7");
    // The folder and data.txt are left from the first press, but an empty data.txt still counts as
    // a new subject, so Old_subject stays 0 and no stored state is checked.
    EXPECT_EQ(form1.Old_subject, 0);
    EXPECT_EQ(form1.stim_count, 4);
    EXPECT_EQ(form1.form_no, 2);
    // What the trial window reads later is still there.
    EXPECT_EQ(dlg.match->checkState(), Qt::Unchecked);
    EXPECT_EQ(dlg.S_no_view->text(), "1");
}

TEST_F(SetupDialog, ALaterStartOfTheSubjectResumesAndLeavesDataTxtAsItWas) {
    fs::create_directory("sub_7");
    // Two stimuli and two forms need 2 + 1 + 2 + 1 = 6 numbers, each order followed by its next
    // position, which is what this text holds.
    test::writeText("sub_7/data.txt", kTwoByTwoState);
    showDialog();
    fill("7", "2", "2");
    pressOk();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(accepted());
    // A data.txt with fitting content is what turns the subject into a returning one.
    EXPECT_EQ(form1.Old_subject, 1);
    EXPECT_EQ(test::readText("sub_7/data.txt"), kTwoByTwoState);
}

TEST_F(SetupDialog, CountsTakeTheWholePartMinusOne) {
    struct Case {
        const char* stimuli;
        const char* forms;
        std::int16_t stim_count;
        std::int16_t form_no;
    };
    // Fractions are cut, not rounded: "3.7" gives 3 - 1 = 2 and "0.99" gives 0 - 1 = -1. Minus one
    // therefore stands for none, and spaces around a number are accepted.
    const Case cases[] = {{"4", "0", 3, -1}, {"3.7", "3", 2, 2}, {"0", "2", -1, 1}, {" 2 ", "0.99", 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stimuli);
        // Every case uses subject "1", so each needs its own folder to start as a new subject, and
        // its own pictures with it.
        TempDir work(true);
        fs::create_directory("images");
        makePictures(5, 3);
        TrialWindowState f1;
        StimulusWindowState f2;
        Form3 d(f1, f2, &canvas);
        d.show();
        // Match has to be cleared because the counts in these cases differ.
        click(d.match);
        type(d.Text1, "1");
        type(d.no_stim, c.stimuli);
        type(d.no_form, c.forms);
        QTest::mouseClick(d.Command1, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        // The list belongs to the fixture, not to the case; emptying it keeps one failing case
        // from failing those after it.
        messages.clear();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(f1.stim_count, c.stim_count);
        EXPECT_EQ(f1.form_no, c.form_no);
    }
}

TEST_F(SetupDialog, TimedStimulusSetsTheViewLengthInTicks) {
    showDialog();
    fill("1", "1", "1");
    dlg.Text2->setText("7");  // disabled: only code can put text there
    pressOk();
    ASSERT_TRUE(accepted());
    // With Check1 clear, the "7" in Text2 is not used and the view length stays 0.
    EXPECT_EQ(form1.c_time, 0);
    EXPECT_EQ(form2.s_time, 0);

    // The first dialog has been accepted, so the timed half uses a new one with its own states,
    // and another subject number to get a new folder.
    TrialWindowState f1;
    StimulusWindowState f2;
    Form3 d(f1, f2, &canvas);
    d.show();
    type(d.Text1, "2");
    type(d.no_stim, "1");
    type(d.no_form, "1");
    click(d.Check1);
    type(d.Text2, "2.9");
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // A ticked box is stored as -1, a clear one as 0.
    EXPECT_EQ(f1.c_time, -1);
    // The seconds are cut to whole ones before scaling by ten: "2.9" becomes 2 and then 20, not
    // 29.
    EXPECT_EQ(f2.s_time, 20);
}

TEST_F(SetupDialog, SecondsFollowTheUserLocale) {
    // Replaces the locale from SetUp(). The dialog already exists here, so the new default has to
    // be looked up after its construction for the decimal comma in "2,9" to be understood.
    // TearDown() restores the system locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    showDialog();
    fill("1", "1", "1");
    click(dlg.Check1);
    type(dlg.Text2, "2,9");
    pressOk();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(form2.s_time, 20);
}

TEST_F(SetupDialog, SaveStrokeTurnsOnPenLiftSnapshots) {
    showDialog();
    fill("1", "1", "1");
    pressOk();
    ASSERT_TRUE(accepted());
    EXPECT_EQ(form1.stroke_save, 0);
    EXPECT_FALSE(canvas.eventInterest(ink::kEventInterestCursorButtonUp));

    // New states and a new dialog, but the same canvas: the first press left its interest off, so
    // only the second can have turned it on.
    TrialWindowState f1;
    StimulusWindowState f2;
    Form3 d(f1, f2, &canvas);
    d.show();
    type(d.Text1, "2");
    type(d.no_stim, "1");
    type(d.no_form, "1");
    click(d.Save_strk);
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(f1.stroke_save, -1);
    EXPECT_TRUE(canvas.eventInterest(5));
}

// OK can be pressed repeatedly, and each press has to write the clear state as well as the ticked
// one; otherwise values from the press that ended in the match message would survive.
TEST_F(SetupDialog, ClearedBoxesAfterTheMatchMessageClearTheirSettings) {
    showDialog();
    fill("7", "5", "3");
    click(dlg.Save_strk);
    click(dlg.Check1);
    type(dlg.Text2, "3");
    // Unequal counts with Match ticked stop this press only after the settings were stored, "3"
    // seconds as 30.
    pressOk();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(form1.stroke_save, -1);
    EXPECT_EQ(form1.c_time, -1);
    EXPECT_EQ(form2.s_time, 30);

    click(dlg.Save_strk);
    click(dlg.Check1);
    click(dlg.match);
    pressOk();
    EXPECT_TRUE(accepted());
    EXPECT_EQ(form1.stroke_save, 0);
    EXPECT_EQ(form1.c_time, 0);
}

// Each refusal: one message naming what is wrong, nothing created or changed, no member written,
// the dialog still open.
struct Refusal {
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::function<void(Form3&)> setUp;  // on the dialog, after valid boxes "9", "2", "2"
    // May be null when the folder needs no change; it runs before the dialog is shown.
    std::function<void()> prepare;      // on the working folder
    const char* named;                  // a text the message must hold
};

// GoogleTest finds this by argument lookup and prints the row's name instead of a dump of the
// object's bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SetupRefusal : public SetupDialog, public ::testing::WithParamInterface<Refusal> {};

// The order is fixed: prepare the folder, fill in valid values, spoil one of them, and only then
// take the snapshot, so what prepare() did is not mistaken for a change made by the press.
TEST_P(SetupRefusal, ShowsOneMessageAndChangesNothing) {
    const Refusal& r = GetParam();
    if (r.prepare) {
        r.prepare();
    }
    showDialog();
    fill("9", "2", "2");
    // Called without a null check, unlike prepare; an empty std::function would throw here, so
    // rows with nothing to spoil pass nothingMore().
    r.setUp(dlg);
    const auto before = tree(dir.path());
    pressOk();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8(r.named))) << messages[0].toStdString();
    // Some rows also have unequal counts while Match is ticked, such as 7 stimuli and 2 forms.
    // Their own fault must be reported ahead of the match message.
    EXPECT_NE(messages[0], "No of stimuli should be equal to No of Form");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(tree(dir.path()), before);
    EXPECT_EQ(form1.DirName, "");
    EXPECT_EQ(form1.Old_subject, 0);
    EXPECT_EQ(form1.stim_count, 0);
    EXPECT_EQ(form1.form_no, 0);
    EXPECT_EQ(form1.stroke_save, 0);
    EXPECT_EQ(form1.c_time, 0);
    EXPECT_EQ(form2.s_time, 0);
    EXPECT_FALSE(canvas.eventInterest(5));
}

// Does the same as SetupDialog::type(), which is protected and cannot be reached from the free
// functions that build the table.
void typeBox(QLineEdit* box, const char* text) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QString::fromUtf8(text));
}

// Set, not typed: a line edit takes no control characters from the keyboard.
std::function<void(Form3&)> subject(std::string text) {
    return [text](Form3& d) { d.Text1->setText(QString::fromStdString(text)); };
}
// Only the pointer is captured, so the text must live until the test runs. The table passes string
// literals, which do.
std::function<void(Form3&)> stimuli(const char* text) {
    return [text](Form3& d) { typeBox(d.no_stim, text); };
}
std::function<void(Form3&)> formsBox(const char* text) {
    return [text](Form3& d) { typeBox(d.no_form, text); };
}
// Check1 has to be clicked first, since Text2 is disabled until then. Save_strk is ticked too, so
// that the zero checks on stroke_save and the canvas show that a refusal over the seconds stores
// none of the settings.
std::function<void(Form3&)> timedSeconds(const char* text) {
    return [text](Form3& d) {
        QTest::mouseClick(d.Check1, Qt::LeftButton, {}, QPoint(6, d.Check1->height() / 2));
        QTest::mouseClick(d.Save_strk, Qt::LeftButton, {}, QPoint(6, d.Save_strk->height() / 2));
        typeBox(d.Text2, text);
    };
}
std::function<void(Form3&)> views(const char* text) {
    return [text](Form3& d) { typeBox(d.S_no_view, text); };
}
std::function<void(Form3&)> nothingMore() {
    return [](Form3&) {};
}
// The folder name matches the subject "9" that the refusal test types. The bytes are a C string
// and end at the first NUL.
std::function<void()> storedState(const char* bytes) {
    return [bytes] {
        fs::create_directory("sub_9");
        test::writeText("sub_9/data.txt", bytes);
    };
}

// The table is built before main(), when no QApplication exists, so its rows hold only lambdas
// that touch widgets or files later. Limits sit at the edges: 3276 seconds make 32760 ticks, while
// 3277 would make 32770, beyond a signed 16-bit number. "%2" must come back as typed, not be taken
// for a QString::arg() marker. Seven stimuli with form1 removed must list stim5, stim6 and form1
// in one message, and stim0 is required even when the count is 0.
const Refusal kRefusals[] = {
    {"SlashInSubject", subject("../x"), nullptr, "\"/\""},
    {"BackslashInSubject", subject("..\\x"), nullptr, "\"\\\""},
    {"ColonInSubject", subject("a:b"), nullptr, "\":\""},
    {"StarInSubject", subject("7*"), nullptr, "\"*\""},
    {"QuestionMarkInSubject", subject("7?"), nullptr, "\"?\""},
    {"QuoteInSubject", subject("7\""), nullptr, "\"\"\""},
    {"LessThanInSubject", subject("<7"), nullptr, "\"<\""},
    {"GreaterThanInSubject", subject("7>"), nullptr, "\">\""},
    {"BarInSubject", subject("7|8"), nullptr, "\"|\""},
    {"TabInSubject", subject("7\t8"), nullptr, "control character"},
    {"NewLineInSubject", subject("7\n"), nullptr, "control character"},
    {"DeleteInSubject", subject("7\x7f"), nullptr, "control character"},
    {"EmptyStimuli", stimuli(""), nullptr, "number of stimuli \"\""},
    {"StimuliNotANumber", stimuli("five"), nullptr, "number of stimuli \"five\""},
    {"StimuliBelowZero", stimuli("-0.5"), nullptr, "number of stimuli \"-0.5\""},
    {"StimuliAbove101", stimuli("102"), nullptr, "number of stimuli \"102\""},
    {"StimuliHuge", stimuli("1e30"), nullptr, "number of stimuli \"1e30\""},
    {"StimuliTextLikeAPlaceholder", stimuli("%2"), nullptr, "number of stimuli \"%2\" is not"},
    {"EmptyForms", formsBox(""), nullptr, "number of forms \"\""},
    {"FormsAbove101", formsBox("102.5"), nullptr, "number of forms \"102.5\""},
    {"FormsBelowZero", formsBox("-1"), nullptr, "number of forms \"-1\""},
    {"SecondsBelowOne", timedSeconds("0.9"), nullptr, "\"0.9\""},
    {"SecondsZero", timedSeconds("0"), nullptr, "\"0\""},
    {"SecondsAbove3276", timedSeconds("3277"), nullptr, "\"3277\""},
    {"SecondsNotANumber", timedSeconds("soon"), nullptr, "\"soon\""},
    {"SecondsEmpty", timedSeconds(""), nullptr, "seconds"},
    {"ViewsEmpty", views(""), nullptr, "maximum number of views"},
    {"ViewsNotANumber", views("two"), nullptr, "\"two\""},
    {"StimulusPictureMissing", nothingMore(), [] { fs::remove("images/stim1.bmp"); }, "images/stim1.bmp (missing)"},
    {"StimulusPictureNotAPicture", nothingMore(), [] { test::writeText("images/stim0.bmp", "BM no picture"); },
     "images/stim0.bmp (not a picture)"},
    {"FormPictureMissing", nothingMore(), [] { fs::remove("images/form1.bmp"); }, "images/form1.bmp (missing)"},
    {"PictureIsAFolder", nothingMore(), [] { fs::remove("images/form0.bmp"); fs::create_directory("images/form0.bmp"); },
     "images/form0.bmp (not a picture)"},
    {"AllMissingPicturesInOneMessage", stimuli("7"),
     [] { fs::remove("images/form1.bmp"); },
     "images/stim5.bmp (missing)\n./images/stim6.bmp (missing)\n./images/form1.bmp (missing)"},
    {"StimulusZeroWithoutStimuli", [](Form3& d) { typeBox(d.no_stim, "0"); typeBox(d.no_form, "0"); },
     [] { fs::remove("images/stim0.bmp"); }, "images/stim0.bmp (missing)"},
    {"SubjectFolderNameIsAFile", nothingMore(), [] { test::writeText("sub_9", ""); }, "\"sub_9\""},
    {"SubjectFolderNameTooLong", subject(std::string(300, '9')), nullptr, "9\" cannot be created: "},
    {"DataTxtIsAFolder", nothingMore(), [] { fs::create_directories("sub_9/data.txt"); },
     "sub_9/data.txt\" cannot be opened for reading and writing"},
    {"DataTxtCannotBeCreated", nothingMore(),
     [] {
         fs::create_directory("sub_9");
         // A link whose target lies in a folder that does not exist: opening it for creation fails
         // whatever the user's rights, so this row works for the superuser as well.
         fs::create_symlink("missing/data.txt", "sub_9/data.txt");
     },
     "sub_9/data.txt\" cannot be created"},
    {"DataTxtTooFewNumbers", nothingMore(), storedState(" 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n"),
     "holds 5 numbers, but 2 stimuli and 2 forms need 6"},
    {"DataTxtTooManyNumbers", nothingMore(), storedState(" 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n"),
     "holds 7 numbers"},
    {"DataTxtOnlyLineEnds", nothingMore(), storedState("\r\n"), "holds 0 numbers"},
    {"DataTxtNotAPermutation", nothingMore(), storedState(" 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n"),
     "holds 1, 1 as the stimulus order"},
    {"DataTxtFormOrderOutOfRange", nothingMore(), storedState(" 1 \r\n 0 \r\n 1 \r\n 2 \r\n 0 \r\n 1 \r\n"),
     "holds 2, 0 as the form order"},
    {"DataTxtPositionPastTheEnd", nothingMore(), storedState(" 1 \r\n 0 \r\n 3 \r\n 1 \r\n 0 \r\n 1 \r\n"),
     "holds 3 as the next stimulus position"},
    {"DataTxtNegativePosition", nothingMore(), storedState(" 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n-1 \r\n"),
     "holds -1 as the next form position"},
    {"DataTxtNotANumber", nothingMore(), storedState(" 1 \r\n 0 \r\n x1 \r\n"), "holds \"x1\" as its number 3"},
    {"DataTxtBeyond16Bits", nothingMore(), storedState(" 1 \r\n 0 \r\n 40000 \r\n 1 \r\n 0 \r\n 1 \r\n"),
     "\"40000\""},
};

// The generator names each test after its row, for example
// Each/SetupRefusal.ShowsOneMessageAndChangesNothing/TabInSubject, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Each, SetupRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

TEST_F(SetupDialog, ReadOnlyWorkingFolderAndDataTxtAreRefused) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    showDialog();
    fill("9", "2", "2");
    // Must be made while the folder can still be written to; the permission change below blocks
    // new entries.
    fs::create_directory("sub_8");
    test::writeText("sub_8/data.txt", kTwoByTwoState);
    fs::permissions("sub_8/data.txt", fs::perms::owner_read);
    // Read and execute still allow entering and listing the folder, so existing pictures are found
    // and the refusal comes from creating sub_9.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    pressOk();
    type(dlg.Text1, "8");
    pressOk();
    // Restored before the fatal assertion, which could otherwise leave the test with a folder that
    // cannot be cleaned up.
    fs::permissions(dir.path(), fs::perms::owner_all);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("\"sub_9\" cannot be created")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("sub_8/data.txt\" cannot be opened")) << messages[1].toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(form1.DirName, "");
}

// Calls subjectStateMismatch() directly. The counts are already reduced by one, so 1 means two
// entries and -1 an empty order. The text holds the stimulus order, its next position, the form
// order and its next position.
TEST_F(SetupDialog, ResumeChecksTheStoredStateAgainstTheCountsTyped) {
    struct Case {
        const char* data;
        std::int16_t stim_count;
        std::int16_t form_no;
        bool fits;
    };
    // A position may equal the number of entries, meaning the order is used up. In
    // "1,0,2\r\n0,2,1,3" with counts 1 and 2, the stimulus order is 1, 0 at position 2 and the
    // form order 0, 2, 1 at position 3, both at their ends. Even an empty order keeps its position
    // number, so " 0 \r\n 0 \r\n" is one short of the three that one stimulus and no forms need.
    const Case cases[] = {
        {kTwoByTwoState, 1, 1, true},
        {" 0 \r\n 1 \r\n 1 \r\n", 0, -1, true},          // one stimulus, no forms: 15 bytes
        {" 5 \r\n-12 \r\n", -1, -1, true},               // positions of empty orders: anything
        {" 5 \r\n 0 \r\n 1 \r\n", -1, 0, true},          // no stimuli, one form at its end
        {"1,0,2\r\n0,2,1,3", 1, 2, true},                // commas separate numbers too
        {" 2 \r\n 0 \r\n 1 \r\n 0 \r\n 1 \r\n", 2, -1, true},
        {" 2 \r\n 0 \r\n 1 \r\n 4 \r\n 1 \r\n", 2, -1, false},  // position 4 of three entries
        {" 0 \r\n 0 \r\n", 0, -1, false},
        {"", 0, 0, false},
        {" 1 \r\n 0 \r\n 1 \r\n 1.5 \r\n 0 \r\n 1 \r\n", 1, 1, false},
        {" 1 \r\n 0 \r\n 1 \r\n +1 \r\n 0 \r\n 1 \r\n", 1, 1, true},
        {" 1 \r\n 0 \r\n 1 \r\n -32769 \r\n 0 \r\n 1 \r\n", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // An empty result means the text fits; otherwise it holds the reason, which is printed
        // when the expectation fails.
        EXPECT_EQ(!subjectStateMismatch(c.data, c.stim_count, c.form_no).has_value(), c.fits)
            << subjectStateMismatch(c.data, c.stim_count, c.form_no).value_or("");
    }
    // Every cut of a file that fits is refused cleanly: it holds too few numbers.
    const std::string whole = kTwoByTwoState;
    // The text is 30 bytes, five to a number, so the cuts run from 0 to 25 bytes and the longest
    // holds five numbers. The sixth digit is byte 27; from there on all the numbers would be
    // present.
    for (std::size_t n = 0; n + 4 < whole.size(); ++n) {
        EXPECT_TRUE(subjectStateMismatch(whole.substr(0, n), 1, 1).has_value()) << n;
    }
    // Bytes of every value, including NUL, do not upset it.
    std::string noise;
    // An int counter, because an unsigned char could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        noise += static_cast<char>(b);
    }
    EXPECT_TRUE(subjectStateMismatch(noise, 1, 1).has_value());
}

TEST_F(SetupDialog, TheMatchMessageIsABoxWithOkOnlyAndTheDialogStaysOpen) {
    // Without a hook the real message box opens, and it blocks in its own event loop.
    forms::setMessageHook({});
    showDialog();
    fill("7", "5", "3");
    QString text;
    QString title;
    QList<QAbstractButton*> buttons;
    // Queued before the press, because pressOk() does not return until the box is closed; the
    // lambda runs inside the box's loop and closes it.
    QTimer::singleShot(0, &dlg, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Copied out while the box is open. The button pointers are only counted afterwards, never
        // followed.
        text = box->text();
        title = box->windowTitle();
        buttons = box->buttons();
        box->button(QMessageBox::Ok)->click();
    });
    pressOk();
    EXPECT_EQ(text, "No of stimuli should be equal to No of Form");
    EXPECT_EQ(title, "Tavrin");
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(form1.stim_count, 4);
}

// The modal loop ends through "OK" alone.
TEST_F(SetupDialog, OnlyOkEndsTheModalShowing) {
    bool returned = false;
    int result = -1;
    QTimer watchdog;  // keeps a broken dialog from hanging the run
    watchdog.setSingleShot(true);
    // The qualified call goes straight to the base class. An ordinary done(Rejected) is expected
    // to be ignored by this dialog, as checked below, and so could not end the loop.
    QObject::connect(&watchdog, &QTimer::timeout, &dlg, [this] { dlg.QDialog::done(QDialog::Rejected); });
    watchdog.start(20000);

    // exec() blocks until the dialog ends, so the whole sequence is queued beforehand and runs
    // inside its event loop.
    QTimer::singleShot(0, &dlg, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        EXPECT_EQ(QApplication::focusWidget(), dlg.Text1);
        fill("3", "1", "1");
        const auto stillOpen = [&](const char* what) {
            // Lets queued events take effect first, so that a delayed close is not missed.
            QCoreApplication::processEvents();
            EXPECT_TRUE(dlg.isVisible()) << what;
            EXPECT_FALSE(returned) << what;
        };
        // A plain QDialog takes Escape as reject().
        QTest::keyClick(dlg.Text1, Qt::Key_Escape);
        stillOpen("Escape");
        QTest::keyClick(dlg.Text1, Qt::Key_Return);
        QTest::keyClick(dlg.no_stim, Qt::Key_Enter, Qt::KeypadModifier);
        stillOpen("Enter in a text box");
        // Focus alone must not let Enter press the button; that relies on autoDefault being off.
        dlg.Command1->setFocus();
        QTest::keyClick(dlg.Command1, Qt::Key_Return);
        stillOpen("Enter on the focused OK");
        EXPECT_FALSE(dlg.close());
        stillOpen("close()");
        // Takes the route through the native window instead of the widget's own close().
        dlg.windowHandle()->close();
        stillOpen("the window manager's close");
        dlg.reject();
        stillOpen("reject()");
        dlg.done(QDialog::Rejected);
        stillOpen("done(Rejected)");
        // None of the attempts may have counted as a press of OK: no message was shown and no
        // subject folder was recorded.
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(form1.DirName, "");
        QTest::mouseClick(dlg.Command1, Qt::LeftButton);
    });
    // Returns only after the click at the end of the queued sequence, or after the watchdog, in
    // which case the result is not Accepted.
    result = dlg.exec();
    returned = true;
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(form1.DirName, "sub_3");
}

}  // namespace
}  // namespace tavrin::experiment
