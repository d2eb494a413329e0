#pragma once

// An ink overlay: shows ink over a widget's own painting (its picture) and under its child
// controls, at the same place and size as on a canvas of the same pixel size. Collects no ink when
// disabled.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <span>

#include "ink.h"
#include "isf.h"

class QWidget;

namespace tavrin::ink {

class InkOverlay : public QObject {
    Q_OBJECT
public:
    explicit InkOverlay(QObject* parent = nullptr);
    ~InkOverlay() override;  // detaches: the widget no longer shows this ink

    // hWnd: the widget to draw on.
    void setHWnd(QWidget* widget);
    QWidget* hWnd() const;
    // AttachMode 0: behind (over the widget's picture, under its children).
    void setAttachMode(int mode);
    int attachMode() const;
    // The overlay only shows ink: it never collects any, enabled or not.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    const Ink& ink() const;
    // Load: the strokes of the stream at the start of bytes. On failure the ink stays empty.
    isf::Status load(std::span<const std::uint8_t> bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeLayer();

    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tavrin::ink
