#include "experiment/form2.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <chrono>

#include "experiment/form1.h"
#include "experiment/trialfiles.h"
#include "forms/filechannels.h"
#include "forms/twips.h"
#include "ink/inkpicture.h"
#include "ink/x11keyrepeat.h"

namespace tavrin::experiment {

using forms::twipsToPixels;

namespace {

constexpr std::chrono::milliseconds kPeriod{100};

// System colour 9, the caption-text colour: black in the default scheme.
const QColor kCaptionTextColour(0, 0, 0);

}  // namespace

Form2::Form2(Form1* form1) : QWidget(nullptr), m_form1(form1) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Tavrin"));
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kCaptionTextColour);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    // The rectangle used only when the window is restored.
    setGeometry(twipsToPixels(15690), twipsToPixels(345), twipsToPixels(15240), twipsToPixels(11010));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, 0, twipsToPixels(15255), twipsToPixels(14220));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setScaledContents(false);
    Picture1->setPalette(pal);
    Picture1->setAutoFillBackground(true);
    Picture1->setCursor(Qt::CrossCursor);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(static_cast<int>(kPeriod.count()));
    Timer2->setTimerType(Qt::PreciseTimer);
    connect(Timer2, &QTimer::timeout, this, &Form2::tick_view_clock);
}

Form2::~Form2() = default;

void Form2::setStimulus(const QImage& picture) {
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(1.0);
    Picture1->setPixmap(pixmap);
}

void Form2::beginView(forms::Clock::Duration start, bool timed) {
    m_viewStart = start;
    m_timed = timed;
    m_viewActive = true;
    // Maximized over the screen; the geometry is set too, so the stimulus covers the screen also
    // where no window manager maximizes windows.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        setGeometry(s->availableGeometry());
    }
    showMaximized();
    raise();
    activateWindow();
    if (timed) {
        Timer2->start(static_cast<int>(kPeriod.count()));
    } else {
        // The release of the key that asked for the view must reach this window, even when a
        // window manager gives it the focus late.
        grabKeyboard();
    }
}

void Form2::tick_view_clock() {
    Form1::HandlerScope scope(*m_form1);
    if (!scope) return;
    if (!m_viewActive || !m_timed) {
        Timer2->stop();
        return;
    }
    const forms::Clock::Duration now = m_form1->handlerTime();
    const std::int64_t elapsed = forms::ticksBetween(m_viewStart, now);
    // The view ends at its s_time-th period after it began, however late this tick comes.
    if (elapsed >= s_time) {
        Timer2->stop();
        end_view();
        idle = 1;
        return;
    }
    idle = elapsed;
    // A tick that came before the deadline: wake at the deadline rather than a whole period later.
    const forms::Clock::Duration remaining =
        m_viewStart + std::chrono::duration_cast<forms::Clock::Duration>(kPeriod * s_time) - now;
    if (remaining < kPeriod) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
        Timer2->start(static_cast<int>(std::max<std::int64_t>(ms, 1)));
    } else if (Timer2->interval() != kPeriod.count()) {
        Timer2->start(static_cast<int>(kPeriod.count()));
    }
}

void Form2::end_untimed_view(int KeyCode, int Shift, bool autoRepeat) {
    (void)KeyCode;
    (void)Shift;
    Form1::HandlerScope scope(*m_form1);
    if (!scope) return;
    if (m_form1->c_time != 0) return;
    // Only the real release ends the view; X11 repeats releases while a key is held.
    if (autoRepeat || !m_viewActive) return;
    end_view();
}

void Form2::end_view() {
    Form1& f = *m_form1;
    if (forms::Status st = write_view_line(forms::channels(), f.mytime, f.idle); !st)
        f.reportFailure(QStringLiteral("A view time could not be written."), st,
                        f.FileName + "view_time.txt");

    releaseKeyboard();
    m_viewActive = false;
    hide();

    f.show();
    f.raise();
    f.activateWindow();
    f.Picture1->setFocus(Qt::OtherFocusReason);

    // Without forms there is no picture to place: the clipboard stays as it is and nothing is
    // pasted, so ink another program left there never enters the snapshot.
    if (f.Picture1->hasPicture()) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setImage(f.Picture1->picture());
            f.Picture1->clipboardPaste(0, 0);
        }
    }

    if (forms::Status st = write_snapshot(f.FileName1, f.Picture1->save()); !st)
        f.reportFailure(QStringLiteral("A snapshot could not be written."), st, f.FileName1);
}

void Form2::closeEvent(QCloseEvent* event) {
    // Closing the stimulus window would end a view without its log line and snapshot.
    event->ignore();
}

void Form2::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        QMetaObject::invokeMethod(
            this, [this] {
                if (m_viewActive) showMaximized();
            },
            Qt::QueuedConnection);
    }
}

void Form2::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    end_untimed_view(event->key(), static_cast<int>(event->modifiers()), ink::isKeyRepeat(*event));
}

}  // namespace tavrin::experiment
