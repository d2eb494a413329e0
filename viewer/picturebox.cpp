#include "viewer/picturebox.h"

#include <QPaintEvent>
#include <QPainter>

namespace tavrin::viewer {

namespace {

// System colour 14, the text colour of highlighted items: white in the default scheme.
const QColor kBackground(255, 255, 255);

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);
}

void PictureBox::setPicture(const QImage& picture) {
    m_picture = picture;
    m_picture.setDevicePixelRatio(1.0);
    update();
}

void PictureBox::removePicture() {
    m_picture = QImage();
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setClipRect(event->rect());
    painter.drawImage(QPoint(0, 0), m_picture);
}

}  // namespace tavrin::viewer
