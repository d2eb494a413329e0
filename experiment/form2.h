#pragma once

// The stimulus window Form2: the stimulus picture, maximized over the hidden trial window while a
// view lasts. A top-level window with no parent or owner; it ignores close requests and shows
// itself maximized again when minimized.

#include <QTimer>
#include <QWidget>

#include "experiment/state.h"
#include "forms/clock.h"

class QImage;
class QLabel;

namespace tavrin::experiment {

class Form1;

class Form2 : public QWidget, public StimulusWindowState {
    Q_OBJECT
public:
    explicit Form2(Form1* form1);
    ~Form2() override;

    void tick_view_clock();                    // Timer2
    void end_untimed_view(int KeyCode, int Shift, bool autoRepeat = false);  // key up
    void end_view();

    QLabel* Picture1 = nullptr;                // shows the stimulus at its own size, unscaled
    QTimer* Timer2 = nullptr;                  // 100 ms, off at creation

    // The stimulus picture in Picture1, one image pixel per device-independent pixel, from the
    // top-left corner.
    void setStimulus(const QImage& picture);
    // Shows the window maximized for a view that began at the monotonic time start: a timed view
    // starts Timer2 (after that reading), an untimed one takes the keyboard until it ends.
    void beginView(forms::Clock::Duration start, bool timed);
    bool viewActive() const { return m_viewActive; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    Form1* m_form1;
    forms::Clock::Duration m_viewStart{};
    bool m_viewActive = false;
    bool m_timed = false;
};

}  // namespace tavrin::experiment
