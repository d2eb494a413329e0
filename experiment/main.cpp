#include <QApplication>

#include "experiment/form1.h"
#include "forms/endprogram.h"
#include "ink/inkpicture.h"

int main(int argc, char** argv) {
    // Every pen and mouse point counts: no merging of motion events (tablet events stay unmerged).
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    QApplication app(argc, argv);
    // The program ends through its end routine only, never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    tavrin::experiment::Form1 form1;
    form1.start_experiment();
    if (tavrin::forms::programEnded()) return 0;
    form1.showMaximized();
    form1.activateWindow();
    form1.Picture1->setFocus(Qt::OtherFocusReason);
    return app.exec();
}
