// The overlay on a picture box: where the ink shows, over what and under what, and detaching.

#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "ink/inkoverlay.h"
#include "ink/inkpicture.h"
#include "inkwidgets_helpers.h"

namespace tavrin::ink {
namespace {

// A picture box: its background colour, and its picture at its own size from the top-left corner.
class PictureHost : public QWidget {
public:
    PictureHost(const QImage& picture, QColor background) : m_picture(picture), m_background(background) {
        setObjectName(QStringLiteral("Picture1"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        painter.drawImage(QPoint(0, 0), m_picture);
    }

private:
    QImage m_picture;
    QColor m_background;
};

QImage testPicture() {
    // Smaller than the 320 by 240 box the tests use, so ink is compared both over the picture and
    // over the bare background. The pattern is squares of ten pixels.
    QImage picture(150, 100, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, (x / 10 + y / 10) % 2 ? QColor(220, 220, 180) : QColor(180, 200, 230));
    return picture;
}

// An ink drawn on a canvas with the pen and the mouse, and its saved stream.
struct DrawnInk {
    std::unique_ptr<InkPicture> canvas;
    std::vector<std::uint8_t> bytes;
};

// Draws two strokes through input events, the first with the mouse and the second with the tablet
// in another colour, and saves only after both have ended. The canvas is kept alive so that tests
// can compare its rendering with the overlay's.
DrawnInk drawInk(QSize size, const QImage& picture, QColor background) {
    DrawnInk drawn{std::make_unique<InkPicture>(), {}};
    InkPicture& canvas = *drawn.canvas;
    canvas.resize(size);
    canvas.setPicture(picture);
    canvas.setBackColor(background);
    canvas.show();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, {20, 20});
    for (int i = 1; i <= 30; ++i)
        QTest::mouseMove(&canvas, QPoint(20 + i * 8, 20 + (i * i) % 150));
    // The same point as the last move: i = 30 gives x = 260, and 900 % 150 is 0, so y = 20.
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(260, 20 + 900 % 150));
    canvas.setDefaultColor(QColor(200, 30, 30));
    test::sendTablet(&canvas, QEvent::TabletPress, {30, 180}, 0.2);
    for (int i = 1; i < 40; ++i)
        test::sendTablet(&canvas, QEvent::TabletMove, {30.0 + i * 6.5, 180.0 - i * 2.25}, (i % 7) / 7.0);
    // Ends where the last move, i = 39, left the pen: (283.5, 92.25). The pressures on the way
    // cycle from 0 to 6/7, so some points have none while the pen is still down.
    test::sendTablet(&canvas, QEvent::TabletRelease, {30 + 39 * 6.5, 180 - 39 * 2.25}, 0.0);
    drawn.bytes = canvas.save();
    return drawn;
}

class InkOverlayTest : public ::testing::Test {
protected:
    const QSize size{320, 240};
    const QColor background{255, 255, 255};
    const QImage picture = testPicture();
};

TEST_F(InkOverlayTest, ShowsLoadedInkOverTheWidgetsPictureAsTheCanvasShowsIt) {
    DrawnInk drawn = drawInk(size, picture, background);
    ASSERT_EQ(drawn.canvas->ink().strokes().size(), 2u);

    PictureHost host(picture, background);
    host.resize(size);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Taken before the overlay exists, as the reference without ink.
    const QImage bare = test::grabImage(&host);

    InkOverlay overlay;
    overlay.setHWnd(&host);
    overlay.setAttachMode(0);
    overlay.setEnabled(false);
    EXPECT_EQ(overlay.hWnd(), &host);
    EXPECT_FALSE(overlay.isEnabled());
    // The viewer hands over a fixed buffer: the stream, then whatever an earlier, longer one left.
    std::vector<std::uint8_t> buffer = drawn.bytes;
    // The load must stop at the stream's own end and ignore the 5A bytes. The stream has to be
    // shorter than 40001 bytes, or this would cut it.
    buffer.resize(40001, 0x5A);
    ASSERT_TRUE(overlay.load(buffer).isOk());
    EXPECT_EQ(overlay.ink().strokes(), drawn.canvas->ink().strokes());

    const QImage shown = test::grabImage(&host);
    const QImage onCanvas = test::grabImage(drawn.canvas.get());
    // The difference is the number of pixels that turned black once the ink was loaded.
    ASSERT_GT(test::countPixelsUnlike(bare, Qt::black) - test::countPixelsUnlike(shown, Qt::black), 200)
        << "the ink shows";
    EXPECT_LE(test::maxChannelDifference(shown, onCanvas), 2);
}

TEST_F(InkOverlayTest, InkIsUnderTheWidgetsChildrenAndLetsTheMouseThrough) {
    DrawnInk drawn = drawInk(size, picture, background);
    // Two like boxes with like buttons; only the first gets the overlay.
    PictureHost host(picture, background), plain(picture, background);
    QPushButton* buttons[2] = {};
    for (PictureHost* box : {&host, &plain}) {
        box->resize(size);
        // The box is the button's parent and deletes it, so the plain pointers kept in the array
        // own nothing.
        auto* button = new QPushButton(QStringLiteral("Next"), box);
        button->setObjectName(QStringLiteral("f_next"));
        button->setGeometry(100, 40, 120, 120);
        buttons[box == &host ? 0 : 1] = button;
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    }
    InkOverlay overlay;
    overlay.setHWnd(&host);
    overlay.setAttachMode(0);
    overlay.setEnabled(false);
    ASSERT_TRUE(overlay.load(drawn.bytes).isOk());
    // A child added after the overlay is over it too.
    for (PictureHost* box : {&host, &plain}) {
        auto* later = new QPushButton(QStringLiteral("Back"), box);
        later->setGeometry(10, 150, 60, 60);
        // A child added to a widget that is already visible stays hidden until it is shown.
        later->show();
    }

    const QImage shown = test::grabImage(&host);
    const QImage bare = test::grabImage(&plain);
    // The ink really passes here: the pen stroke starts at (30, 180), inside the later button, and
    // runs on through the first. Equal pixels therefore mean that the buttons cover it.
    EXPECT_EQ(test::maxChannelDifference(shown, bare, QRect(100, 40, 120, 120)), 0);
    EXPECT_EQ(test::maxChannelDifference(shown, bare, QRect(10, 150, 60, 60)), 0);
    // This area touches neither button, so here the ink must show.
    EXPECT_GT(test::maxChannelDifference(shown, bare, QRect(0, 0, 100, 150)), 100);

    int clicks = 0;
    QObject::connect(buttons[0], &QPushButton::clicked, [&] { ++clicks; });
    // Sent to the window and not to the button, so that Qt itself chooses the widget at (150,
    // 100). An overlay that took the mouse would leave the count at 0.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    EXPECT_EQ(clicks, 1);
}

TEST_F(InkOverlayTest, FollowsTheWidgetsSize) {
    DrawnInk drawn = drawInk(size, picture, background);
    PictureHost host(picture, background);
    // The overlay is attached and loaded while the box is 100 by 80, but the strokes reach beyond
    // x = 280. Unless the overlay grows with the box, most of the ink would be missing below.
    host.resize(100, 80);
    host.show();
    InkOverlay overlay;
    overlay.setHWnd(&host);
    ASSERT_TRUE(overlay.load(drawn.bytes).isOk());
    host.resize(size);
    EXPECT_LE(test::maxChannelDifference(test::grabImage(&host), test::grabImage(drawn.canvas.get())), 2);
}

TEST_F(InkOverlayTest, DeletingTheOverlayOrLoadingBadBytesShowsNoInk) {
    DrawnInk drawn = drawInk(size, picture, background);
    PictureHost host(picture, background);
    host.resize(size);
    host.show();
    const QImage bare = test::grabImage(&host);
    {
        // Lives only in this block, so its destructor has to take the ink off the box before the
        // next grab.
        InkOverlay overlay;
        overlay.setHWnd(&host);
        ASSERT_TRUE(overlay.load(drawn.bytes).isOk());
        EXPECT_GT(test::maxChannelDifference(test::grabImage(&host), bare), 100);
    }
    EXPECT_EQ(test::maxChannelDifference(test::grabImage(&host), bare), 0) << "detached";

    // Replacing the overlay: only the new one draws.
    auto first = std::make_unique<InkOverlay>();
    first->setHWnd(&host);
    ASSERT_TRUE(first->load(drawn.bytes).isOk());
    first.reset();
    InkOverlay second;
    second.setHWnd(&host);
    // Zeros, as the viewer's buffer holds before any snapshot is read: an empty stream.
    const std::vector<std::uint8_t> zeros(40001, 0);
    EXPECT_TRUE(second.load(zeros).isOk());
    EXPECT_TRUE(second.ink().empty());
    std::vector<std::uint8_t> bad = drawn.bytes;
    // Half of a valid stream must fail as a whole: no ink in the overlay and none on the box.
    bad.resize(bad.size() / 2);
    EXPECT_FALSE(second.load(bad).isOk());
    EXPECT_TRUE(second.ink().empty());
    EXPECT_EQ(test::maxChannelDifference(test::grabImage(&host), bare), 0);
}

// The box is held by pointer so that it can go first. The overlay must then report no widget
// instead of a dangling pointer, and its own destructor runs with the box already gone.
TEST_F(InkOverlayTest, DeletingTheWidgetFirstIsSafe) {
    auto host = std::make_unique<PictureHost>(picture, background);
    InkOverlay overlay;
    overlay.setHWnd(host.get());
    host.reset();
    EXPECT_EQ(overlay.hWnd(), nullptr);
}

}  // namespace
}  // namespace tavrin::ink
