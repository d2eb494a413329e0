#include "viewer/form1.h"

#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>

#include "forms/controls.h"
#include "forms/messagebox.h"
#include "forms/numbertext.h"
#include "forms/picture.h"
#include "forms/twips.h"
#include "ink/isf.h"
#include "viewer/drawtimereader.h"
#include "viewer/picturebox.h"

namespace tavrin::viewer {

namespace {

// Twips: the column at the right edge that the picture box leaves free.
constexpr float kColumnWidth = 1000.0f;

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

std::string decimalText(int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The folder part of a path, up to and including its last "/"; empty when it has none.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(forms::twipsToPixels(left), forms::twipsToPixels(top),
                        forms::twipsToPixels(width), forms::twipsToPixels(height));
}

struct SnapshotNumber {
    std::optional<std::int16_t> number;
    std::string message;
};

// The snapshot number of a chosen file: the stem of its name before the last ".", read in the
// user's number format, cut to its whole part, in 16 bits.
SnapshotNumber snapshotNumberOf(const std::string& path) {
    const std::string name = nameOf(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {std::nullopt, "The file " + inQuotes(path) +
                                  " is not a snapshot file: its name has no \".\", so it gives "
                                  "no snapshot number (snapshot files are named 0.tvr, 1.tvr, "
                                  "...)."};
    }
    const std::string stem = name.substr(0, dot);
    const std::optional<double> value = forms::numberFromUserText(QString::fromStdString(stem));
    if (!value) {
        return {std::nullopt, "The file " + inQuotes(path) +
                                  " is not a snapshot file: " + inQuotes(stem) +
                                  " is not a snapshot number (snapshot files are named 0.tvr, "
                                  "1.tvr, ...)."};
    }
    const std::optional<std::int16_t> whole = forms::wholePart16(*value);
    if (!whole) {
        return {std::nullopt, "The snapshot number " + inQuotes(stem) + " of the file " +
                                  inQuotes(path) + " lies outside -32768 to 32767."};
    }
    return {whole, {}};
}

// Loads a picture whose path has a "\" left in its folder part, which forms::loadPicture would
// take for a separator: the same checks and the same one-pixel-per-DIP image.
forms::Status loadPictureAsIs(const std::string& nativePath, QImage& picture) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(nativePath, ec);
    if (status.type() == fs::file_type::not_found || ec) {
        return {forms::RunError::FileNotFound, "file not found: " + nativePath};
    }
    if (status.type() != fs::file_type::regular) {
        return {forms::RunError::InvalidPicture, "invalid picture: " + nativePath};
    }
    QImageReader reader(QString::fromStdString(nativePath));
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        return {forms::RunError::InvalidPicture,
                "invalid picture: " + nativePath + ": " + reader.errorString().toStdString()};
    }
    image.setDevicePixelRatio(1.0);
    picture = std::move(image);
    return forms::Status::ok();
}

// The response form of a trial: "..\." + form_path with its "\" mapped to "/", resolved against
// the trial folder (never against the process's working directory).
forms::Status loadFormPicture(const std::string& trialFolder, const std::string& formPath,
                              QImage& picture) {
    std::string relative = "..\\." + formPath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string path = trialFolder + relative;
    if (trialFolder.find('\\') != std::string::npos) {
        return loadPictureAsIs(path, picture);
    }
    return forms::loadPicture(path, picture);
}

std::string inkProblem(const std::string& path, const ink::isf::Status& status) {
    return "The snapshot file " + inQuotes(path) +
           " holds ink that cannot be shown: " + status.message + " (at byte " +
           decimalText(static_cast<int>(
               std::min<std::size_t>(status.offset, std::numeric_limits<int>::max()))) +
           ").";
}

}  // namespace

