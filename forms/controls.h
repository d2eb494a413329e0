#pragma once

#include <QCheckBox>

namespace tavrin::forms {

// A check box's Value as the platform numbers it: 0 clear, 1 ticked, 2 greyed. (Qt numbers the
// greyed state 1 and the ticked state 2.) Tests of "ticked" compare with 1.
inline int checkBoxValue(const QCheckBox& box) {
    switch (box.checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
    }
}

inline void setCheckBoxValue(QCheckBox& box, int value) {
    box.setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

}  // namespace tavrin::forms

class QWidget;

namespace tavrin::forms {

// Our controls keep the sizes their windows were designed with, in twips; a caption that the
// system's font draws wider than its control gets a smaller font, down to 7 pixels, so that no
// caption is cut off. Call it once the controls have their sizes.
void fitCaptions(QWidget& window);

}  // namespace tavrin::forms
