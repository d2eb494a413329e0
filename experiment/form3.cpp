#include "experiment/form3.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "experiment/state.h"
#include "experiment/trialfiles.h"
#include "forms/controls.h"
#include "forms/filechannels.h"
#include "forms/messagebox.h"
#include "forms/numbertext.h"
#include "forms/paths.h"
#include "forms/picture.h"
#include "forms/twips.h"
#include "ink/inkpicture.h"

namespace tavrin::experiment {

namespace {

// No data.txt of ours comes near this; a larger file is refused unread.
constexpr std::int64_t kMostSubjectStateBytes = 1 << 20;

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(forms::twipsToPixels(left), forms::twipsToPixels(top),
                   forms::twipsToPixels(width), forms::twipsToPixels(height));
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* makeTextBox(QWidget* parent, const char* name, const char* text) {
    auto* box = new QLineEdit(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

bool ticked(const QCheckBox* box) { return forms::checkBoxValue(*box) == 1; }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The path as the user finds it on disk.
QString shown(const std::string& platformPath) { return fromUtf8(forms::toNativePath(platformPath)); }

// The reason in a failed statement's message ("cannot open <path>: <reason>"), without the path
// that our own message names already.
QString reasonOf(const forms::Status& status, const std::string& platformPath) {
    const std::string marker = forms::toNativePath(platformPath) + ": ";
    const std::string& message = status.message();
    if (const auto at = message.rfind(marker); at != std::string::npos && at + marker.size() < message.size()) {
        return fromUtf8(message.substr(at + marker.size()));
    }
    if (!message.empty()) {
        return fromUtf8(message);
    }
    return QStringLiteral("error %1").arg(static_cast<int>(status.error()));
}

// The whole part of a typed number when it lies from lo to hi.
std::optional<int> wholePartWithin(const QString& text, int lo, int hi) {
    const std::optional<double> x = forms::numberFromUserText(text);
    if (!x) {
        return std::nullopt;
    }
    const double whole = std::floor(*x);
    if (!(whole >= lo && whole <= hi)) {
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

// Why the subject text cannot follow "sub_" in a folder name, or nothing. A separator would reach
// another folder; the other characters cannot be copied to the file systems labs carry data on.
std::optional<QString> subjectTextProblem(const QString& subject) {
    static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : subject) {
        QString what;
        if (c.category() == QChar::Other_Control) {
            what = QStringLiteral("a control character (code %1)").arg(c.unicode());
        } else if (kRefused.contains(c)) {
            what = QStringLiteral("the character ") + quoted(QString(c));
        } else {
            continue;
        }
        QString printable = subject;
        for (QChar& ch : printable) {
            if (ch.category() == QChar::Other_Control) {
                ch = QChar::ReplacementCharacter;
            }
        }
        return QStringLiteral("The subject number %1 cannot name the subject folder: it holds %2. "
                              "Type it without / \\ : * ? \" < > | and control characters.")
            .arg(quoted(printable), what);
    }
    return std::nullopt;
}

template <class Integer>
std::string decimal(Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string pictureName(const char* stem, int number) {
    return std::string(".\\images\\") + stem + decimal(number) + ".bmp";
}

// Every picture the run will load: the stimuli 0 to stimCount (stimulus 0 also without stimuli,
// since an unwritten order entry holds 0) and the forms 0 to formNo.
std::optional<QString> picturesProblem(std::int16_t stimCount, std::int16_t formNo) {
    std::vector<std::string> needed;
    for (int n = 0; n <= std::max<int>(stimCount, 0); ++n) {
        needed.push_back(pictureName("stim", n));
    }
    for (int n = 0; n <= formNo; ++n) {
        needed.push_back(pictureName("form", n));
    }
    QStringList bad;
    for (const std::string& path : needed) {
        QImage picture;
        const forms::Status status = forms::loadPicture(path, picture);
        QString reason;
        if (!status) {
            reason = status.error() == forms::RunError::FileNotFound     ? QStringLiteral("missing")
                     : status.error() == forms::RunError::InvalidPicture ? QStringLiteral("not a picture")
                                                                         : reasonOf(status, path);
        } else if (picture.isNull()) {
            reason = QStringLiteral("not a picture");
        } else {
            continue;
        }
        bad << QStringLiteral("%1 (%2)").arg(shown(path), reason);
    }
    if (bad.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("The experiment needs these pictures, which are missing or cannot be read:\n") +
           bad.join(QLatin1Char('\n'));
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Checks an existing data.txt without changing it: it must open for reading and writing, and when
// it holds anything (a resume) its numbers must fit the counts.
std::optional<QString> storedStateProblem(const std::string& statePath, std::int16_t stimCount,
                                          std::int16_t formNo) {
    const std::string native = forms::toNativePath(statePath);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) {
        return std::nullopt;  // missing: "OK" creates it empty
    }
    const QString name = quoted(fromUtf8(native));
    const int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return QStringLiteral("The file %1 cannot be opened for reading and writing (%2), so the "
                              "subject's stored state cannot be kept.")
            .arg(name, systemReason(errno));
    }
    std::optional<QString> problem;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = QStringLiteral("The file %1 is not a regular file.").arg(name);
    } else if (info.st_size > kMostSubjectStateBytes) {
        problem = QStringLiteral("The file %1 holds %2 bytes, far more than any subject state.")
                      .arg(name, QString::number(static_cast<qint64>(info.st_size)));
    } else if (info.st_size > 0) {
        std::string data;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                problem = QStringLiteral("The file %1 cannot be read (%2).").arg(name, systemReason(errno));
                break;
            }
            if (got == 0 || data.size() > static_cast<std::size_t>(kMostSubjectStateBytes)) {
                break;
            }
            data.append(buffer, static_cast<std::size_t>(got));
        }
        if (!problem) {
            if (const auto mismatch = subjectStateMismatch(data, stimCount, formNo)) {
                problem = QStringLiteral("The file %1 %2").arg(name, fromUtf8(*mismatch));
            }
        }
    }
    ::close(fd);
    return problem;
}

std::string countText(std::int16_t highestIndex, const char* one, const char* many) {
    const int n = highestIndex + 1;
    return decimal(n) + " " + (n == 1 ? one : many);
}

std::string joined(const std::vector<std::int16_t>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i ? ", " : "") + decimal(values[i]);
    }
    return text;
}

}  // namespace

