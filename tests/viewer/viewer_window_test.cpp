#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/messagebox.h"
#include "forms/twips.h"
#include "ink/isf.h"
#include "tests/support/testsupport.h"
#include "viewer/form1.h"
#include "viewer/picturebox.h"

namespace tavrin::viewer {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A snapshot file as the runner lays it out: the short header up to 32,767 ink bytes, else the
// extended one.
Bytes snapshotFile(const Bytes& ink) {
    Bytes file;
    if (ink.size() <= 32767) {
        // The short header holds the length minus one, low byte first: 300 ink bytes give 299, or
        // 0x012B, stored as 2B 01. The largest short stream, 32,767 bytes, gives FE 7F. The ink
        // must hold at least one byte, because a length of zero would wrap to FF FF, the mark of
        // the extended header.
        const auto len = static_cast<std::uint16_t>(ink.size() - 1);
        file = {static_cast<std::uint8_t>(len & 0xFF), static_cast<std::uint8_t>(len >> 8)};
    } else {
        const auto n = static_cast<std::uint32_t>(ink.size());
        // FF FF marks the extended header. The four bytes after it hold the full size, not the
        // size minus one, low byte first: 40,002 bytes are 0x9C42, stored as 42 9C 00 00.
        file = {0xFF,
                0xFF,
                static_cast<std::uint8_t>(n),
                static_cast<std::uint8_t>(n >> 8),
                static_cast<std::uint8_t>(n >> 16),
                static_cast<std::uint8_t>(n >> 24)};
    }
    file.insert(file.end(), ink.begin(), ink.end());
    return file;
}

// Strokes hold whole ink units, so a pixel position is converted and then rounded to the nearest
// one. Tests that look at pixels rely on this to know where a stroke lands.
std::int32_t units(double pixels) {
    return static_cast<std::int32_t>(std::lround(forms::pixelsToInkUnits(pixels)));
}

// strokes horizontal black lines, the i-th at y = 100 + 10 i pixels from x = 100 to 200.
ink::Ink lines(int strokes) {
    ink::Ink result;
    for (int i = 0; i < strokes; ++i) {
        ink::Stroke stroke;
        // Both ends are included, which makes eleven points per stroke. The third stroke lies at y
        // = 120 and a fourth would lie at y = 130, the two heights probed after snapshot 2 is
        // opened.
        for (int x = 100; x <= 200; x += 10) {
            stroke.x.push_back(units(x));
            stroke.y.push_back(units(100 + 10 * i));
        }
        result.addStroke(std::move(stroke));
    }
    return result;
}

// An ink whose stream needs the extended header.
ink::Ink bigInk() {
    ink::Ink result;
    // A fixed seed gives the same walk on each run, so the size of the encoded stream does not
    // vary between runs.
    std::uint32_t seed = 12345;
    for (int s = 0; s < 8; ++s) {
        // A random walk in short steps: many bytes, little to paint.
        ink::Stroke stroke;
        std::int32_t x = 2000 + 1000 * s;
        std::int32_t y = 2000;
        for (int i = 0; i < 6000; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on
            // each platform.
            seed = seed * 1103515245u + 12345u;
            // The remainder lies in 0 to 120, so a step lies in -60 to 60. The two axes take
            // different bits of the seed, which keeps the walk off a diagonal.
            x += static_cast<std::int32_t>((seed >> 8) % 121) - 60;
            y += static_cast<std::int32_t>((seed >> 16) % 121) - 60;
            stroke.x.push_back(x);
            stroke.y.push_back(y);
        }
        result.addStroke(std::move(stroke));
    }
    return result;
}

// Builds the text of a time log from times in tenths, which must not be negative: 123 becomes
// "12.3", 30 becomes "3" and 5 becomes ".5". The position in `ticks` becomes the number at the
// start of the line. An empty form path line is left out, so the text then starts with the first
// time.
std::string drawTimeLines(const std::string& formPathLine, const std::vector<int>& ticks) {
    std::string text = formPathLine.empty() ? "" : formPathLine + "\r\n";
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const int t = ticks[k];
        std::string time = std::to_string(t / 10);
        if (t % 10 != 0) {
            time += "." + std::to_string(t % 10);
        }
        // The log writes a fraction without its leading zero. Searching at position 0 only matches
        // the start, so "0.5" is cut to ".5" while "10.5" and a plain "0" stay whole.
        if (time.rfind("0.", 0) == 0) {
            time.erase(0, 1);
        }
        // Five spaces part the number from the time, and one more precedes the line end, as in "3
        // 12.3 ". The reader asks for at least four spaces before it takes a first line for a time
        // line.
        text += std::to_string(k) + "    " + " " + time + " \r\n";
    }
    return text;
}