// Marks a handler as running; resizes that come meanwhile are laid out when it ends.
class Form1::BusyGuard {
public:
    explicit BusyGuard(Form1& form) : m_form(form) { m_form.m_busy = true; }
    ~BusyGuard() {
        m_form.m_busy = false;
        if (m_form.m_layoutPending) {
            m_form.m_layoutPending = false;
            m_form.layout_viewer();
        }
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    Form1& m_form;
};

Form1::Form1(QWidget* parent) : QWidget(parent), m_chooseFile(&Form1::chooseWithFileDialog) {
    setWindowTitle(QStringLiteral("Tavrin"));
    resize(forms::twipsToPixels(6390), forms::twipsToPixels(6495));
    // The column of controls starts 1000 twips inside the right edge: never a negative picture.
    setMinimumWidth(forms::twipsToPixels(kColumnWidth));

    f_back = new QPushButton(QStringLiteral("Back"), this);
    f_back->setObjectName(QStringLiteral("f_back"));
    place(f_back, 5280, 1560, 855, 495);

    index_no = new QLineEdit(this);
    index_no->setObjectName(QStringLiteral("index_no"));
    place(index_no, 5400, 3720, 855, 375);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFocusPolicy(Qt::TabFocus);
    place(Picture1, 0, 0, 4815, 5055);

    time = new QLineEdit(this);
    time->setObjectName(QStringLiteral("time"));
    place(time, 5400, 2640, 855, 375);

    f_next = new QPushButton(QStringLiteral("Next"), this);
    f_next->setObjectName(QStringLiteral("f_next"));
    place(f_next, 5280, 840, 855, 495);

    f_open = new QPushButton(QStringLiteral("File Open"), this);
    f_open->setObjectName(QStringLiteral("f_open"));
    place(f_open, 5280, 120, 855, 495);

    index = new QLabel(QStringLiteral("Index"), this);
    index->setObjectName(QStringLiteral("index"));
    place(index, 5400, 3360, 855, 255);

    d_time = new QLabel(QStringLiteral("Time"), this);
    d_time->setObjectName(QStringLiteral("d_time"));
    place(d_time, 5400, 2280, 735, 255);

    setTabOrder(f_open, f_next);
    setTabOrder(f_next, time);
    setTabOrder(time, Picture1);
    setTabOrder(Picture1, index_no);
    setTabOrder(index_no, f_back);
    forms::fitCaptions(*this);
    f_open->setFocus();

    connect(f_open, &QPushButton::clicked, this, &Form1::open_snapshot);
    connect(f_next, &QPushButton::clicked, this, &Form1::next_snapshot);
    connect(f_back, &QPushButton::clicked, this, &Form1::previous_snapshot);
}

Form1::~Form1() = default;

std::optional<QString> Form1::chooseWithFileDialog(QWidget* parent, const QString& startFolder) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!startFolder.isEmpty()) {
        dialog.setDirectory(startFolder);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) {
        return std::nullopt;
    }
    return files.front();
}

void Form1::setFileChooser(FileChooser chooser) {
    m_chooseFile = chooser ? std::move(chooser) : FileChooser(&Form1::chooseWithFileDialog);
}

void Form1::attach_overlay() {
    myInkOverkay = std::make_unique<ink::InkOverlay>();
    myInkOverkay->setHWnd(Picture1);
    myInkOverkay->setAttachMode(0);
    myInkOverkay->setEnabled(false);
}

SnapshotRead Form1::read_snapshot(const std::string& path) const {
    return readSnapshotFile(path);
}

void Form1::fail(const std::string& message) {
    forms::showMessage(QString::fromStdString(message), this);
}

void Form1::showTimeOf(std::int16_t number) {
    if (number >= 0 && static_cast<std::size_t>(number) < draw_times.size()) {
        time->setText(forms::singleToUserText(draw_times[static_cast<std::size_t>(number)]));
    } else {
        time->clear();  // no time line for this number
    }
}