std::optional<std::string> subjectStateMismatch(std::string_view data, std::int16_t stim_count,
                                                std::int16_t form_no) {
    const auto isSeparator = [](char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; };
    std::vector<std::int16_t> numbers;
    std::size_t pos = 0;
    while (pos < data.size()) {
        if (isSeparator(data[pos])) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        while (pos < data.size() && !isSeparator(data[pos])) {
            ++pos;
        }
        const std::string_view token = data.substr(start, pos - start);
        std::string_view digits = token;
        if (!digits.empty() && digits.front() == '+') {
            digits.remove_prefix(1);
        }
        std::int16_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || digits.front() == '+' || ec != std::errc() ||
            end != digits.data() + digits.size()) {
            std::string shownToken(token.substr(0, 40));
            for (char& c : shownToken) {
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                    c = '?';
                }
            }
            return "holds \"" + shownToken + "\" as its number " + decimal(numbers.size() + 1) +
                   ", which is not a whole number from -32768 to 32767.";
        }
        numbers.push_back(value);
    }

    const int stimEntries = stim_count + 1;
    const int formEntries = form_no + 1;
    const std::size_t needed = static_cast<std::size_t>(std::max(stimEntries, 0) + std::max(formEntries, 0) + 2);
    const std::string counts = countText(stim_count, "stimulus", "stimuli") + " and " +
                               countText(form_no, "form", "forms");
    if (numbers.size() != needed) {
        return "holds " + decimal(numbers.size()) + " numbers, but " + counts + " need " +
               decimal(needed) +
               ": the stimulus order, the next stimulus position, the form order and the next form "
               "position.";
    }

    struct Order {
        const char* name;
        int entries;
    };
    const Order orders[] = {{"stimulus", stimEntries}, {"form", formEntries}};
    std::size_t at = 0;
    for (const Order& order : orders) {
        const int entries = std::max(order.entries, 0);
        const std::vector<std::int16_t> entriesRead(numbers.begin() + static_cast<std::ptrdiff_t>(at),
                                                    numbers.begin() + static_cast<std::ptrdiff_t>(at) + entries);
        at += static_cast<std::size_t>(entries);
        const std::int16_t position = numbers[at++];
        if (entries == 0) {
            continue;  // a position after an empty order is never used
        }
        std::vector<std::int16_t> sorted = entriesRead;
        std::sort(sorted.begin(), sorted.end());
        bool permutation = true;
        for (int i = 0; i < entries; ++i) {
            permutation = permutation && sorted[static_cast<std::size_t>(i)] == i;
        }
        if (!permutation) {
            return "holds " + joined(entriesRead) + " as the " + order.name + " order, but " + counts +
                   " need each of the numbers 0 to " + decimal(entries - 1) + " once there.";
        }
        if (position < 0 || position > entries) {
            return "holds " + decimal(position) + " as the next " + order.name + " position, but " +
                   counts + " need a position from 0 to " + decimal(entries) + ".";
        }
    }
    return std::nullopt;
}

