// Tavrin Output: one window; the program ends when it is closed.

#include <QApplication>

#include "viewer/form1.h"

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    tavrin::viewer::Form1 form;
    form.showMaximized();
    return app.exec();
}