// Gives each test a fresh window and a temporary root holding `images` and `sub_x/Trial_3`. The
// trial lies two folders below the root, because a form path in the log is looked up from there.
// The fixture records messages and the start folders offered to the chooser, and after `freeze()`
// it also guards the files.
class ViewerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is recorded before `duringMessage` runs, so a message raised from inside that
        // callback would show up as a second entry in the list.
        forms::setMessageHook([this](const QString& text) {
            messages.append(text);
            if (duringMessage) {
                duringMessage();
            }
        });
        fs::create_directories(trial);
        fs::create_directories(root / "images");
        form.resize(600, 500);
        form.show();
        // Clicks and grabs need a window that is really on screen, so setup stops here if it never
        // appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void TearDown() override {
        // The hook captures this fixture, so it is taken out before the fixture is destroyed.
        forms::setMessageHook({});
        // An empty map means that the test never called `freeze()`, and the comparison is skipped.
        if (!frozen.empty()) {
            EXPECT_EQ(filesUnder(root.path()), frozen) << "the viewer changed files";
        }
    }

    // Maps the path of each regular file below the folder to its bytes. Comparing two such maps
    // reveals a file added, removed or rewritten, but not a new empty folder.
    static std::map<std::string, Bytes> filesUnder(const fs::path& folder) {
        std::map<std::string, Bytes> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files[entry.path().string()] = test::readBytes(entry.path());
            }
        }
        return files;
    }
    // From here on the test fails when any file under the root changes.
    void freeze() { frozen = filesUnder(root.path()); }

    // Without a folder the log goes into the default trial. Writing it again replaces the log
    // there, which several tests use to change times after an open.
    void writeDrawTimes(const std::string& text, const fs::path& folder = {}) {
        test::writeText((folder.empty() ? trial : folder) / "draw_time.txt", text);
    }
    void writeSnapshot(int k, const ink::Ink& ink, const fs::path& folder = {}) {
        test::writeBytes((folder.empty() ? trial : folder) / (std::to_string(k) + ".tvr"),
                         snapshotFile(ink::isf::encode(ink)));
    }
    void writeForm(int n, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        // A failed assertion leaves only this helper. The test itself goes on, with the failure
        // recorded.
        ASSERT_TRUE(
            image.save(QString::fromStdString(
                           (root / "images" / ("form" + std::to_string(n) + ".bmp")).string()),
                       "BMP"));
    }
    // The runner's trial of form 3: snapshots 0 to 3 with 1 to 4 strokes, draw times at 0, 15, 30
    // and 123 ticks.
    void writeFormThreeTrial() {
        writeForm(3, QSize(120, 80), Qt::red);
        writeDrawTimes(drawTimeLines(".\\images\\form3.bmp", {0, 15, 30, 123}));
        for (int k = 0; k < 4; ++k) {
            // Snapshot k has k + 1 strokes, so the stroke count alone tells which snapshot is on
            // show.
            writeSnapshot(k, lines(k + 1));
        }
    }

    void choose(const fs::path& file) {
        const QString path = QString::fromStdString(file.string());
        // The path is captured by value because the chooser is called later, on a click, when this
        // function has returned. It also stays installed, so another click on "File Open" picks
        // the same file until a new chooser is set.
        form.setFileChooser([this, path](QWidget*, const QString& folder) {
            startFolders.append(folder);
            return std::optional<QString>(path);
        });
    }
    void cancelDialog() {
        // An empty optional is how a chooser reports a cancel.
        form.setFileChooser([this](QWidget*, const QString& folder) {
            startFolders.append(folder);
            return std::optional<QString>();
        });
    }
    void click(const char* name) {
        QPushButton* button = form.findChild<QPushButton*>(name);
        // Stops before the click when no button has this name, so a renamed control gives a named
        // failure and not a null pointer.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void open(const fs::path& file) {
        choose(file);
        click("f_open");
    }
    QString text(const char* name) { return form.findChild<QLineEdit*>(name)->text(); }
    PictureBox* picture() { return form.findChild<PictureBox*>("Picture1"); }
    std::size_t strokesShown() {
        // The overlay is null until a snapshot has been opened, so 0 can mean no overlay as well
        // as an overlay without ink.
        return form.myInkOverkay ? form.myInkOverkay->ink().strokes().size() : 0;
    }
    // Renders the picture box into an image, so that a test sees what is painted, form and ink
    // together, and not just the stored state. Coordinates count from the top-left corner of the
    // box.
    QColor pixel(int x, int y) { return picture()->grab().toImage().pixelColor(x, y); }

    test::TempDir root;
    // Members are initialised in the order declared, so this has to stay below `root`. The form
    // comes later still and is therefore destroyed before the temporary folder.
    fs::path trial = root / "sub_x" / "Trial_3";
    Form1 form;
    QStringList messages;
    QStringList startFolders;
    // Runs while a message counts as being up, which lets a test act on the window at that moment.
    // It stays set for later messages until it is replaced.
    std::function<void()> duringMessage;
    std::map<std::string, Bytes> frozen;
};

