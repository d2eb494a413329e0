// The paint cost of one new input report on the ink canvas, with 1 k and 60 k points of ink
// already on it. Goal: the cost does not grow with the ink (the canvas paints the new segment onto
// its backing image and repaints only the rectangle that segment touches).

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <benchmark/benchmark.h>
#include <cmath>

#include "ink/inkpicture.h"

namespace {

using tavrin::ink::InkPicture;
using tavrin::ink::Stroke;

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// Strokes of 100 packets each, wavy lines spread over the whole canvas, totalling points.
std::vector<Stroke> existingInk(int points) {
    std::vector<Stroke> strokes;
    const int perStroke = 100;
    for (int k = 0; k * perStroke < points; ++k) {
        Stroke s;
        const double y0 = 500.0 + (k * 397) % 26000;
        const double x0 = 500.0 + (k * 1231) % 20000;
        for (int i = 0; i < perStroke; ++i) {
            s.x.push_back(static_cast<std::int32_t>(x0 + i * 120));
            s.y.push_back(static_cast<std::int32_t>(y0 + 400 * std::sin(i * 0.2)));
        }
        strokes.push_back(std::move(s));
    }
    return strokes;
}

// The position of report i of the new stroke: a circle in the middle of the canvas.
QPointF reportPosition(std::int64_t i) {
    const double a = static_cast<double>(i % 720) * 3.14159265358979 / 180.0;
    return QPointF(640 + 200 * std::cos(a), 512 + 200 * std::sin(a));
}

void sendMouse(InkPicture& canvas, QEvent::Type type, QPointF pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, canvas.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
}

const QPointingDevice* pen() {
    static const QPointingDevice device(QStringLiteral("bench pen"), 7001, QInputDevice::DeviceType::Stylus,
                                        QPointingDevice::PointerType::Pen,
                                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                                        1, 2);
    return &device;
}

void sendTablet(InkPicture& canvas, QEvent::Type type, QPointF pos, double pressure) {
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, pen(), pos, canvas.mapToGlobal(pos), pressure, 0.0f, 0.0f, 0.0f, 0.0, 0.0f,
                       Qt::NoModifier, button, buttons);
    QApplication::sendEvent(&canvas, &event);
}

// One iteration: one motion report handled and its repaint done.
void BM_PaintOneReport(benchmark::State& state, bool tablet) {
    const int points = static_cast<int>(state.range(0));
    InkPicture canvas;
    canvas.resize(kWidth, kHeight);
    canvas.addStrokes(existingInk(points));
    canvas.show();
    QCoreApplication::processEvents();

    std::int64_t i = 0;
    if (tablet)
        sendTablet(canvas, QEvent::TabletPress, reportPosition(i), 0.5);
    else
        sendMouse(canvas, QEvent::MouseButtonPress, reportPosition(i));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        ++i;
        if (tablet)
            sendTablet(canvas, QEvent::TabletMove, reportPosition(i), 0.3 + 0.001 * static_cast<double>(i % 500));
        else
            sendMouse(canvas, QEvent::MouseMove, reportPosition(i));
        QCoreApplication::processEvents();
        // A long live stroke is not what is measured: start a new one now and then, untimed.
        if (i % 2000 == 0) {
            state.PauseTiming();
            if (tablet) {
                sendTablet(canvas, QEvent::TabletRelease, reportPosition(i), 0.0);
                canvas.deleteStrokes({canvas.ink().highestId()});
                sendTablet(canvas, QEvent::TabletPress, reportPosition(i), 0.5);
            } else {
                sendMouse(canvas, QEvent::MouseButtonRelease, reportPosition(i));
                canvas.deleteStrokes({canvas.ink().highestId()});
                sendMouse(canvas, QEvent::MouseButtonPress, reportPosition(i));
            }
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    canvas.finishStroke();
    state.counters["inkPoints"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_PaintOneReport, mouse, false)->Arg(1000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaintOneReport, tablet, true)->Arg(1000)->Arg(60000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