Form3::Form3(TrialWindowState& form1, StimulusWindowState& form2, ink::InkPicture* canvas, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_form1(form1),
      m_form2(form2),
      m_canvas(canvas) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Tavrin"));
    setSizeGripEnabled(false);
    place(this, 5655, 4605, 4560, 3690);

    Label1 = makeLabel(this, "Label1", "Subject Number:");
    place(Label1, 120, 360, 1335, 255);
    Text1 = makeTextBox(this, "Text1", "");
    place(Text1, 1560, 240, 1575, 375);
    match = makeCheckBox(this, "match", "Match");
    place(match, 3360, 240, 1095, 375);
    Label3 = makeLabel(this, "Label3", "No of Stimuli  < 100");
    place(Label3, 120, 840, 1575, 255);
    no_stim = makeTextBox(this, "no_stim", "");
    place(no_stim, 2040, 840, 1095, 375);
    Random = makeCheckBox(this, "Random", "Random");
    place(Random, 3360, 840, 1095, 375);
    Label4 = makeLabel(this, "Label4", "No of Forms  <  100");
    place(Label4, 120, 1440, 1695, 255);
    no_form = makeTextBox(this, "no_form", "");
    place(no_form, 2040, 1440, 1095, 375);
    no_form->setEnabled(false);
    Form_random = makeCheckBox(this, "Form_random", "Random");
    place(Form_random, 3360, 1440, 1095, 375);
    Save_strk = makeCheckBox(this, "Save_strk", "Save Stroke");
    place(Save_strk, 240, 2040, 1335, 255);
    Check1 = makeCheckBox(this, "Check1", "Timed Stimulus");
    place(Check1, 1920, 2040, 1455, 255);
    Text2 = makeTextBox(this, "Text2", "1");
    place(Text2, 3480, 2010, 375, 285);
    Text2->setEnabled(false);
    Label2 = makeLabel(this, "Label2", "Sec");
    place(Label2, 3960, 2040, 375, 255);
    Label5 = makeLabel(this, "Label5", "Maximum number of views allowed for each stimulus");
    place(Label5, 120, 2520, 3735, 255);
    S_no_view = makeTextBox(this, "S_no_view", "1");
    place(S_no_view, 3960, 2520, 495, 285);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    place(Command1, 1680, 3000, 1455, 495);
    // In a dialog a push button is auto-default unless told otherwise, and Enter would press it.
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    forms::fitCaptions(*this);

    // The tab indexes; labels take no focus and Qt skips disabled controls.
    QWidget* const tabOrder[] = {Text1, Command1, Save_strk, Check1, Text2, no_stim,
                                 Random, no_form, Form_random, match, S_no_view};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
        QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);
    }

    // The platform raises a check box's click whenever its value changes.
    connect(Check1, &QCheckBox::stateChanged, this, [this] { enable_view_seconds(); });
    connect(Form_random, &QCheckBox::stateChanged, this, [this] { interlock_match(); });
    connect(match, &QCheckBox::stateChanged, this, [this] { interlock_form_random(); });
    connect(Command1, &QPushButton::clicked, this, [this] { accept_setup(); });

    init_setup_dialog();
    Text1->setFocus();
}

Form3::~Form3() = default;

void Form3::init_setup_dialog() {
    forms::setCheckBoxValue(*match, 1);
    match->setEnabled(true);
    no_form->setEnabled(true);
    Form_random->setEnabled(false);
}

void Form3::enable_view_seconds() {
    if (ticked(Check1)) {
        Text2->setEnabled(true);
    }
}

void Form3::interlock_match() { match->setEnabled(!ticked(Form_random)); }

void Form3::interlock_form_random() { Form_random->setEnabled(!ticked(match)); }