void Form1::open_snapshot() {
    if (m_busy) {
        return;
    }
    BusyGuard guard(*this);

    const std::optional<QString> chosen =
        m_chooseFile(this, QString::fromStdString(folderOf(m_lastChosen.toStdString())));
    std::string path;
    if (chosen && !chosen->isEmpty()) {
        m_lastChosen = *chosen;
        path = chosen->toStdString();
    } else if (!m_fileName.empty()) {
        path = m_fileName;  // a cancel opens the file shown again
    } else {
        return;
    }

    const SnapshotNumber number = snapshotNumberOf(path);
    if (!number.number) {
        fail(number.message);
        return;
    }
    SnapshotRead snapshot = read_snapshot(path);
    if (!snapshot.ok()) {
        fail(snapshot.message);
        return;
    }
    const ink::isf::DecodeResult decoded = ink::isf::decode(snapshot.ink);
    if (!decoded.status.isOk()) {
        fail(inkProblem(path, decoded.status));
        return;
    }
    const std::string folder = folderOf(path);
    DrawTimeList times = readDrawTimeFile(folder + "draw_time.txt");
    if (!times.ok()) {
        fail(times.message);
        return;
    }
    QImage picture;
    if (times.formPathLine && *times.formPathLine != "Null") {
        const forms::Status loaded = loadFormPicture(folder, *times.formPathLine, picture);
        if (!loaded) {
            fail("The response form of the trial in " + inQuotes(folder) +
                 " cannot be shown: " + loaded.message() + ".");
            return;
        }
    }

    // Everything is read and checked: show it.
    attach_overlay();
    ink_buf = std::move(snapshot.ink);
    form_path = times.formPathLine.value_or(std::string());
    snap_no = *number.number;
    draw_times = std::move(times.drawTimes);
    // Snapshot numbers are 16-bit: time lines beyond 32,768 have no number to show them under.
    last_no = static_cast<std::int16_t>(
        std::min<std::size_t>(draw_times.size(), std::numeric_limits<std::int16_t>::max() + 1u) -
        1);
    m_fileName = path;
    showTimeOf(snap_no);
    index_no->setText(QString::number(snap_no));
    myInkOverkay->load(ink_buf);
    if (picture.isNull()) {
        Picture1->removePicture();
    } else {
        Picture1->setPicture(picture);
    }
    Picture1->repaint();
}

void Form1::next_snapshot() {
    if (m_busy) {
        return;
    }
    BusyGuard guard(*this);
    if (snap_no >= last_no) {
        forms::showMessage(QStringLiteral("No More Files"), this);
        return;
    }
    step_to(static_cast<std::int16_t>(snap_no + 1));
}

void Form1::previous_snapshot() {
    if (m_busy) {
        return;
    }
    BusyGuard guard(*this);
    if (snap_no <= 0) {
        forms::showMessage(QStringLiteral("No More Files"), this);
        return;
    }
    step_to(static_cast<std::int16_t>(snap_no - 1));
}

// One step to a neighbouring snapshot: its number and draw time always show; its ink only when
// its file can be read, else the overlay stays empty and a message says why.
void Form1::step_to(std::int16_t number) {
    snap_no = number;
    attach_overlay();
    const std::string path = folderOf(m_fileName) + decimalText(snap_no) + ".tvr";
    SnapshotRead snapshot = read_snapshot(path);
    std::string problem;
    if (snapshot.ok()) {
        ink_buf = std::move(snapshot.ink);
    } else {
        ink_buf.clear();
        problem = snapshot.message;
    }
    index_no->setText(QString::number(snap_no));
    showTimeOf(snap_no);
    if (problem.empty()) {
        const ink::isf::Status loaded = myInkOverkay->load(ink_buf);
        if (!loaded.isOk()) {
            problem = inkProblem(path, loaded);
        }
    }
    Picture1->repaint();
    if (!problem.empty()) {
        fail(problem);
    }
}

void Form1::layout_viewer() {
    if (m_busy) {
        m_layoutPending = true;
        return;
    }
    // The window's outer size, frame included, as the column is measured from its outer edge.
    const QRect outer = frameGeometry();
    const auto width = static_cast<float>(forms::pixelsToTwips(outer.width()));
    const auto height = static_cast<float>(forms::pixelsToTwips(outer.height()));
    const int left = forms::twipsToPixels(std::max(0.0f, width - kColumnWidth));
    Picture1->setGeometry(0, 0, left, forms::twipsToPixels(height));
    for (QWidget* control :
         {static_cast<QWidget*>(f_open), static_cast<QWidget*>(f_next),
          static_cast<QWidget*>(f_back), static_cast<QWidget*>(d_time), static_cast<QWidget*>(time),
          static_cast<QWidget*>(index), static_cast<QWidget*>(index_no)}) {
        control->move(left, control->y());
    }
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_viewer();
}

}  // namespace tavrin::viewer
