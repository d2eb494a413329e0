#include "forms/controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QWidget>

namespace tavrin::forms {

namespace {

constexpr int kSmallestPixelSize = 7;

// The width a caption needs in its control with the control's font: the text, plus the check
// mark of a check box or the margins of a button (a button's size hint has a minimum width of its
// own, so it cannot serve).
int neededWidth(const QWidget& control, const QString& text) {
    const int advance = control.fontMetrics().horizontalAdvance(text);
    const QStyle* style = control.style();
    if (qobject_cast<const QCheckBox*>(&control) != nullptr) {
        return advance + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &control) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &control) + 2;
    }
    if (qobject_cast<const QAbstractButton*>(&control) != nullptr) {
        return advance + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &control) / 2 + 4;
    }
    const auto* label = qobject_cast<const QLabel*>(&control);
    return advance + 2 * (label ? label->margin() + label->frameWidth() : 0);
}

void fitOne(QWidget& control, const QString& text) {
    if (control.width() <= 0 || neededWidth(control, text) <= control.width()) {
        return;
    }
    QFont font = control.font();
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    while (pixels > kSmallestPixelSize && neededWidth(control, text) > control.width()) {
        --pixels;
        font.setPixelSize(pixels);
        control.setFont(font);
    }
}

}  // namespace

void fitCaptions(QWidget& window) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->pixmap().isNull() && !label->text().isEmpty()) {
            fitOne(*label, label->text());
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty()) {
            fitOne(*button, button->text());
        }
    }
}

}  // namespace tavrin::forms
