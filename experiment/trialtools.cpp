/*
 * Turns mouse input on a few small widgets into signals and leaves the reaction to whoever
 * connects to them: a tool click sends an index, and a palette press sends twips that colourAt
 * accepts. What the tool buttons and the indicator show changes only through their setters.
 * Palette painting goes into a kept image first, and both repaints and colour lookups are served
 * from it, so the colour seen is the colour read. The release watcher works from outside, as an
 * event filter on the object given to it.
 */
#include "experiment/trialtools.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "forms/twips.h"

namespace tavrin::experiment {

namespace {

// Each tool button is 609 x 582 hundredths of a millimetre.
constexpr double kButtonWidthTwips = 609.0 * 1440.0 / 2540.0;
// An inch has 1440 twips or 2540 hundredths of a millimetre, so 582 becomes about 330 twips.
constexpr double kButtonHeightTwips = 582.0 * 1440.0 / 2540.0;
constexpr int kIconPixels = 16;

// Its checked state follows setButtonValue only: a click does not toggle it.
class ToolButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Qt calls this on a click of a checkable button to change its state. Doing nothing here keeps
    // the state, while setChecked still works.
    void nextCheckState() override {}
};

QPixmap penPicture() {
    QPixmap pixmap(kIconPixels, kIconPixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre before the rotation, so that the picture turns about its
    // middle and the coordinates below are offsets from there.
    p.translate(kIconPixels / 2.0, kIconPixels / 2.0);
    p.rotate(45);
    // Shaft along the y axis, tip pointing down-left after the rotation.
    const QRectF shaft(-2.5, -7.0, 5.0, 9.5);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(QColor(230, 180, 40));
    p.drawRect(shaft);
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRectF(-2.5, -7.5, 5.0, 2.0));
    QPainterPath tip;
    tip.moveTo(-2.5, 2.5);
    tip.lineTo(2.5, 2.5);
    // The tip starts at y = 2.5, where the shaft ends (-7.0 + 9.5), and runs to its point at 7.0.
    tip.lineTo(0.0, 7.0);
    tip.closeSubpath();
    p.setBrush(QColor(240, 210, 160));
    p.drawPath(tip);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(0.0, 6.0), 0.8, 0.8);
    return pixmap;
}

QPixmap eraserPicture() {
    QPixmap pixmap(kIconPixels, kIconPixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kIconPixels / 2.0, kIconPixels / 2.0);
    p.rotate(-35);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(QColor(235, 120, 140));
    p.drawRect(QRectF(-6.5, -3.5, 7.0, 7.0));
    p.setBrush(QColor(250, 250, 250));
    // The light part begins at x = 0.5, exactly where the coloured part ends (-6.5 + 7.0).
    p.drawRect(QRectF(0.5, -3.5, 6.0, 7.0));
    return pixmap;
}

}  // namespace

Toolbar::Toolbar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    const QSize buttonSize(forms::twipsToPixels(kButtonWidthTwips),
                           forms::twipsToPixels(kButtonHeightTwips));
    struct Design {
        const char* text;
        QPixmap (*picture)();
    };
    // The order here fixes the public indices: the first entry becomes 1 (kDraw), the second 2
    // (kErase).
    const std::array<Design, 2> designs{{{"Draw", penPicture}, {"Erase", eraserPicture}}};
    for (std::size_t i = 0; i < designs.size(); ++i) {
        // The toolbar owns the button as its Qt parent; m_buttons merely refers to it.
        auto* b = new ToolButton(this);
        const QString text = QString::fromLatin1(designs[i].text);
        b->setObjectName(QStringLiteral("Toolbar1.") + text);
        b->setText(text);
        b->setToolTip(text);
        b->setAccessibleName(text);
        b->setIcon(QIcon(designs[i].picture()));
        b->setIconSize(QSize(kIconPixels, kIconPixels));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(QRect(QPoint(0, static_cast<int>(i) * buttonSize.height()), buttonSize));
        const int index = static_cast<int>(i) + 1;
        connect(b, &QToolButton::clicked, this, [this, index] { emit buttonClicked(index); });
        m_buttons[i] = b;
    }
}

QToolButton* Toolbar::button(int index) const {
    if (index < 1 || index > 2)
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index - 1)];
}

// Any value but 1 unpresses the button. setChecked does not emit clicked, so a handler of
// buttonClicked can call this without starting itself again.
void Toolbar::setButtonValue(int index, int value) {
    if (QToolButton* b = button(index))
        b->setChecked(value == 1);
}

