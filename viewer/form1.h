#pragma once

// The viewer window: opens one snapshot file of a trial, shows its ink over the trial's response
// form with its number and draw time, and steps to the neighbouring snapshots.
//
// Every failure is one message box naming the file and the problem; the program never ends on
// one. "File Open" reads and checks everything (snapshot, draw_time.txt, the file name's number,
// the ink, the picture) before it changes anything, so a failed open keeps showing what was shown.
// A step whose snapshot cannot be read shows the new number and its draw time without ink.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ink/inkoverlay.h"
#include "viewer/snapshotreader.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin::viewer {

class PictureBox;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // The file-open dialog: given the window and the folder to start in (empty: the default), the
    // chosen path, or nothing when the dialog was cancelled.
    using FileChooser = std::function<std::optional<QString>(QWidget*, const QString&)>;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Qt's own file dialog (never a native one) with every other setting at its default.
    static std::optional<QString> chooseWithFileDialog(QWidget* parent, const QString& startFolder);
    // Tests replace the dialog; an empty function restores it.
    void setFileChooser(FileChooser chooser);

    // The overlay that shows the current snapshot's ink on Picture1; replaced for every snapshot.
    std::unique_ptr<ink::InkOverlay> myInkOverkay;

    void attach_overlay();
    // The ink bytes of one snapshot file, or why it cannot be read. Changes nothing: the caller
    // keeps them in ink_buf once it shows them.
    SnapshotRead read_snapshot(const std::string& path) const;
    void open_snapshot();
    void next_snapshot();
    void previous_snapshot();
    void layout_viewer();

    std::int16_t snapNo() const { return snap_no; }
    std::int16_t lastNo() const { return last_no; }
    const std::string& formPath() const { return form_path; }
    const std::vector<std::uint8_t>& inkBuf() const { return ink_buf; }
    const std::vector<float>& drawTimes() const { return draw_times; }
    // The file the window shows and steps from (the dialog's chosen file after a completed open).
    const std::string& fileName() const { return m_fileName; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class BusyGuard;

    void step_to(std::int16_t number);
    void showTimeOf(std::int16_t number);
    void fail(const std::string& message);

    QPushButton* f_back = nullptr;
    QLineEdit* index_no = nullptr;
    PictureBox* Picture1 = nullptr;
    QLineEdit* time = nullptr;
    QPushButton* f_next = nullptr;
    QPushButton* f_open = nullptr;
    QLabel* index = nullptr;
    QLabel* d_time = nullptr;

    std::int16_t snap_no = 0;
    std::string form_path;
    // Exactly the ink bytes of the snapshot read last (empty when none, or when it could not be
    // read); handed whole to Load, so the stream always starts at index 0 and no earlier
    // snapshot's tail lies behind it.
    std::vector<std::uint8_t> ink_buf;
    // Entry i: the draw time of snapshot i in seconds; as long as the time log read last.
    std::vector<float> draw_times;
    std::int16_t last_no = 0;

    FileChooser m_chooseFile;
    std::string m_fileName;        // the file shown; steps take their folder from it
    QString m_lastChosen;          // the dialog's last choice, even when its open failed
    bool m_busy = false;           // a handler is running (maybe inside a modal loop)
    bool m_layoutPending = false;  // a resize came while busy
};

}  // namespace tavrin::viewer
