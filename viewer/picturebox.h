#pragma once

#include <QImage>
#include <QWidget>

namespace tavrin::viewer {

// A picture box: its background colour, and over it a picture at one image pixel per
// device-independent pixel from the top-left corner, never scaled. The part of the picture beyond
// the box is cut off.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void removePicture();
    const QImage& picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

}  // namespace tavrin::viewer