TEST_F(ViewerWindow, HasTheDesignedControls) {
    EXPECT_EQ(form.windowTitle(), "Tavrin");
    struct Control {
        const char* name;
        const char* caption;
    };
    for (const Control& c :
         std::vector<Control>{{"f_open", "File Open"}, {"f_next", "Next"}, {"f_back", "Back"}}) {
        QPushButton* button = form.findChild<QPushButton*>(c.name);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), c.caption);
    }
    EXPECT_EQ(form.findChild<QLabel*>("d_time")->text(), "Time");
    EXPECT_EQ(form.findChild<QLabel*>("index")->text(), "Index");
    EXPECT_TRUE(text("time").isEmpty());
    EXPECT_TRUE(text("index_no").isEmpty());
    EXPECT_FALSE(form.findChild<QLineEdit*>("time")->isReadOnly());
    // The overlay is created by the first successful open, not with the window.
    EXPECT_EQ(form.myInkOverkay, nullptr);
    EXPECT_FALSE(picture()->hasPicture());
    EXPECT_EQ(pixel(10, 10), QColor(Qt::white));

    // Heights and tops in twips as designed.
    struct Place {
        const char* name;
        int top, width, height;
    };
    for (const Place& p : std::vector<Place>{{"f_open", 120, 855, 495},
                                             {"f_next", 840, 855, 495},
                                             {"f_back", 1560, 855, 495},
                                             {"d_time", 2280, 735, 255},
                                             {"time", 2640, 855, 375},
                                             {"index", 3360, 855, 255},
                                             {"index_no", 3720, 855, 375}}) {
        QWidget* w = form.findChild<QWidget*>(p.name);
        // Tops are relative to the form, and both sides go through the same conversion, so the
        // check does not depend on how a fraction of a pixel is rounded.
        EXPECT_EQ(w->geometry().top(), forms::twipsToPixels(p.top)) << p.name;
        EXPECT_EQ(w->width(), forms::twipsToPixels(p.width)) << p.name;
        EXPECT_EQ(w->height(), forms::twipsToPixels(p.height)) << p.name;
    }
}

TEST_F(ViewerWindow, FileOpenHoldsTheFocusFirstAndTabsInOrder) {
    form.activateWindow();
    // An inactive window has no focus widget, so the check has to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        // Qt's focus chain also links widgets that take no focus, such as labels. Skipping them
        // leaves the stops that the Tab key would make.
        while (w->focusPolicy() == Qt::NoFocus) {
            w = w->nextInFocusChain();
        }
    }
    EXPECT_EQ(order, (QStringList{"f_open", "f_next", "time", "Picture1", "index_no", "f_back"}));
}

TEST_F(ViewerWindow, OpensSnapshotTwoOfTheFormThreeTrial) {
    writeFormThreeTrial();
    // Taken before the open, so that anything the viewer writes while loading fails the test in
    // teardown.
    freeze();
    open(trial / "2.tvr");

    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(text("index_no"), "2");
    // Times are found by index from 0: the log holds 0, 1.5, 3 and 12.3, and snapshot 2 takes the
    // third.
    EXPECT_EQ(text("time"), "3");
    EXPECT_EQ(form.snapNo(), 2);
    EXPECT_EQ(form.lastNo(), 3);
    EXPECT_EQ(form.formPath(), ".\\images\\form3.bmp");
    EXPECT_EQ(form.drawTimes(), (std::vector<float>{0.0f, 1.5f, 3.0f, 12.3f}));
    EXPECT_EQ(strokesShown(), 3u);
    ASSERT_NE(form.myInkOverkay, nullptr);
    EXPECT_EQ(form.myInkOverkay->hWnd(), picture());
    EXPECT_EQ(form.myInkOverkay->attachMode(), 0);
    // The overlay only displays ink here; being disabled, it takes no pen strokes from the user.
    EXPECT_FALSE(form.myInkOverkay->isEnabled());

    // The form at its own size from the top-left corner, white behind and beyond it, ink over.
    EXPECT_EQ(picture()->picture().size(), QSize(120, 80));
    EXPECT_EQ(pixel(0, 0), QColor(Qt::red));
    // The last pixel of a 120 by 80 bitmap is (119, 79). Red here and white just past the edge
    // show that the form is neither stretched nor tiled.
    EXPECT_EQ(pixel(119, 79), QColor(Qt::red));
    EXPECT_EQ(pixel(121, 5), QColor(Qt::white));
    EXPECT_EQ(pixel(60, 150), QColor(Qt::white));
    // A bound on lightness is used because a smoothed line need not be pure black.
    EXPECT_LT(pixel(150, 120).lightness(), 100) << "the third stroke is drawn";
    EXPECT_EQ(pixel(150, 130), QColor(Qt::white)) << "there is no fourth stroke";
}

TEST_F(ViewerWindow, ResolvesThePictureAgainstTheTrialFolderNotTheWorkingDirectory) {
    writeFormThreeTrial();
    test::TempDir elsewhere(true);  // the working directory holds no images folder
    // The log says `.\images\form3.bmp`, and the bitmap lies in `images` under the root, two
    // folders above the trial. Only a lookup that starts from the snapshot's own path can find it
    // now.
    open(trial / "0.tvr");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_TRUE(picture()->hasPicture());
}

TEST_F(ViewerWindow, KeepsABackslashInAFolderNameAsAnOrdinaryCharacter) {
    writeForm(3, QSize(30, 30), Qt::green);
    const fs::path odd = root / "sub_a\\b" / "Trial_3";
    // Were the backslash in the folder name turned into a separator, two folders up would be
    // `sub_a`, whose `images` folder has no bitmap. The green pixel below shows that only the
    // separators in the log's own path are converted.
    fs::create_directories(odd);
    fs::create_directories(root / "sub_a" / "images");  // where a mapped backslash would lead
    writeDrawTimes(drawTimeLines(".\\images\\form3.bmp", {4}), odd);
    writeSnapshot(0, lines(1), odd);
    open(odd / "0.tvr");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(pixel(0, 0), QColor(Qt::green));
    EXPECT_EQ(text("time"), "0.4");
}

