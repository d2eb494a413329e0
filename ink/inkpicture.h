#pragma once

// The ink canvas: a widget that shows a background picture (at its own size from the top-left
// corner, never scaled) under the ink, and collects ink from the pen and the mouse.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ink.h"
#include "isf.h"

namespace tavrin::ink {

enum class EditingMode { Ink = 0, Delete = 1 };
enum class EraserMode { StrokeErase = 0, PointErase = 1 };

// The clipboard format name under which ink travels.
inline constexpr const char* kIsfClipboardFormat = "Ink Serialized Format";
// The MIME type used for it with QClipboard.
QString isfClipboardMimeType();

// The cursor-button-up event interest.
inline constexpr int kEventInterestCursorButtonUp = 5;

// The platform's 16-bit key code of a Qt key event, or 0 for a key that has none.
std::int16_t platformKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
// The platform's shift state: 1 Shift, 2 Ctrl, 4 Alt.
int platformShiftState(Qt::KeyboardModifiers modifiers);

class InkPicture : public QWidget {
    Q_OBJECT
public:
    explicit InkPicture(QWidget* parent = nullptr);
    ~InkPicture() override;

    // Background picture under the ink (Picture property): shown at its own size from the
    // top-left corner. A null image removes it.
    void setPicture(const QImage& picture);
    const QImage& picture() const;
    bool hasPicture() const;

    void setBackColor(const QColor& color);
    QColor backColor() const;
    void refresh();

    // DefaultDrawingAttributes.Color: the colour of strokes drawn from now on.
    void setDefaultColor(const QColor& color);
    QColor defaultColor() const;

    void setEditingMode(EditingMode mode);
    EditingMode editingMode() const;
    void setEraserMode(EraserMode mode);
    EraserMode eraserMode() const;

    // SetEventInterest: only the cursor-button-up interest (5) is known.
    void setEventInterest(int interest, bool on);
    bool eventInterest(int interest) const;

    // The ink. Changing it through these keeps the view up to date.
    const Ink& ink() const;
    std::vector<std::uint32_t> strokes() const;
    void deleteStrokes(const std::vector<std::uint32_t>& ids);
    void addStrokes(const std::vector<Stroke>& strokes);

    // Save with persistence format 0 (ISF) and no compression.
    std::vector<std::uint8_t> save() const;
    // Load replaces the ink with the strokes of the stream at the start of bytes.
    isf::Status load(std::span<const std::uint8_t> bytes);

    // ClipboardPaste(x, y, no data object): when the system clipboard holds ink, its strokes are
    // added at ink point (x, y) and their ids returned; otherwise nothing is added.
    std::vector<std::uint32_t> clipboardPaste(std::int32_t x = 0, std::int32_t y = 0);

    // A stroke in progress is ended and kept (as when the canvas is hidden or loses the pointer).
    // No cursor-button-up event follows: no button was released.
    void finishStroke();
    bool isStrokeInProgress() const;

signals:
    // The key event, raised while the canvas has the keyboard focus. keyCode is the platform's
    // 16-bit key code (32 for the space bar, 65..90 for the letters, 48..57 for the digits; see
    // platformKeyCode), passed by reference; shift is the shift state (1 Shift, 2 Ctrl, 4 Alt).
    void keyDown(std::int16_t& keyCode, int shift, bool autoRepeat);
    void keyUp(std::int16_t& keyCode, int shift, bool autoRepeat);
    // A pen or mouse button released over the canvas, after the stroke (or erase) is in the ink;
    // raised only while event interest 5 is on. A release that ends a stroke begun on the canvas
    // raises it wherever the pointer is then, so that the stroke's pen lift is never lost. button
    // is 1 for the pen's tip (or eraser end) and the left mouse button, 2 right, 4 middle.
    void cursorButtonUp(int button);
    // The ink changed (stroke added, erased, loaded, pasted, deleted).
    void inkChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void renderAll();
    void renderRegion(const QRect& area);
    void ensureBacking();
    void beginGesture(QPointF position, std::optional<std::int32_t> pressure);
    void continueGesture(QPointF position, std::optional<std::int32_t> pressure, bool skipRepeat);
    void releaseGesture(Qt::MouseButton button, QPointF position,
                        std::optional<std::int32_t> pressure);
    bool endGesture();
    void appendPacket(QPointF inkPos, std::optional<std::int32_t> pressure);
    void eraseAlong(QPointF from, QPointF to);

    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tavrin::ink
