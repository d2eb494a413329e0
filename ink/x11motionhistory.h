#pragma once

// Mouse motion reports that the X11 platform merged away, recovered from the X server.
//
// Qt's X11 platform (6.4) merges a mouse motion event with the next one whenever both wait in its
// queue, whatever Qt::AA_CompressHighFrequencyEvents says, so a busy moment loses points of the
// stroke being drawn. (Tablet motion is not merged.) The X server keeps a history of the pointer's
// recent positions (the core motion buffer, 256 reports on Xorg and Xvfb); this class asks it for
// the positions between the last report the canvas saw and the one it sees now. On any other
// platform, or when the server keeps no history, it finds nothing.

#include <QPoint>
#include <QPointF>
#include <vector>

class QMouseEvent;
class QWidget;

namespace tavrin::ink {

// One position of the server's motion history, in the top-level window's pixels.
struct HistoryEntry {
    unsigned long time = 0;  // server milliseconds
    int x = 0, y = 0;
};

// The entries that lie between the last report seen (lastPos at lastTime) and the report seen now
// (here), oldest first. The last report is found by its position, since a server may stamp each
// position with the time of the report after it; when it has left the history, the entries after
// its millisecond are taken.
std::vector<QPoint> missedEntries(const std::vector<HistoryEntry>& history, QPoint lastPos,
                                  unsigned long lastTime, QPoint here);

class X11MotionHistory {
public:
    // A gesture begins at this report (a press) on the widget.
    void begin(const QWidget& widget, const QMouseEvent& press);
    // The positions, in the widget's coordinates, that the server reported between the last report
    // given here and this one, oldest first, without the last report and this one.
    std::vector<QPointF> missedBefore(const QWidget& widget, const QMouseEvent& move);
    void end() { m_active = false; }

private:
    bool m_active = false;
    unsigned long m_lastTime = 0;
    QPoint m_lastWindowPos;  // the last report, in the top-level window's pixels
};

}  // namespace tavrin::ink