TEST_F(ViewerWindow, SteppingReadsNeitherTheTimeLogNorThePictureAgain) {
    writeFormThreeTrial();
    open(trial / "1.tvr");
    // This log would give 9.2 for snapshot 2 and remove the picture, and the bitmap is deleted as
    // well. Still seeing 3 and red shows that a step uses what the open had loaded.
    writeDrawTimes(drawTimeLines("Null", {90, 91, 92, 93}));
    fs::remove(root / "images" / "form3.bmp");
    click("f_next");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(text("time"), "3");
    EXPECT_EQ(pixel(0, 0), QColor(Qt::red));
}

TEST_F(ViewerWindow, TakesTheDrawTimeByPositionNotByTheLineNumber) {
    // The numbers 5, 6 and 7 at the start of the lines are ignored. Snapshot 1 takes the second
    // time, 2, because it stands at index 1.
    writeDrawTimes("Null\r\n5     1 \r\n6     2 \r\n7     3 \r\n");
    writeSnapshot(1, lines(1));
    open(trial / "1.tvr");
    EXPECT_EQ(text("time"), "2");
    EXPECT_EQ(text("index_no"), "1");
}

TEST_F(ViewerWindow, ReadsTheNumberOfAFileNamedWithLeadingZeros) {
    writeDrawTimes(drawTimeLines("Null", {0, 1, 2, 3, 4, 5, 6, 77}));
    // There is no `7.tvr`, so the viewer has to read the chosen path itself and not one rebuilt
    // from the number 7.
    test::writeBytes(trial / "007.tvr", snapshotFile(ink::isf::encode(lines(2))));
    open(trial / "007.tvr");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(text("index_no"), "7");
    EXPECT_EQ(text("time"), "7.7");
    EXPECT_EQ(strokesShown(), 2u);
}

TEST_F(ViewerWindow, NullRemovesThePictureAndOtherCaseIsAPath) {
    writeFormThreeTrial();
    open(trial / "1.tvr");
    ASSERT_TRUE(picture()->hasPicture());

    const fs::path nullTrial = root / "sub_x" / "Trial_4";
    fs::create_directories(nullTrial);
    // Exactly "Null" stands for a trial without a form, so the red form of the trial opened before
    // has to disappear.
    writeDrawTimes(drawTimeLines("Null", {5, 6}), nullTrial);
    writeSnapshot(0, lines(1), nullTrial);
    open(nullTrial / "0.tvr");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_FALSE(picture()->hasPicture());
    EXPECT_EQ(text("time"), "0.5");
    EXPECT_EQ(pixel(0, 0), QColor(Qt::white));

    const fs::path lowerTrial = root / "sub_x" / "Trial_5";
    fs::create_directories(lowerTrial);
    // In lower case the word is an ordinary path. No such bitmap exists, so the open fails with
    // one message that quotes it.
    writeDrawTimes(drawTimeLines("null", {9}), lowerTrial);
    writeSnapshot(0, lines(3), lowerTrial);
    freeze();
    open(lowerTrial / "0.tvr");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("response form")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("null")) << messages[0].toStdString();
    // Nothing changed: the Null trial's snapshot still shows.
    EXPECT_EQ(text("time"), "0.5");
    // The refused snapshot has three strokes, so a count of 1 shows that it was not put on
    // display.
    EXPECT_EQ(strokesShown(), 1u);
    EXPECT_EQ(form.fileName(), (nullTrial / "0.tvr").string());
}

TEST_F(ViewerWindow, AFormPathLineOnlyGivesNoTimesAndNoSteps) {
    // With no times the last number is -1. Snapshot 0 still opens, but it is already past the end
    // for Next and at the lower bound for Back, so both buttons report it.
    writeDrawTimes("Null\r\n");
    writeSnapshot(0, lines(1));
    writeSnapshot(1, lines(2));
    open(trial / "0.tvr");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(form.lastNo(), -1);
    EXPECT_EQ(text("index_no"), "0");
    EXPECT_EQ(text("time"), "");
    click("f_next");
    click("f_back");
    EXPECT_EQ(messages, (QStringList{"No More Files", "No More Files"}));
    EXPECT_EQ(text("index_no"), "0");
}

