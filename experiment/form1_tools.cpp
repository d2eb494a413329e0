// The trial window's tools and layout: the tool column's controls, the palette, the colour dialog,
// "Draw" and "Erase", and the focus back to the canvas after "Next".

#include <QColorDialog>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>

#include "experiment/form1.h"
#include "experiment/trialtools.h"
#include "forms/twips.h"
#include "ink/inkpicture.h"

namespace tavrin::experiment {

namespace {

// The standard 16-colour palette, by colour number.
constexpr std::array<QRgb, 16> kPaletteColours{
    qRgb(0, 0, 0),       qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(0, 128, 128),
    qRgb(128, 0, 0),     qRgb(128, 0, 128), qRgb(128, 128, 0), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
    qRgb(255, 0, 0),     qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255),
};
constexpr double kSwatchWidthTwips = 330;
constexpr double kSwatchHeightTwips = 380;

// The tool column keeps this many twips at the window's right edge.
constexpr double kColumnTwips = 800;

QRect twipsRect(double left, double top, double width, double height) {
    return {forms::twipsToPixels(left), forms::twipsToPixels(top), forms::twipsToPixels(width),
            forms::twipsToPixels(height)};
}

}  // namespace

void Form1::createToolControls() {
    Toolbar1 = new Toolbar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setGeometry(twipsRect(3840, 240, 615, 720));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setFocusPolicy(Qt::NoFocus);
    Frame1->setGeometry(twipsRect(3840, 1320, 705, 4035));

    Picture2 = new PaletteBox(Frame1);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(twipsRect(0, 960, 660, 15360));

    Shape1 = new ColourIndicator(Frame1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(twipsRect(75, 0, 435, 585));
    Shape1->setFillColor(Qt::black);

    // Over the indicator, so a click on the circle reaches it.
    Image1 = new ClickArea(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(60, 30, 510, 735));
    Image1->raise();

    // The toolbar is stretched to the window's height under the rest of the column.
    Frame1->raise();
    if (Command1)
        Command1->raise();
    if (Command2)
        Command2->raise();

    if (Picture1) {
        setTabOrder(Picture1, Picture2);
        if (Command1)
            setTabOrder(Picture2, Command1);
    }
    if (Command1 && Command2)
        setTabOrder(Command1, Command2);

    // Narrower than the column, the canvas width would come out negative.
    setMinimumWidth(std::max(minimumWidth(),
                             static_cast<int>(std::ceil(kColumnTwips / forms::kTwipsPerPixel))));

    connect(Toolbar1, &Toolbar::buttonClicked, this, &Form1::select_tool);
    connect(Picture2, &PaletteBox::mouseDown, this, &Form1::pick_palette_colour);
    connect(Image1, &ClickArea::clicked, this, &Form1::choose_pen_colour);
    if (Command1) {
        auto* watcher = new MouseUpWatcher(Command1);
        connect(watcher, &MouseUpWatcher::mouseUp, this, &Form1::refocus_canvas);
    }

    paintPalette();
}

void Form1::paintPalette() {
    int column = -1;
    int row = 0;
    for (int i = 0; i < 16; ++i) {
        ++column;
        if (column == 2) {
            column = 0;
            ++row;
        }
        const double x = kSwatchWidthTwips * column;
        const double y = kSwatchHeightTwips * row;
        Picture2->fillBox(x, y, x + kSwatchWidthTwips, y + kSwatchHeightTwips,
                          QColor::fromRgb(kPaletteColours[static_cast<std::size_t>(i)]));
    }
}

void Form1::layout_trial_window() {
    if (!Picture1 || !Toolbar1)
        return;
    const double W = forms::pixelsToTwips(frameGeometry().width());
    const double H = forms::pixelsToTwips(frameGeometry().height());
    // The minimum width keeps W at or above the column; the clamp covers a frame that reports
    // less before the window manager has placed the window.
    const int left = std::max(0, forms::twipsToPixels(W - kColumnTwips));
    const int height = forms::twipsToPixels(H);

    Picture1->resize(left, Picture1->height());
    Picture1->resize(Picture1->width(), height);
    Toolbar1->move(left, Toolbar1->y());
    Toolbar1->resize(Toolbar1->width(), height);
    Frame1->move(Toolbar1->x(), Frame1->y());
    Picture2->resize(Picture2->width(), Frame1->height());
    if (Command1)
        Command1->move(left, Command1->y());
    if (Command2)
        Command2->move(left, Command2->y());
}

void Form1::choose_pen_colour() {
    HandlerScope scope(*this);
    if (!scope)
        return;
    // Qt's own dialog, so it looks the same everywhere and tests can drive it. It always shows the
    // custom colours and the full colour picker, and opens on the current colour.
    QPointer<QColorDialog> dialog = new QColorDialog(this);
    dialog->setObjectName(QStringLiteral("cd"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setCurrentColor(cd);
    if (dialog->exec() == QDialog::Accepted && dialog) {
        cd = QColor::fromRgb(dialog->selectedColor().rgb());
    }
    delete dialog;

    Shape1->setFillColor(cd);
    if (Picture1)
        Picture1->setDefaultColor(cd);
}

void Form1::pick_palette_colour(double xTwips, double yTwips) {
    HandlerScope scope(*this);
    if (!scope)
        return;
    const QColor colour = Picture2->colourAt(xTwips, yTwips);
    if (!colour.isValid())
        return;
    Shape1->setFillColor(colour);
    cd = Shape1->fillColor();
    Picture1->setDefaultColor(cd);
    Picture1->setFocus(Qt::MouseFocusReason);
}

void Form1::select_tool(int index) {
    HandlerScope scope(*this);
    if (!scope)
        return;
    if (index == Toolbar::kDraw) {
        release_tool_buttons();
        Toolbar1->setButtonValue(index, 1);
        Picture1->setEnabled(true);
        Picture1->setEditingMode(ink::EditingMode::Ink);
    } else if (index == Toolbar::kErase) {
        release_tool_buttons();
        Toolbar1->setButtonValue(index, 1);
        Picture1->setEditingMode(ink::EditingMode::Delete);
        Picture1->setEraserMode(ink::EraserMode::PointErase);
    }
}

void Form1::release_tool_buttons() {
    for (int i = 1; i <= 2; ++i)
        Toolbar1->setButtonValue(i, 0);
}

void Form1::refocus_canvas() {
    HandlerScope scope(*this);
    if (!scope)
        return;
    Picture1->setFocus(Qt::MouseFocusReason);
}

}  // namespace tavrin::experiment
