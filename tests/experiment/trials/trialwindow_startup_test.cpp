// Start-up, the trial orders and the opening of a trial, on the real windows.

#include "tests/experiment/trials/trialwindow_fixture.h"

namespace tavrin::test {
namespace {

using experiment::TrialOrder;

// An order can be longer than the number of entries in use, so only the first count entries are
// compared. A negative count gives an empty vector; count must not exceed the size of the order.
std::vector<std::int16_t> head(const TrialOrder& order, int count) {
    return {order.begin(), order.begin() + std::max(count, 0)};
}

// Ends every line, the last one included, with a carriage return and a line feed; an empty list
// gives an empty string. Spaces inside the given lines count, because the results are compared as
// whole strings.
std::string crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

class StartUpTest : public TrialWindowTest {};

// One set of dialog entries for a subject without stored data, the random numbers fed to the
// shuffle, and the state expected once the first trial is open. The expected orders hold only the
// entries in use, so an empty vector goes with a count of 0.
struct NewSubjectCase {
    const char* name;
    int stimuli, forms;
    bool match, random, formRandom;
    std::deque<float> randoms;
    std::vector<std::int16_t> stimOrder, formOrder;
    // One draw for each shuffled entry, even for a single stimulus that has no other place to go.
    // With match on, the forms take the stimulus order and add no draws, so four stimuli and four
    // forms need 4 and not 8.
    int draws;
    std::string trialFolder;  // of the first trial
    // First line of draw_time.txt, which is the word Null when there are no forms.
    std::string formPathLine;
};

// With three stimuli a first draw of 0.2 makes the order begin with 1, and 0.5 makes it begin with
// 2. The folder takes its number from the order and not from the position, so these first trials
// are Trial_1 and Trial_2. Without stimuli the form order gives the number: {2, 0, 1} opens
// Trial_2.
TEST_F(StartUpTest, NewSubjectOrdersAndFirstTrial) {
    const std::vector<NewSubjectCase> cases = {
        {"two stimuli shuffled", 2, 2, true, true, false, {0.9f, 0.9f}, {1, 0}, {1, 0}, 2, "Trial_1", ".\\images\\form1.bmp"},
        {"three stimuli, first draw below 0.5", 3, 3, true, true, false, {0.2f, 0.7f, 0.1f}, {1, 2, 0}, {1, 2, 0}, 3, "Trial_1", ".\\images\\form1.bmp"},
        {"three stimuli, first draw 0.5", 3, 3, true, true, false, {0.5f, 0.1f, 0.1f}, {2, 0, 1}, {2, 0, 1}, 3, "Trial_2", ".\\images\\form2.bmp"},
        {"one stimulus shuffled", 1, 1, true, true, false, {0.8f}, {0}, {0}, 1, "Trial_0", ".\\images\\form0.bmp"},
        {"match with random, forms' random ignored", 4, 4, true, true, true, {0.34f, 0.6f, 0.1f, 0.9f}, {2, 0, 3, 1}, {2, 0, 3, 1}, 4, "Trial_2", ".\\images\\form2.bmp"},
        {"forms shuffled without match", 2, 2, false, false, true, {0.3f, 0.3f}, {0, 1}, {1, 0}, 2, "Trial_0", ".\\images\\form1.bmp"},
        {"no stimuli, three forms", 0, 3, false, false, false, {}, {}, {0, 1, 2}, 0, "Trial_0", ".\\images\\form0.bmp"},
        {"no stimuli, three forms shuffled", 0, 3, false, false, true, {0.5f, 0.1f, 0.1f}, {}, {2, 0, 1}, 3, "Trial_2", ".\\images\\form2.bmp"},
        {"no forms", 3, 0, false, false, false, {}, {0, 1, 2}, {}, 0, "Trial_0", "Null"},
    };
    for (const NewSubjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        // Data left by the previous case would make the subject a known one, and no new orders
        // would be made.
        fs::remove_all("sub_7");
        random.values = c.randoms;
        DialogEntries setup;
        setup.stimuli = c.stimuli;
        setup.forms = c.forms;
        setup.match = c.match;
        setup.random = c.random;
        setup.formRandom = c.formRandom;
        experiment::Form1& f = start(setup);
        ASSERT_EQ(ends, 0) << messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(head(f.stim_order, c.stimuli), c.stimOrder);
        EXPECT_EQ(head(f.form_order, c.forms), c.formOrder);
        // The entries past those in use must be 0, not leftovers of the shuffle.
        EXPECT_TRUE(std::all_of(f.stim_order.begin() + c.stimuli, f.stim_order.end(), [](auto e) { return e == 0; }));
        EXPECT_EQ(random.draws, c.draws);
        EXPECT_EQ(random.seeds, 2);  // at the load and again for the new subject
        EXPECT_EQ(f.ImageCount, 0);
        EXPECT_EQ(f.FormCount, 0);
        EXPECT_EQ(f.FileName, "sub_7\\" + c.trialFolder + "\\");
        // The form's path is written as soon as the trial opens, before anything is drawn;
        // view_time.txt exists by then but is empty.
        EXPECT_EQ(readText(fs::path("sub_7") / c.trialFolder / "draw_time.txt"), crlf({c.formPathLine}));
        EXPECT_EQ(readText(fs::path("sub_7") / c.trialFolder / "view_time.txt"), "");
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Tavrin - 0"));
        // Without stimuli the expected order is empty and must not be indexed; the window then
        // still names and loads picture 0.
        const int stim0 = c.stimuli > 0 ? c.stimOrder[0] : 0;
        EXPECT_EQ(f.ImageName, ".\\images\\stim" + std::to_string(stim0) + ".bmp");
        // Pictures are told apart by their size. The stimulus is already loaded here although its
        // window stays hidden.
        EXPECT_EQ(f.form2()->Picture1->pixmap().size(), stimulusSize(stim0));
        EXPECT_FALSE(f.form2()->isVisible());
        if (c.forms > 0) {
            EXPECT_EQ(f.Picture1->picture().size(), formSize(c.formOrder[0]));
        } else {
            EXPECT_FALSE(f.Picture1->hasPicture());
        }
        EXPECT_TRUE(f.Picture1->isEnabled());
        EXPECT_EQ(f.idle, 0);
        EXPECT_EQ(f.snap_count, 0);
        EXPECT_EQ(f.no_views, 0);
        EXPECT_TRUE(messages.isEmpty());
        // Only the trial folder and data.txt, still empty.
        EXPECT_EQ(listFolder("sub_7"), (std::vector<std::string>{c.trialFolder, "data.txt"}));
        EXPECT_EQ(fs::file_size("sub_7/data.txt"), 0u);
    }
}

// stimCount and formNo are the last index and not the number of pictures: 2 means three, -1 means
// none. imageCount and formCount are positions in the two orders.
struct PositionCase {
    const char* name;
    std::int16_t stimCount, formNo;
    std::vector<std::int16_t> stimOrder, formOrder;
    std::int16_t imageCount, formCount;
    std::string folder;
    int stimulus;
    int formPicture;  // -1: none
    QString caption;
};

// The longer order gives the trial number, and the stimulus order gives it when both are equally
// long. Two stimuli and three forms at (1, 2): stimOrder[1] is 0 and formOrder[2] is 1, so
// stimulus 0 and form 1 are shown and the folder is Trial_1, after the form. The caption shows the
// stimulus position even then.
TEST_F(StartUpTest, TrialNumbersPicturesAndCaptionAtPositions) {
    const std::vector<PositionCase> cases = {
        {"three and three at (1, 1)", 2, 2, {2, 0, 1}, {1, 2, 0}, 1, 1, "Trial_0", 0, 2, "Tavrin - 1"},
        {"two and three at (1, 2)", 1, 2, {1, 0}, {2, 0, 1}, 1, 2, "Trial_1", 0, 1, "Tavrin - 1"},
        {"three and two at (2, 0)", 2, 1, {1, 2, 0}, {1, 0}, 2, 0, "Trial_0", 0, 1, "Tavrin - 2"},
        {"no forms", 2, -1, {0, 1, 2}, {}, 0, 0, "Trial_0", 0, -1, "Tavrin - 0"},
        {"no stimuli, two forms at (0, 0)", -1, 1, {}, {1, 0}, 0, 0, "Trial_1", 0, 1, "Tavrin - 0"},
        {"numbers without leading zeros", 12, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 11, 10}, {}, 12, 12,
         "Trial_10", 10, 12, "Tavrin - 12"},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        fs::remove_all("sub_7");
        experiment::Form1& f = openDirect(c.stimCount, c.formNo);
        for (std::size_t i = 0; i < c.stimOrder.size(); ++i) f.stim_order[i] = c.stimOrder[i];
        // Only the given entries are overwritten. The case with thirteen pictures gives no form
        // order yet expects form 12 at position 12, so it relies on the order that openDirect
        // leaves in place.
        for (std::size_t i = 0; i < c.formOrder.size(); ++i) f.form_order[i] = c.formOrder[i];
        // The positions must be set before open_trial, which picks the folder, the pictures and
        // the caption by them.
        f.ImageCount = c.imageCount;
        f.FormCount = c.formCount;
        f.open_trial(false);
        ASSERT_EQ(ends, 0) << messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(fs::is_directory(fs::path("sub_7") / c.folder));
        EXPECT_EQ(f.FileName, "sub_7\\" + c.folder + "\\");
        EXPECT_EQ(f.ImageName, ".\\images\\stim" + std::to_string(c.stimulus) + ".bmp");
        EXPECT_EQ(f.form2()->Picture1->pixmap().size(), stimulusSize(c.stimulus));
        EXPECT_EQ(f.windowTitle(), c.caption);
        const std::string line =
            c.formPicture < 0 ? "Null" : ".\\images\\form" + std::to_string(c.formPicture) + ".bmp";
        EXPECT_EQ(readText(fs::path("sub_7") / c.folder / "draw_time.txt"), crlf({line}));
        if (c.formPicture >= 0) {
            EXPECT_EQ(f.Picture1->picture().size(), formSize(c.formPicture));
        } else {
            EXPECT_FALSE(f.Picture1->hasPicture());
        }
    }
}

// data.txt holds the stimulus order, the stimulus position, the form order and the form position,
// one number to a line. The second case reads 0 1, position 1, then 0 1 2, position 3. Three forms
// outnumber two stimuli, so the form position decides, and 3 is past the last index 2: no trial is
// left.
TEST_F(StartUpTest, ExperimentCompleteWritesNothing) {
    struct Case {
        const char* name;
        int stimuli, forms;
        bool match;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"four and four, stimulus position 4", 4, 4, true,
         crlf({" 2 ", " 0 ", " 3 ", " 1 ", " 4 ", " 2 ", " 0 ", " 3 ", " 1 ", " 4 "})},
        {"two and three, form position 3", 2, 3, false, crlf({" 0 ", " 1 ", " 1 ", " 0 ", " 1 ", " 2 ", " 3 "})},
        {"two and three, form position 3 whatever the stimulus position", 2, 3, false,
         crlf({" 0 ", " 1 ", " 0 ", " 0 ", " 1 ", " 2 ", " 3 "})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        fs::remove_all("sub_7");
        fs::create_directories("sub_7/Trial_0");
        writeText("sub_7/Trial_0/draw_time.txt", "kept\r\n");
        writeText("sub_7/data.txt", c.data);
        // The content alone would not reveal a rewrite with the same bytes, so the time of the
        // last write is compared too.
        const auto before = fs::last_write_time("sub_7/data.txt");
        DialogEntries setup;
        setup.stimuli = c.stimuli;
        setup.forms = c.forms;
        setup.match = c.match;
        experiment::Form1& f = start(setup);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Experiment Complete")});
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(f.isVisible());
        EXPECT_FALSE(f.form2()->isVisible());
        EXPECT_EQ(readText("sub_7/data.txt"), c.data);
        EXPECT_EQ(fs::last_write_time("sub_7/data.txt"), before);
        EXPECT_EQ(listFolder("sub_7"), (std::vector<std::string>{"Trial_0", "data.txt"}));
        EXPECT_EQ(listFolder("sub_7/Trial_0"), std::vector<std::string>{"draw_time.txt"});
        // The one seed is that of the load; the second one, for a new subject, must not happen
        // here.
        EXPECT_EQ(random.seeds, 1);
        EXPECT_EQ(random.draws, 0);
        EXPECT_FALSE(forms::channels().isOpen(experiment::kSubjectStateChannel));
    }
}

TEST_F(StartUpTest, ResumeAfterCloseUsesTheStoredOrders) {
    // Stored after "Close" at stimulus position 2 of five stimuli and five forms.
    fs::create_directory("sub_7");
    // Five entries and the position 3, first for the stimuli and then for the forms. Entry 3 of
    // the order 4 2 0 3 1 is 3, so the trial opens in Trial_3.
    writeText("sub_7/data.txt", crlf({" 4 ", " 2 ", " 0 ", " 3 ", " 1 ", " 3 ", " 4 ", " 2 ", " 0 ", " 3 ", " 1 ", " 3 "}));
    DialogEntries setup;
    setup.stimuli = 5;
    setup.forms = 5;
    // Shuffling is switched on to show that the stored orders win: no number may be drawn.
    setup.random = true;
    experiment::Form1& f = start(setup);
    ASSERT_EQ(ends, 0) << messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(head(f.stim_order, 5), (std::vector<std::int16_t>{4, 2, 0, 3, 1}));
    EXPECT_EQ(head(f.form_order, 5), (std::vector<std::int16_t>{4, 2, 0, 3, 1}));
    EXPECT_EQ(f.ImageCount, 3);
    EXPECT_EQ(f.FormCount, 3);
    EXPECT_EQ(random.draws, 0);
    EXPECT_EQ(random.seeds, 1);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tavrin - 3"));
    EXPECT_EQ(f.FileName, "sub_7\\Trial_3\\");
    EXPECT_EQ(f.snap_count, 0);
    EXPECT_EQ(f.idle, 0);
    EXPECT_TRUE(f.Picture1->strokes().empty());
    EXPECT_FALSE(forms::channels().isOpen(experiment::kSubjectStateChannel));
}

// In the first case stimulus position 2 points at the 1 in 2 0 1, which gives Trial_1. Form
// position 2 is past the two forms, so it wraps to 0, where the order 1 0 has form 1. Only the
// position that does not decide may wrap; one past the end in the deciding order means that the
// experiment is complete.
TEST_F(StartUpTest, ResumedPositionThatDoesNotDecideWrapsToItsOrder) {
    struct Case {
        const char* name;
        int stimuli, forms;
        std::string data;
        std::int16_t imageCount, formCount;
        std::string folder;
        int stimulus, formPicture;
    };
    const std::vector<Case> cases = {
        // Three stimuli decide; the form position was stored one past the two forms.
        {"form position past its order", 3, 2, crlf({" 2 ", " 0 ", " 1 ", " 2 ", " 1 ", " 0 ", " 2 "}), 2, 0,
         "Trial_1", 1, 1},
        // Three forms decide; the stimulus position was stored one past the two stimuli.
        {"stimulus position past its order", 2, 3, crlf({" 1 ", " 0 ", " 2 ", " 2 ", " 1 ", " 0 ", " 2 "}), 0, 2,
         "Trial_0", 1, 0},
        // No forms: nothing to wrap, nothing divided by.
        {"no forms", 2, 0, crlf({" 1 ", " 0 ", " 1 ", " 5 "}), 1, 5, "Trial_0", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        fs::remove_all("sub_7");
        fs::create_directory("sub_7");
        writeText("sub_7/data.txt", c.data);
        DialogEntries setup;
        setup.stimuli = c.stimuli;
        setup.forms = c.forms;
        setup.match = false;
        experiment::Form1& f = start(setup);
        ASSERT_EQ(ends, 0) << messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(f.ImageCount, c.imageCount);
        EXPECT_EQ(f.FormCount, c.formCount);
        EXPECT_EQ(f.FileName, "sub_7\\" + c.folder + "\\");
        EXPECT_EQ(f.form2()->Picture1->pixmap().size(), stimulusSize(c.stimulus));
        if (c.formPicture >= 0) {
            EXPECT_EQ(f.Picture1->picture().size(), formSize(c.formPicture));
        }
    }
}

// Trial_0.1 is already taken, so the old Trial_0 must become Trial_0.2 with all its files, and
// Trial_0.1 must stay as it was.
TEST_F(StartUpTest, ExistingTrialFolderIsKeptUnderANewName) {
    fs::create_directories("sub_7/Trial_0");
    fs::create_directories("sub_7/Trial_0.1");
    writeText("sub_7/Trial_0/draw_time.txt", ".\\images\\form0.bmp\r\n0     1.5 \r\n");
    writeText("sub_7/Trial_0/view_time.txt", "Start : .5       Stop :  1 \r\n");
    writeBytes("sub_7/Trial_0/0.tvr", {0x00, 0x00, 0x2A});
    writeText("sub_7/Trial_0.1/draw_time.txt", "older\r\n");
    DialogEntries setup;
    experiment::Form1& f = start(setup);
    ASSERT_EQ(ends, 0) << messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(listFolder("sub_7"), (std::vector<std::string>{"Trial_0", "Trial_0.1", "Trial_0.2", "data.txt"}));
    EXPECT_EQ(readText("sub_7/Trial_0.2/draw_time.txt"), ".\\images\\form0.bmp\r\n0     1.5 \r\n");
    EXPECT_EQ(readText("sub_7/Trial_0.2/view_time.txt"), "Start : .5       Stop :  1 \r\n");
    EXPECT_EQ(readBytes("sub_7/Trial_0.2/0.tvr"), (std::vector<std::uint8_t>{0x00, 0x00, 0x2A}));
    EXPECT_EQ(readText("sub_7/Trial_0.1/draw_time.txt"), "older\r\n");
    // The new folder starts with its two text files only; the 0.tvr of the earlier run must not
    // turn up in it.
    EXPECT_EQ(listFolder("sub_7/Trial_0"), (std::vector<std::string>{"draw_time.txt", "view_time.txt"}));
    EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"), crlf({".\\images\\form0.bmp"}));
    EXPECT_EQ(f.FileName, "sub_7\\Trial_0\\");

    // "Next" into a folder that exists keeps it the same way.
    fs::create_directories("sub_7/Trial_1");
    writeText("sub_7/Trial_1/draw_time.txt", "earlier run\r\n");
    clickNext();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(readText("sub_7/Trial_1.1/draw_time.txt"), "earlier run\r\n");
    EXPECT_EQ(readText("sub_7/Trial_1/draw_time.txt"), crlf({".\\images\\form1.bmp"}));
}

// Each case takes one thing away between the set-up and the opening of the trial. The result must
// be one message that names what failed, one end of the program and no data.txt.
TEST_F(StartUpTest, FailureAtTheLoadNamesTheFileAndEndsWithoutWriting) {
    struct Case {
        const char* name;
        std::string removed;
        std::string named;
    };
    const std::vector<Case> cases = {
        {"stimulus picture", "images/stim0.bmp", "stim0.bmp"},
        {"form picture", "images/form0.bmp", "form0.bmp"},
        {"subject folder", "sub_7", "Trial_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        fs::remove_all("sub_7");
        experiment::Form1& f = openDirect(1, 1);
        // Removed only after openDirect, so that the failure falls into open_trial and not into
        // the set-up.
        fs::remove_all(c.removed);
        f.open_trial(false);
        EXPECT_EQ(ends, 1);
        // This has to stop the test, because messages[0] is read next.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(c.named))) << messages[0].toStdString();
        EXPECT_FALSE(f.trialOpen());
        EXPECT_FALSE(fs::exists("sub_7/data.txt"));
        // Closing what is left writes nothing more.
        f.close();
        f.close_experiment();
        EXPECT_FALSE(fs::exists("sub_7/data.txt"));
        // Without the subject folder no Trial_0 can be made. Where it was made before the failure,
        // it keeps its two text files, and closing adds no 0.tvr.
        if (fs::exists("sub_7/Trial_0")) {
            EXPECT_EQ(listFolder("sub_7/Trial_0"), (std::vector<std::string>{"draw_time.txt", "view_time.txt"}));
        }
        EXPECT_EQ(ends, 1);
    }
}

// Both positions have moved on to 1 by the time the picture fails to load. So data.txt holds 0 1 2
// and position 1 for the stimuli, then the same for the forms, and the next start repeats the
// failed trial instead of skipping it.
TEST_F(StartUpTest, FailureAtNextStoresTheFailedTrialForTheNextStart) {
    DialogEntries setup;
    setup.stimuli = 3;
    setup.forms = 3;
    experiment::Form1& f = start(setup);
    ASSERT_EQ(ends, 0);
    // Renamed and not deleted, so that the picture can be put back for the second start.
    fs::rename("images/stim1.bmp", "images/stim1.away");
    clickNext();
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("stim1.bmp"))) << messages[0].toStdString();
    // The first trial's files are all there; the failed trial is stored as the next one.
    EXPECT_EQ(readText("sub_7/Trial_0/draw_time.txt"), crlf({".\\images\\form0.bmp", "0     0 "}));
    EXPECT_TRUE(fs::exists("sub_7/Trial_0/0.tvr"));
    EXPECT_EQ(readText("sub_7/data.txt"), crlf({" 0 ", " 1 ", " 2 ", " 1 ", " 0 ", " 1 ", " 2 ", " 1 "}));
    (void)f;

    // The next start opens the trial that failed, keeping what it left behind.
    fs::rename("images/stim1.away", "images/stim1.bmp");
    // Resets the run but leaves sub_7 on disk, where the next start has to find it.
    freshRun();
    experiment::Form1& again = start(setup);
    ASSERT_EQ(ends, 0) << messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(again.ImageCount, 1);
    EXPECT_EQ(again.FormCount, 1);
    EXPECT_EQ(again.FileName, "sub_7\\Trial_1\\");
    // The failed trial had already made Trial_1, so the second start moves that folder aside
    // before it makes its own.
    EXPECT_TRUE(fs::is_directory("sub_7/Trial_1.1"));
}

}  // namespace
}  // namespace tavrin::test
