// Makes the demo pictures: four stimuli (line drawings to recall) and four response forms, as 24-bit
// BMPs in the folder given as the first argument. Drawn without text, so no fonts are needed.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <cstdio>
#include <functional>

namespace {

constexpr int kStimulusWidth = 700;
constexpr int kStimulusHeight = 500;
constexpr int kFormWidth = 900;
constexpr int kFormHeight = 650;

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780);  // 96 DPI
    image.setDotsPerMeterY(3780);
    return image;
}

QPen linePen(qreal width = 4) {
    QPen pen(Qt::black, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawHouse(QPainter& p) {
    p.drawRect(200, 220, 300, 220);
    p.drawPolygon(QPolygonF({QPointF(180, 230), QPointF(350, 80), QPointF(520, 230)}));
    p.drawRect(320, 330, 60, 110);
    p.drawRect(230, 260, 60, 50);
    p.drawRect(410, 260, 60, 50);
    p.drawLine(260, 260, 260, 310);
    p.drawLine(230, 285, 290, 285);
    p.drawLine(440, 260, 440, 310);
    p.drawLine(410, 285, 470, 285);
    p.drawRect(430, 120, 36, 70);
}

void drawClockFace(QPainter& p) {
    const QPointF centre(350, 250);
    p.drawEllipse(centre, 190, 190);
    for (int hour = 0; hour < 12; ++hour) {
        p.save();
        p.translate(centre);
        p.rotate(hour * 30.0);
        p.drawLine(QPointF(0, -190), QPointF(0, hour % 3 == 0 ? -150 : -168));
        p.restore();
    }
    p.drawLine(centre, QPointF(350, 130));  // minute hand at 12
    p.drawLine(centre, QPointF(430, 250));  // hour hand at 3
    p.drawEllipse(centre, 8, 8);
}

void drawOverlappingShapes(QPainter& p) {
    p.drawEllipse(QPointF(290, 250), 140, 140);
    p.drawRect(330, 140, 240, 220);
    p.drawPolygon(QPolygonF({QPointF(200, 460), QPointF(300, 330), QPointF(400, 460)}));
}

void drawFigure(QPainter& p) {
    p.drawEllipse(QPointF(350, 110), 45, 45);
    p.drawLine(350, 155, 350, 320);
    p.drawLine(350, 200, 260, 260);
    p.drawLine(350, 200, 450, 150);
    p.drawLine(350, 320, 280, 450);
    p.drawLine(350, 320, 420, 450);
    p.drawLine(450, 150, 470, 60);  // a flag in the raised hand
    p.drawRect(470, 60, 80, 50);
    p.drawLine(150, 450, 550, 450);
}

// A response sheet: a thin border, a label area at the top (lines where a name and date go) and
// a large drawing frame.
void drawForm(QPainter& p, int variant) {
    p.setPen(linePen(1));
    p.drawRect(4, 4, kFormWidth - 9, kFormHeight - 9);
    p.setPen(linePen(2));
    p.drawRect(30, 30, kFormWidth - 61, 60);
    p.setPen(linePen(1));
    p.drawLine(50, 75, 400, 75);
    p.drawLine(500, 75, 850, 75);
    p.setPen(linePen(2));
    p.drawRect(30, 110, kFormWidth - 61, kFormHeight - 141);
    // A small mark in the corner tells the four sheets apart: 1 to 4 short bars.
    p.setPen(linePen(3));
    for (int i = 0; i <= variant; ++i) {
        p.drawLine(kFormWidth - 60 + i * 10, kFormHeight - 20, kFormWidth - 60 + i * 10, kFormHeight - 10);
    }
}

bool save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name;
    if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "makedemo: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makedemo <images folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::function<void(QPainter&)> stimuli[] = {drawHouse, drawClockFace,
                                                       drawOverlappingShapes, drawFigure};
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        QImage image = blank(kStimulusWidth, kStimulusHeight);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(linePen());
            p.setBrush(Qt::NoBrush);
            stimuli[i](p);
        }
        ok = save(image, folder, QStringLiteral("stim%1.bmp").arg(i)) && ok;
    }
    for (int i = 0; i < 4; ++i) {
        QImage image = blank(kFormWidth, kFormHeight);
        {
            QPainter p(&image);
            p.setBrush(Qt::NoBrush);
            drawForm(p, i);
        }
        ok = save(image, folder, QStringLiteral("form%1.bmp").arg(i)) && ok;
    }
    return ok ? 0 : 1;
}