int Toolbar::buttonValue(int index) const {
    const QToolButton* b = button(index);
    return b && b->isChecked() ? 1 : 0;
}

PaletteBox::PaletteBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
    // Qt no longer clears the background before a repaint, so paintEvent has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaletteBox::growImage(QSize size) {
    // Takes the larger of each dimension: an image of 100 x 50 and a box of 80 x 70 give 100 x 70.
    // Shrinking the box therefore loses no painted pixels.
    const QSize grown = size.expandedTo(m_image.size());
    if (grown == m_image.size())
        return;
    QImage image(grown, QImage::Format_RGB32);
    image.fill(kButtonFaceRgb);
    if (!m_image.isNull()) {
        QPainter p(&image);
        p.drawImage(0, 0, m_image);
    }
    m_image = std::move(image);
}

void PaletteBox::fillBox(double x1, double y1, double x2, double y2, const QColor& colour) {
    // A box not yet shown may not have had its resize event, so the image is brought to size
    // before painting.
    growImage(size());
    const int ax = forms::twipsToPixels(x1);
    const int ay = forms::twipsToPixels(y1);
    const int bx = forms::twipsToPixels(x2);
    const int by = forms::twipsToPixels(y2);
    // The corners may come in any order. A QRect made from two points includes both, so pixels 3
    // to 8 are 6 wide.
    const QRect box(QPoint(std::min(ax, bx), std::min(ay, by)),
                    QPoint(std::max(ax, bx), std::max(ay, by)));
    {
        QPainter p(&m_image);
        p.fillRect(box, colour);
    }
    update(box);
}

QColor PaletteBox::colourAt(double xTwips, double yTwips) const {
    const QPoint pixel(forms::twipsToPixels(xTwips), forms::twipsToPixels(yTwips));
    if (!rect().contains(pixel))
        return {};
    // The image catches up with the box's size only when the box is shown or painted on.
    return QColor::fromRgb(m_image.valid(pixel) ? m_image.pixel(pixel) : kButtonFaceRgb);
}

void PaletteBox::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The image can still be smaller than the exposed area, and what it does not cover must show
    // the background.
    p.fillRect(event->rect(), QColor::fromRgb(kButtonFaceRgb));
    p.drawImage(event->rect().topLeft(), m_image, event->rect());
}

void PaletteBox::resizeEvent(QResizeEvent* event) {
    growImage(size());
    QWidget::resizeEvent(event);
}

void PaletteBox::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // Rounding down names the pixel that holds the pointer: 12.7 belongs to pixel 12.
    emit mouseDown(forms::pixelsToTwips(std::floor(pos.x())),
                   forms::pixelsToTwips(std::floor(pos.y())));
    event->accept();
}

ColourIndicator::ColourIndicator(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColourIndicator::setFillColor(const QColor& colour) {
    if (colour == m_fill)
        return;
    m_fill = colour;
    update();
}

void ColourIndicator::paintEvent(QPaintEvent*) {
    const int diameter = std::min(width(), height());
    if (diameter < 1)
        return;
    // The spare space is split evenly: a control of 30 x 20 gets a circle of 20 that starts at x =
    // 5.
    const QRect circle((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(m_fill);
    // The pen is centred on the path, so half a pixel of inset on each side keeps the outline
    // inside the circle's square.
    p.drawEllipse(QRectF(circle).adjusted(0.5, 0.5, -0.5, -0.5));
}

ClickArea::ClickArea(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void ClickArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends the release to the pressed widget even when the pointer has left it, hence the
    // position test. The press is cleared either way, and before the signal, so it cannot count
    // twice.
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

// The watched object is also the parent, so the watcher is destroyed with it.
MouseUpWatcher::MouseUpWatcher(QObject* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

bool MouseUpWatcher::eventFilter(QObject* watched, QEvent* event) {
    // While a release is being handled, a further one sent to the same object passes through
    // normally instead of being delivered and reported from within.
    if (event->type() != QEvent::MouseButtonRelease || m_delivering) {
        return QObject::eventFilter(watched, event);
    }
    // The release reaches the watched button first, so its click is complete before anyone
    // reacts: a button that loses the focus while pressed drops the press and never clicks.
    m_delivering = true;
    // Calling event directly does not go through the event filters again.
    watched->event(event);
    m_delivering = false;
    emit mouseUp();
    // The object has already had the event; returning true stops Qt from delivering it a second
    // time.
    return true;
}

}  // namespace tavrin::experiment