TEST_F(ViewerWindow, StepsUpAndDownToTheBounds) {
    writeFormThreeTrial();
    freeze();

    // With nothing opened there is no trial to step in, so both buttons give the message and the
    // boxes stay empty.
    click("f_next");
    click("f_back");
    EXPECT_EQ(messages, (QStringList{"No More Files", "No More Files"})) << "before any open";
    EXPECT_TRUE(text("index_no").isEmpty());
    messages.clear();

    open(trial / "0.tvr");
    click("f_back");
    EXPECT_EQ(messages, QStringList{"No More Files"});
    EXPECT_EQ(text("index_no"), "0");
    const QStringList times{"0", "1.5", "3", "12.3"};
    for (int k = 1; k <= 3; ++k) {
        click("f_next");
        EXPECT_EQ(text("index_no"), QString::number(k));
        EXPECT_EQ(text("time"), times[k]);
        EXPECT_EQ(strokesShown(), static_cast<std::size_t>(k + 1));
    }
    click("f_next");
    // The first entry is left from the Back click at snapshot 0, and the second comes from this
    // Next at snapshot 3. At either bound the window keeps what it shows.
    EXPECT_EQ(messages, (QStringList{"No More Files", "No More Files"}));
    EXPECT_EQ(text("index_no"), "3");
    EXPECT_EQ(strokesShown(), 4u);
    EXPECT_TRUE(picture()->hasPicture()) << "stepping keeps the form";

    messages.clear();
    // Opening the last snapshot directly sets the same bounds as stepping up to it.
    open(trial / "3.tvr");
    click("f_next");
    EXPECT_EQ(messages, QStringList{"No More Files"});
    for (int k = 2; k >= 0; --k) {
        click("f_back");
        EXPECT_EQ(text("index_no"), QString::number(k));
        EXPECT_EQ(text("time"), times[k]);
        EXPECT_EQ(strokesShown(), static_cast<std::size_t>(k + 1));
    }
    click("f_back");
    EXPECT_EQ(messages, (QStringList{"No More Files", "No More Files"}));
}

TEST_F(ViewerWindow, NextFromNineReadsTen) {
    // Twelve times put the upper bound at 11, so 10 can be reached. Going from `9.tvr` to `10.tvr`
    // needs the number in the name to be counted up, not just its last digit replaced.
    std::vector<int> ticks(12, 0);
    ticks[10] = 105;
    writeDrawTimes(drawTimeLines("Null", ticks));
    writeSnapshot(9, lines(1));
    writeSnapshot(10, lines(5));
    open(trial / "9.tvr");
    click("f_next");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(text("index_no"), "10");
    EXPECT_EQ(text("time"), "10.5");
    EXPECT_EQ(strokesShown(), 5u);
}

TEST_F(ViewerWindow, ReadsExtendedSnapshotsAndShowsAShortOneAfterALongOne) {
    const Bytes big = ink::isf::encode(bigInk());
    // The short header ends at 32,767 bytes. The check guards the test itself: a smaller stream
    // would get the short header and leave the extended path untried.
    ASSERT_GT(big.size(), 40001u) << "the test ink must need the extended header";
    writeDrawTimes(drawTimeLines("Null", {1, 2}));
    test::writeBytes(trial / "0.tvr", snapshotFile(big));
    writeSnapshot(1, lines(2));
    open(trial / "0.tvr");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(strokesShown(), 8u);
    EXPECT_EQ(form.inkBuf(), big);

    click("f_next");
    EXPECT_EQ(strokesShown(), 2u);
    // The buffer has to hold exactly the shorter stream, with no header and no tail of the long
    // one loaded before it.
    EXPECT_EQ(form.inkBuf(), ink::isf::encode(lines(2)));
    EXPECT_EQ(form.myInkOverkay->ink().strokes()[0].x, lines(2).strokes()[0].x);
}

