#pragma once

// The small controls of the trial window's tool column: the toolbar with "Draw" and "Erase", the
// palette picture box, the round colour indicator and the invisible click area over it. Positions
// and sizes in twips are mapped to pixels with forms::twipsToPixels by the window that places them.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <array>

class QToolButton;

namespace tavrin::experiment {

// The platform's button-face colour: the palette's background below its swatches.
inline constexpr QRgb kButtonFaceRgb = qRgb(240, 240, 240);

// Two checkable tool buttons stacked at the top: index 1 "Draw" above index 2 "Erase". A click only
// reports the index; the pressed state changes only through setButtonValue, so the window's
// handler alone decides which button shows pressed. Neither the toolbar nor its buttons take the
// keyboard focus.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDraw = 1;
    static constexpr int kErase = 2;

    explicit Toolbar(QWidget* parent = nullptr);

    // value 1 pressed, 0 unpressed; indices other than 1 and 2 are ignored.
    void setButtonValue(int index, int value);
    // 1 pressed, 0 unpressed (also for an unknown index).
    int buttonValue(int index) const;
    // The button of index 1 or 2, null for any other index.
    QToolButton* button(int index) const;

signals:
    void buttonClicked(int index);

private:
    std::array<QToolButton*, 2> m_buttons{};
};

// The palette picture box. What is drawn on it stays drawn in a persistent image, which grows with
// the box (new area in the background colour) and never shrinks. Coordinates are twips of the box,
// mapped to pixels by forms::twipsToPixels for painting and reading alike.
class PaletteBox : public QWidget {
    Q_OBJECT
public:
    explicit PaletteBox(QWidget* parent = nullptr);

    // The rectangle from corner (x1, y1) to corner (x2, y2), outlined and filled in colour: both
    // corner pixels are inside it, so it overdraws the edges it shares with earlier rectangles.
    void fillBox(double x1, double y1, double x2, double y2, const QColor& colour);

    // The painted colour at (x, y) twips; an invalid colour outside the box.
    QColor colourAt(double xTwips, double yTwips) const;

    const QImage& image() const { return m_image; }

signals:
    // A press of any mouse button, at the top-left corner of the pixel under the pointer in twips,
    // so colourAt of these coordinates reads exactly that pixel.
    void mouseDown(double xTwips, double yTwips);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void growImage(QSize size);

    QImage m_image;
};

// The round colour indicator: a circle as wide as the narrower side of the control, centred, with
// a one-pixel black outline and a solid fill. It takes no mouse events and no focus.
class ColourIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ColourIndicator(QWidget* parent = nullptr);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill = Qt::black;
};

// An invisible click area: draws nothing, takes no focus, and reports a left-button press and
// release that both fall inside it.
class ClickArea : public QWidget {
    Q_OBJECT
public:
    explicit ClickArea(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

// Reports the release of any mouse button on the watched object, once the object has handled it
// (for a button: after its click).
class MouseUpWatcher : public QObject {
    Q_OBJECT
public:
    explicit MouseUpWatcher(QObject* watched);

signals:
    void mouseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_delivering = false;
};

}  // namespace tavrin::experiment