void Form3::accept_setup() {
    // Everything that would spoil the run later is refused first: nothing is written and no folder
    // made until all of it has passed.
    const QString subject = Text1->text();
    if (const auto problem = subjectTextProblem(subject)) {
        forms::showMessage(*problem, this);
        return;
    }
    const auto stimuli = wholePartWithin(no_stim->text(), 0, kMostCount);
    if (!stimuli) {
        forms::showMessage(QStringLiteral("The number of stimuli %1 is not a number from 0 to %2.")
                               .arg(quoted(no_stim->text()), QString::number(kMostCount)),
                           this);
        return;
    }
    const auto formCount = wholePartWithin(no_form->text(), 0, kMostCount);
    if (!formCount) {
        forms::showMessage(QStringLiteral("The number of forms %1 is not a number from 0 to %2.")
                               .arg(quoted(no_form->text()), QString::number(kMostCount)),
                           this);
        return;
    }
    const bool timed = ticked(Check1);
    std::optional<int> seconds;
    if (timed) {
        seconds = wholePartWithin(Text2->text(), 1, kMostViewSeconds);
        if (!seconds) {
            forms::showMessage(QStringLiteral("The seconds of a timed view %1 are not a number from 1 to "
                                              "%2 (only whole seconds count).")
                                   .arg(quoted(Text2->text()), QString::number(kMostViewSeconds)),
                               this);
            return;
        }
    }
    if (!forms::numberFromUserText(S_no_view->text())) {
        forms::showMessage(QStringLiteral("The maximum number of views allowed for each stimulus %1 is "
                                          "not a number.")
                               .arg(quoted(S_no_view->text())),
                           this);
        return;
    }
    const auto stimCount = static_cast<std::int16_t>(*stimuli - 1);
    const auto formNo = static_cast<std::int16_t>(*formCount - 1);
    if (const auto problem = picturesProblem(stimCount, formNo)) {
        forms::showMessage(*problem, this);
        return;
    }
    const std::string dirName = "sub_" + subject.toStdString();
    const std::string statePath = dirName + "\\data.txt";
    if (forms::folderExists(dirName)) {
        if (const auto problem = storedStateProblem(statePath, stimCount, formNo)) {
            forms::showMessage(*problem, this);
            return;
        }
    } else {
        const forms::Status made = forms::makeFolder(dirName);
        if (!made && !forms::folderExists(dirName)) {
            forms::showMessage(QStringLiteral("The subject folder %1 cannot be created: %2.")
                                   .arg(quoted(shown(dirName)), reasonOf(made, dirName)),
                               this);
            return;
        }
    }

    forms::FileChannels& ch = forms::channels();
    const forms::Status opened = ch.openRandom(kSubjectStateChannel, statePath);
    if (!opened) {
        forms::showMessage(QStringLiteral("The file %1 cannot be created: %2.")
                               .arg(quoted(shown(statePath)), reasonOf(opened, statePath)),
                           this);
        return;
    }
    const std::optional<std::int64_t> length = ch.length(kSubjectStateChannel);
    ch.close(kSubjectStateChannel);

    m_form1.DirName = dirName;
    m_form1.Old_subject = length && *length >= 1 ? 1 : 0;
    // A box cleared after the "Match" message clears its setting too.
    if (ticked(Save_strk)) {
        m_form1.stroke_save = kTrue;
        if (m_canvas) {
            m_canvas->setEventInterest(ink::kEventInterestCursorButtonUp, true);
        }
    } else {
        m_form1.stroke_save = kFalse;
    }
    if (timed) {
        m_form1.c_time = kTrue;
        m_form2.s_time = static_cast<std::int16_t>(*seconds * 10);
    } else {
        m_form1.c_time = kFalse;
    }
    m_form1.stim_count = stimCount;
    m_form1.form_no = formNo;

    if (ticked(match) && m_form1.stim_count != m_form1.form_no) {
        forms::showMessage(QStringLiteral("No of stimuli should be equal to No of Form"), this);
        return;
    }
    accept();
}

void Form3::reject() {}

void Form3::done(int r) {
    if (r == QDialog::Accepted) {
        QDialog::done(r);
    }
}

void Form3::closeEvent(QCloseEvent* event) {
    if (isVisible()) {
        event->ignore();
    } else {
        event->accept();
    }
}

}  // namespace tavrin::experiment