TEST_F(ViewerWindow, ShowsRealStreamsOfOtherInkSoftware) {
    writeDrawTimes(drawTimeLines("Null", {1, 2, 3}));
    const char* samples[] = {"hittest.isf", "saveload.isf", "buttons.isf"};
    const std::size_t strokes[] = {11, 179, 60};
    for (int k = 0; k < 3; ++k) {
        // The samples are bare ink streams, so each gets a snapshot header before the viewer can
        // read it.
        test::writeBytes(trial / (std::to_string(k) + ".tvr"),
                         snapshotFile(test::readBytes(test::isfSamplesDir() / samples[k])));
    }
    open(trial / "0.tvr");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(strokesShown(), strokes[k]) << samples[k];
        // No step follows the third sample, because Next at the last snapshot would add a message
        // and break the check below.
        if (k < 2) {
            click("f_next");
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ViewerWindow, LaysTheColumnOutAtTheRightEdge) {
    const int tops[] = {120, 840, 1560, 2280, 2640, 3360, 3720};
    const char* names[] = {"f_open", "f_next", "f_back", "d_time", "time", "index", "index_no"};
    // The widths run from roomy to barely wider than the column. A frame 80 pixels wide is 1200
    // twips, which leaves 200 for the picture.
    for (const QSize size : {QSize(600, 500), QSize(300, 200), QSize(1000, 700), QSize(80, 90)}) {
        form.resize(size);
        // Delivers the pending resize, without which the old layout would be measured.
        QApplication::processEvents();
        const QRect outer = form.frameGeometry();
        // The column's left edge lies 1000 twips in from the outer width, frame included, at 15
        // twips to the pixel. A frame 600 pixels wide is 9000 twips, so the column starts at 8000.
        const int left = forms::twipsToPixels(outer.width() * 15 - 1000);
        SCOPED_TRACE(outer.width());
        EXPECT_EQ(picture()->geometry(), QRect(0, 0, left, outer.height()));
        for (int i = 0; i < 7; ++i) {
            QWidget* w = form.findChild<QWidget*>(names[i]);
            EXPECT_EQ(w->pos(), QPoint(left, forms::twipsToPixels(tops[i]))) << names[i];
        }
    }
}

TEST_F(ViewerWindow, NeverNarrowerThanTheColumn) {
    // Ten pixels are 150 twips, less than the 1000 of the column. Were that width accepted, the
    // picture would get a negative width and the buttons a negative left edge.
    form.resize(10, 300);
    QApplication::processEvents();
    EXPECT_GE(form.frameGeometry().width() * 15, 1000);
    EXPECT_GE(picture()->width(), 0);
    EXPECT_GE(form.findChild<QWidget*>("f_open")->x(), 0);
    writeFormThreeTrial();
    open(trial / "1.tvr");
    EXPECT_EQ(text("index_no"), "1");
}

TEST_F(ViewerWindow, OpensMaximized) {
    // Setup has already shown the window at its normal size, so it is hidden first and then shown
    // maximized, as at a start.
    form.hide();
    form.showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(form.isMaximized());
    const int left = forms::twipsToPixels(form.frameGeometry().width() * 15 - 1000);
    EXPECT_EQ(picture()->width(), left);
    EXPECT_EQ(form.findChild<QWidget*>("f_open")->x(), left);
}

TEST_F(ViewerWindow, ACancelBeforeAnyChoiceDoesNothing) {
    writeFormThreeTrial();
    cancelDialog();
    click("f_open");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(text("index_no").isEmpty());
    // A cancel must not create the overlay either, so the window is still as it was when first
    // shown.
    EXPECT_EQ(form.myInkOverkay, nullptr);
    EXPECT_EQ(startFolders, QStringList{""});
}

TEST_F(ViewerWindow, ACancelAfterAChoiceOpensThatFileAgain) {
    writeFormThreeTrial();
    open(trial / "2.tvr");
    // Moves the display away from the chosen file, so that reopening snapshot 2 can be told apart
    // from leaving snapshot 3 in place.
    click("f_next");
    ASSERT_EQ(text("index_no"), "3");
    cancelDialog();
    click("f_open");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(text("index_no"), "2");
    EXPECT_EQ(text("time"), "3");
    EXPECT_EQ(strokesShown(), 3u);
    // The dialog is offered the folder of the last choice, with a slash at its end.
    EXPECT_EQ(startFolders.last(), QString::fromStdString(trial.string() + "/"));
}

// Each way a "File Open" can fail: one message naming the file, nothing shown changes, and the
// window goes on working.
TEST_F(ViewerWindow, AFailedOpenChangesNothing) {
    writeFormThreeTrial();
    const fs::path bad = root / "sub_x" / "Trial_9";
    fs::create_directories(bad);
    writeSnapshot(0, lines(1), bad);
    writeSnapshot(1, lines(1), bad);
    // 05 00 promises six bytes, and only two follow.
    test::writeBytes(bad / "2.tvr", test::hex("05 00 01 02"));
    // 00 00 promises one byte, and it is there, so the header passes and the ink decoder has to
    // refuse the stream.
    test::writeBytes(bad / "3.tvr", test::hex("00 00 FF"));  // no ISF stream
    // The content is valid; the number in the name is what lies outside the range.
    test::writeBytes(bad / "40000.tvr", snapshotFile(ink::isf::encode(lines(1))));
    test::writeBytes(bad / "draw_time.tvr", snapshotFile(ink::isf::encode(lines(1))));
    test::writeBytes(bad / "noextension", snapshotFile(ink::isf::encode(lines(1))));
    const fs::path noTimes = root / "sub_x" / "Trial_10";
    fs::create_directories(noTimes);
    writeSnapshot(0, lines(1), noTimes);
    const fs::path emptyTimes = root / "sub_x" / "Trial_11";
    fs::create_directories(emptyTimes);
    writeSnapshot(0, lines(1), emptyTimes);
    writeDrawTimes("", emptyTimes);
    const fs::path badTime = root / "sub_x" / "Trial_12";
    fs::create_directories(badTime);
    writeSnapshot(0, lines(1), badTime);
    // The bad time belongs to snapshot 1, yet opening snapshot 0 fails too: one unreadable line
    // makes the whole log unusable.
    writeDrawTimes("Null\r\n0     1 \r\n1     x \r\n", badTime);
    const fs::path missingForm = root / "sub_x" / "Trial_13";
    fs::create_directories(missingForm);
    writeSnapshot(0, lines(1), missingForm);
    writeDrawTimes(".\\images\\form8.bmp\r\n0     1 \r\n", missingForm);
    // This folder gets a good log naming an existing form, so its failures come from the snapshot
    // file or its name.
    writeDrawTimes(".\\images\\form3.bmp\r\n0     0 \r\n1     0 \r\n", bad);

    // Sets the state that has to survive each failure: snapshot 2, time 3, three strokes and the
    // red form.
    open(trial / "2.tvr");
    ASSERT_TRUE(messages.isEmpty());
    freeze();

    struct Case {
        fs::path file;
        const char* says;
    };
    const std::vector<Case> cases = {
        {bad / "7.tvr", "no such file"},
        {bad / "2.tvr", "shorter than its header says"},
        {bad / "3.tvr", "ink"},
        {bad / "40000.tvr", "outside -32768 to 32767"},
        {bad / "draw_time.tvr", "not a snapshot number"},
        {bad / "noextension", "no \".\""},
        {bad / "draw_time.txt", "not a snapshot number"},
        {noTimes / "0.tvr", "draw_time.txt"},
        {emptyTimes / "0.tvr", "empty"},
        {badTime / "0.tvr", "not a number"},
        {missingForm / "0.tvr", "form8.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        messages.clear();
        open(c.file);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(c.file.parent_path().string())))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.says)) << messages[0].toStdString();
        EXPECT_EQ(text("index_no"), "2");
        EXPECT_EQ(text("time"), "3");
        EXPECT_EQ(strokesShown(), 3u);
        EXPECT_TRUE(picture()->hasPicture());
        EXPECT_EQ(form.fileName(), (trial / "2.tvr").string());
    }
    // The next dialog starts where the failed choice was made; a cancel there opens the file
    // shown, not the one that failed.
    messages.clear();
    cancelDialog();
    click("f_open");
    // The last case in the list lies in `missingForm`, so the next dialog starts there although
    // that open failed.
    EXPECT_EQ(startFolders.last(), QString::fromStdString(missingForm.string() + "/"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(text("index_no"), "2");
    click("f_next");
    EXPECT_EQ(text("index_no"), "3") << "the window still steps in the trial it shows";
    EXPECT_TRUE(messages.isEmpty());
}

// A step whose snapshot cannot be read shows the new number and its time without ink, and says
// which file and why.
TEST_F(ViewerWindow, AStepToAnUnreadableSnapshotShowsNoInk) {
    // Eight times make snapshots 1 to 7 reachable by Next, one for each case below.
    writeDrawTimes(drawTimeLines("Null", {10, 20, 30, 40, 50, 60, 70, 80}));
    writeSnapshot(0, lines(2));
    Bytes dangling(40, 0xAA);
    // An empty `file` means that no snapshot is written, which stands for a missing one.
    struct Case {
        Bytes file;
        const char* says;
    };
    // The headers fail in different ways. 09 00 promises ten bytes where three follow. FF 7F means
    // 32,768, one more than a short header may give. 00 90 is 0x9000, negative as a signed 16-bit
    // number. FF FF announces four length bytes, but two are there.
    const std::vector<Case> cases = {
        {{}, "no such file"},
        {test::hex("05"), "too short for its 2-byte length field"},
        {test::hex("09 00 01 02 03"), "shorter than its header says"},
        {Bytes{0xFF, 0x7F, 1, 2, 3}, "32,767"},
        {test::hex("00 90 01 02"), "negative"},
        {test::hex("FF FF 01 00"), "extended"},
        {test::hex("00 00 FF"), "ink"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (!cases[i].file.empty()) {
            test::writeBytes(trial / (std::to_string(i + 1) + ".tvr"), cases[i].file);
        }
    }
    freeze();
    open(trial / "0.tvr");
    ASSERT_EQ(strokesShown(), 2u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string file = (trial / (std::to_string(i + 1) + ".tvr")).string();
        SCOPED_TRACE(file);
        messages.clear();
        click("f_next");
        EXPECT_EQ(text("index_no"), QString::number(i + 1));
        // Case i is snapshot i + 1, whose time is (i + 2) * 10 tenths. For i = 0 that is 20
        // tenths, shown as "2".
        EXPECT_EQ(text("time"), QString::number(i + 2));
        EXPECT_EQ(strokesShown(), 0u) << "no stale ink";
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(file)))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(cases[i].says)) << messages[0].toStdString();
    }
    // The way back passes the unreadable snapshots again and raises their messages once more; only
    // the end state is checked.
    messages.clear();
    for (std::size_t i = cases.size(); i > 0; --i) {
        click("f_back");
    }
    EXPECT_EQ(text("index_no"), "0");
    EXPECT_EQ(strokesShown(), 2u) << "stepping back reads snapshot 0 again";
}

TEST_F(ViewerWindow, NumbersWithoutATimeLineShowAnEmptyTimeBox) {
    const fs::path longTrial = root / "sub_x" / "Trial_1";
    fs::create_directories(longTrial);
    // Puts 8.8 on display at index 7, so that a value kept by mistake would be seen when the
    // shorter trial opens at the same index.
    writeDrawTimes(drawTimeLines("Null", {1, 2, 3, 4, 5, 6, 7, 88}), longTrial);
    writeSnapshot(7, lines(1), longTrial);
    open(longTrial / "7.tvr");
    ASSERT_EQ(text("time"), "8.8");

    // Two times set the last number to 1, yet snapshot 7 can still be opened. Next is refused
    // there, while Back walks down until the times begin again.
    writeDrawTimes(drawTimeLines("Null", {10, 20}));
    for (int k = 0; k < 8; ++k) {
        writeSnapshot(k, lines(1));
    }
    open(trial / "7.tvr");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(text("index_no"), "7");
    EXPECT_EQ(text("time"), "") << "no time left over from the earlier trial";
    EXPECT_EQ(form.lastNo(), 1);
    click("f_next");
    EXPECT_EQ(messages, QStringList{"No More Files"});
    for (int k = 6; k >= 1; --k) {
        click("f_back");
    }
    EXPECT_EQ(text("index_no"), "1");
    EXPECT_EQ(text("time"), "2");
}

TEST_F(ViewerWindow, ATrialWithoutItsFormPathLineStartsAtSnapshotZero) {
    writeFormThreeTrial();
    // Replaces the log with one lacking the form path. Its first line is recognised as a time
    // line, so 1.5 belongs to snapshot 0 and no picture is loaded.
    writeDrawTimes("0     1.5 \r\n1     2 \r\n2     2.5 \r\n");
    open(trial / "0.tvr");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(text("time"), "1.5");
    EXPECT_EQ(form.lastNo(), 2);
    EXPECT_FALSE(picture()->hasPicture());
    click("f_next");
    click("f_next");
    EXPECT_EQ(text("time"), "2.5");
}

TEST_F(ViewerWindow, GrowsPastAThousandSnapshots) {
    std::vector<int> ticks(1500);
    for (int k = 0; k < 1500; ++k) {
        // Index k gets k tenths, so 1200 shows "120" and 1201 shows "120.1". An index off by one
        // would be visible at once.
        ticks[static_cast<std::size_t>(k)] = k;
    }
    writeDrawTimes(drawTimeLines(".\\images\\form3.bmp", ticks));
    writeForm(3, QSize(20, 20), Qt::blue);
    writeSnapshot(1200, lines(1));
    writeSnapshot(1201, lines(2));
    open(trial / "1200.tvr");
    EXPECT_EQ(form.lastNo(), 1499);
    EXPECT_EQ(text("time"), "120");
    click("f_next");
    EXPECT_EQ(text("time"), "120.1");
    EXPECT_EQ(strokesShown(), 2u);
}

TEST_F(ViewerWindow, ShowsDrawTimesInTheUsersNumberFormat) {
    writeDrawTimes(drawTimeLines("Null", {15, 0}));
    writeSnapshot(0, lines(1));
    writeSnapshot(1, lines(1));
    // A default-constructed `QLocale` is a copy of the current default, kept so that it can be put
    // back.
    const QLocale saved;
    // German writes a decimal comma. The log keeps its point, so 1.5 has to be parsed
    // independently of the locale and only displayed as "1,5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    test::writeBytes(trial / "1,0.tvr", snapshotFile(ink::isf::encode(lines(1))));
    open(trial / "0.tvr");
    const QString shown = text("time");
    open(trial / "1,0.tvr");  // "1,0" is the number 1 in this format
    const QString number = text("index_no");
    // The default locale is shared by the whole process, so it is restored before the checks and
    // later tests do not inherit it.
    QLocale::setDefault(saved);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(shown, "1,5");
    EXPECT_EQ(number, "1");
}

TEST_F(ViewerWindow, NoHandlerRunsWhileAMessageIsUp) {
    writeFormThreeTrial();
    int dialogs = 0;
    form.setFileChooser([&dialogs](QWidget*, const QString&) {
        ++dialogs;
        return std::optional<QString>();
    });
    // Calls the handlers directly and also through a click while the message is up. If one of them
    // ran, there would be a second message or a counted dialog.
    duringMessage = [this] {
        form.next_snapshot();
        form.previous_snapshot();
        form.open_snapshot();
        click("f_next");
    };
    click("f_next");
    EXPECT_EQ(messages, QStringList{"No More Files"});
    EXPECT_EQ(dialogs, 0);

    // A resize while the message is up is laid out once it is closed.
    duringMessage = [this] { form.resize(700, 500); };
    // Nothing is open, so Back raises the message during which the resize happens.
    click("f_back");
    QApplication::processEvents();
    EXPECT_EQ(picture()->width(), forms::twipsToPixels(form.frameGeometry().width() * 15 - 1000));
}

// The real file dialog, driven as a person would: the name typed into its line edit, accepted.
TEST_F(ViewerWindow, OpensThroughTheRealFileDialog) {
    writeFormThreeTrial();
    // An empty chooser makes the window use its own file dialog.
    form.setFileChooser({});
    QString shownIn;
    auto drive = [&](const QString& name, bool accept) {
        auto* timer = new QTimer(&form);
        // The dialog blocks inside the click, so it has to be operated by a timer started
        // beforehand. The name and the choice are captured by value because `drive` has returned
        // by the time the timer fires.
        QObject::connect(timer, &QTimer::timeout, [=, &shownIn] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The timer may fire before the dialog is up; it then simply tries again ten
            // milliseconds later.
            if (!dialog) {
                return;
            }
            // Stopped before the dialog is closed, so that no later tick acts on it or on the next
            // dialog.
            timer->stop();
            timer->deleteLater();
            shownIn = dialog->directory().absolutePath();
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_TRUE(dialog->nameFilters().isEmpty() ||
                        dialog->nameFilters() == QStringList{"All Files (*)"});
            if (!accept) {
                dialog->reject();
                return;
            }
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setText(name);
            // `accept` is protected in `QFileDialog`, so it is invoked by name as a slot.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer->start(10);
    };
    drive(QString::fromStdString((trial / "2.tvr").string()), true);
    click("f_open");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(text("index_no"), "2");
    EXPECT_EQ(text("time"), "3");

    click("f_next");
    drive({}, false);
    click("f_open");
    EXPECT_EQ(shownIn, QString::fromStdString(trial.string()));
    EXPECT_EQ(text("index_no"), "2") << "a cancel opens the file chosen earlier again";
}

}  // namespace
}  // namespace tavrin::viewer
