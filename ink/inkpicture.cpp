/*
 * Turns pen and mouse reports into strokes or erasures and shows the result over a background
 * picture. The event handlers feed beginGesture(), continueGesture() and releaseGesture(), with
 * d->source letting one device at a time own the gesture. A stroke grows in d->live and is painted
 * segment by segment into d->backing; endGesture() then moves it into d->ink and paints its area
 * again. Erasing changes d->ink during the gesture itself. Loading, pasting, adding and deleting
 * change d->ink directly, then call renderAll() and emit inkChanged(). paintEvent() just copies
 * d->backing to the screen, so a change to what is shown has to be rendered there first.
 */
#include "inkpicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTabletEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

#include "erase.h"
#include "forms/twips.h"
#include "renderer.h"
#include "x11keyrepeat.h"
#include "x11motionhistory.h"

namespace tavrin::ink {

// On Windows, Qt maps a MIME type of this form to the native clipboard format named in its value
// part.
QString isfClipboardMimeType() {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"")
        .arg(QLatin1String(kIsfClipboardFormat));
}

// The bits add up: Shift with Alt gives 1 | 4 = 5.
int platformShiftState(Qt::KeyboardModifiers modifiers) {
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::ControlModifier)
        shift |= 2;
    if (modifiers & Qt::AltModifier)
        shift |= 4;
    return shift;
}

// Letters, digits and function keys are computed from their offset in a range, the rest looked up.
// For example Key_F3 gives 112 + 2 = 114, and Key_5 gives 53, or 96 + 5 = 101 with the keypad
// modifier.
std::int16_t platformKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<std::int16_t>(qtKey);  // the same codes, upper case
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        if (modifiers & Qt::KeypadModifier)
            return static_cast<std::int16_t>(96 + (qtKey - Qt::Key_0));
        return static_cast<std::int16_t>(qtKey);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::int16_t>(112 + (qtKey - Qt::Key_F1));
    // The key, not the character: a shifted symbol reports the key it is on (US layout).
    struct Entry {
        int qt;
        std::int16_t code;
    };
    static constexpr Entry kTable[] = {
        {Qt::Key_Space, 32},      {Qt::Key_Backspace, 8},   {Qt::Key_Tab, 9},
        {Qt::Key_Backtab, 9},     {Qt::Key_Return, 13},     {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},    {Qt::Key_Alt, 18},
        {Qt::Key_AltGr, 18},      {Qt::Key_Pause, 19},      {Qt::Key_CapsLock, 20},
        {Qt::Key_Escape, 27},     {Qt::Key_PageUp, 33},     {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},        {Qt::Key_Home, 36},       {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},         {Qt::Key_Right, 39},      {Qt::Key_Down, 40},
        {Qt::Key_Print, 44},      {Qt::Key_Insert, 45},     {Qt::Key_Delete, 46},
        {Qt::Key_Meta, 91},       {Qt::Key_Menu, 93},       {Qt::Key_NumLock, 144},
        {Qt::Key_ScrollLock, 145},
        {Qt::Key_Asterisk, 56},   {Qt::Key_Plus, 187},      {Qt::Key_Minus, 189},
        {Qt::Key_Slash, 191},     {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186},
        {Qt::Key_Equal, 187},     {Qt::Key_Comma, 188},     {Qt::Key_Less, 188},
        {Qt::Key_Underscore, 189}, {Qt::Key_Period, 190},   {Qt::Key_Greater, 190},
        {Qt::Key_Question, 191},  {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192},
        {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220},
        {Qt::Key_Bar, 220},       {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
        {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
        {Qt::Key_Exclam, 49},     {Qt::Key_At, 50},         {Qt::Key_NumberSign, 51},
        {Qt::Key_Dollar, 52},     {Qt::Key_Percent, 53},    {Qt::Key_AsciiCircum, 54},
        {Qt::Key_Ampersand, 55},  {Qt::Key_ParenLeft, 57},  {Qt::Key_ParenRight, 48},
    };
    // The keypad operators must be tried before the table, which holds the main keyboard's codes:
    // Plus is 107 on the keypad but 187 otherwise. Other keypad keys fall through to the table.
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    for (const Entry& e : kTable) {
        if (e.qt == qtKey)
            return e.code;
    }
    return 0;
}

namespace {

// The device that owns the gesture in progress. While one does, presses and moves of the other are
// ignored.
enum class Source { None, Mouse, Tablet };

// One pointer report reduced to what the canvas needs.
struct InputReport {
    QPointF position;                     // device-independent pixels from the top-left corner
    std::optional<std::int32_t> pressure;  // 0..kPressureMaximum when the device reports it
};

// Rounds to whole ink units and saturates at the 32-bit limits, because converting an out-of-range
// double to an integer is undefined.
std::int32_t toInkUnits(double pixels) {
    const double units = std::round(forms::pixelsToInkUnits(pixels));
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Written as a negation so that NaN, which fails every comparison, also ends here and never
    // reaches the cast.
    if (!(units >= lo))
        return std::numeric_limits<std::int32_t>::min();
    if (units > hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(units);
}

// Adds in 64 bits and saturates instead of overflowing: 2147483000 + 1000 gives 2147483647.
std::int32_t offsetBy(std::int32_t value, std::int32_t offset) {
    const std::int64_t sum = std::int64_t{value} + offset;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Any button other than right and middle counts as 1, not just the left one.
int platformButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 1;
    }
}

// Projects p onto the line through a and b and clamps the foot to the segment. For p (5,4), a
// (0,0), b (2,0), t is 10 / 4 = 2.5, clamped to 1, so the distance is that from (2,0): 5. A
// segment of zero length keeps t at 0 and is measured as a point.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

double segmentDistance(QPointF a, QPointF b, QPointF c, QPointF d) {
    // Segments that cross are at distance 0.
    auto cross = [](QPointF o, QPointF p, QPointF q) {
        return (p.x() - o.x()) * (q.y() - o.y()) - (p.y() - o.y()) * (q.x() - o.x());
    };
    // Each sign tells on which side of one segment's line an end of the other lies. Opposite signs
    // in both pairs mean a true crossing.
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return 0.0;
    // Segments that do not cross are closest at an end of one of them, so four point distances are
    // enough. Touching and overlapping segments, where a product is 0, also come out right here.
    return std::min({distanceToSegment(a, c, d), distanceToSegment(b, c, d),
                     distanceToSegment(c, a, b), distanceToSegment(d, a, b)});
}

// Stroke erase: every stroke that the eraser path from a to b (ink units) touches goes whole.
bool strokeErase(Ink& ink, QPointF a, QPointF b, double eraserWidth) {
    // Ids are collected first because deleting inside the loop would change the vector being
    // walked.
    std::vector<std::uint32_t> hit;
    for (const Stroke& s : ink.strokes()) {
        // Both paths are centre lines, so they touch once they are within half of each width: an
        // eraser of 200 and a stroke of 53 give 126.5.
        const double reach = (eraserWidth + s.attributes.width) / 2;
        const std::size_t n = std::min(s.x.size(), s.y.size());
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF p(s.x[i], s.y[i]);
            // The last point is paired with itself, so a stroke of a single packet can still be
            // hit.
            const QPointF q = i + 1 < n ? QPointF(s.x[i + 1], s.y[i + 1]) : p;
            if (segmentDistance(a, b, p, q) <= reach) {
                hit.push_back(s.id);
                break;
            }
        }
    }
    if (hit.empty())
        return false;
    ink.deleteStrokes(hit);
    return true;
}

}  // namespace

struct InkPicture::Private {
    QImage picture;
    QColor backColor = Qt::white;
    DrawingAttributes defaults;
    EditingMode editingMode = EditingMode::Ink;
    EraserMode eraserMode = EraserMode::StrokeErase;
    bool cursorButtonUpInterest = false;
    Ink ink;

    // The committed ink over the background, plus the stroke being drawn, in device pixels.
    QImage backing;

    Source source = Source::None;  // who started the gesture in progress
    // The button that started the gesture; the release of another one does not end it.
    Qt::MouseButton button = Qt::NoButton;
    bool drawing = false;  // a stroke is being collected (ink mode)
    bool erasing = false;  // an erase gesture is in progress (delete mode)
    // Not part of ink until endGesture(), so save() and strokes() do not include it.
    Stroke live;
    QPointF lastInk;  // the last position of the gesture, in ink units
    X11MotionHistory history;  // mouse reports merged away by the platform
};

InkPicture::InkPicture(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background before paintEvent(), which is fine because backing already
    // holds the background colour and is copied over the whole exposed region.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, a pen that merely hovers sends no move events.
    setAttribute(Qt::WA_TabletTracking, false);
}

InkPicture::~InkPicture() = default;

void InkPicture::setPicture(const QImage& picture) {
    d->picture = picture;
    renderAll();
}

const QImage& InkPicture::picture() const { return d->picture; }
bool InkPicture::hasPicture() const { return !d->picture.isNull(); }

void InkPicture::setBackColor(const QColor& color) {
    d->backColor = color;
    renderAll();
}

QColor InkPicture::backColor() const { return d->backColor; }

void InkPicture::refresh() {
    renderAll();
    // renderAll() only schedules an update; repaint() puts the result on screen before returning.
    if (isVisible())
        repaint();
}

void InkPicture::setDefaultColor(const QColor& color) {
    // Converted first so that colours given in another model, such as HSV, are packed as RGB. Red
    // 255, green 128, blue 0 becomes 0x000080FF; alpha is dropped.
    const QColor rgb = color.toRgb();
    d->defaults.color = static_cast<std::uint32_t>(rgb.red()) |
                        (static_cast<std::uint32_t>(rgb.green()) << 8) |
                        (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

QColor InkPicture::defaultColor() const {
    const std::uint32_t c = d->defaults.color;
    return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu),
                  static_cast<int>((c >> 16) & 0xFFu));
}

void InkPicture::setEditingMode(EditingMode mode) {
    // The gesture ends under the mode it began in. Setting the current mode again does not
    // interrupt it.
    if (mode != d->editingMode)
        finishStroke();
    d->editingMode = mode;
}

EditingMode InkPicture::editingMode() const { return d->editingMode; }

// Read at each erase step, so a change during an erase gesture applies from its next report.
void InkPicture::setEraserMode(EraserMode mode) { d->eraserMode = mode; }
EraserMode InkPicture::eraserMode() const { return d->eraserMode; }

void InkPicture::setEventInterest(int interest, bool on) {
    if (interest == kEventInterestCursorButtonUp)
        d->cursorButtonUpInterest = on;
}

bool InkPicture::eventInterest(int interest) const {
    return interest == kEventInterestCursorButtonUp && d->cursorButtonUpInterest;
}

const Ink& InkPicture::ink() const { return d->ink; }

std::vector<std::uint32_t> InkPicture::strokes() const { return d->ink.strokeIds(); }

void InkPicture::deleteStrokes(const std::vector<std::uint32_t>& ids) {
    if (ids.empty())
        return;
    d->ink.deleteStrokes(ids);
    renderAll();
    emit inkChanged();
}

void InkPicture::addStrokes(const std::vector<Stroke>& strokes) {
    if (strokes.empty())
        return;
    std::unordered_set<std::uint32_t> taken;
    for (const Stroke& s : d->ink.strokes())
        taken.insert(s.id);
    // New ids start above both the present ids and all incoming ones, so they cannot clash with a
    // stroke later in the list. With 1 and 2 in the ink, incoming ids 2, 0, 7 become 8, 9, 7.
    std::uint32_t next = d->ink.highestId();
    for (const Stroke& s : strokes)
        next = std::max(next, s.id);
    for (Stroke s : strokes) {
        if (s.id == 0 || taken.contains(s.id))
            s.id = ++next;  // a new id rather than two strokes with one id
        taken.insert(s.id);
        d->ink.addStroke(std::move(s));
    }
    renderAll();
    emit inkChanged();
}

std::vector<std::uint8_t> InkPicture::save() const { return isf::encode(d->ink); }

isf::Status InkPicture::load(std::span<const std::uint8_t> bytes) {
    isf::DecodeResult result = isf::decode(bytes);
    // Checked before anything is touched: a failed load leaves the ink and a stroke in progress as
    // they were.
    if (!result.status.isOk())
        return result.status;
    // Ends the gesture before the ink is replaced; otherwise a stroke in progress would later be
    // added to the loaded ink.
    finishStroke();
    d->ink = std::move(result.ink);
    renderAll();
    emit inkChanged();
    return result.status;
}

std::vector<std::uint32_t> InkPicture::clipboardPaste(std::int32_t x, std::int32_t y) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QString type = isfClipboardMimeType();
    if (!mime || !mime->hasFormat(type))
        return {};
    // Kept in a local because the span given to decode() points into it.
    const QByteArray bytes = mime->data(type);
    const isf::DecodeResult result = isf::decode(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    if (!result.status.isOk() || result.ink.empty())
        return {};
    std::vector<std::uint32_t> added;
    for (Stroke s : result.ink.strokes()) {
        if (x != 0 || y != 0) {
            // The offset is in ink space, where a stroke's transform (if any) leads.
            if (s.transform && !s.transform->isIdentity()) {
                // The translation is added after scaling, so this moves the stroke by exactly x.
                // With m11 = 2 and x = 100, shifting the points instead would move it by 200.
                s.transform->dx += x;
                s.transform->dy += y;
            } else {
                for (std::int32_t& v : s.x)
                    v = offsetBy(v, x);
                for (std::int32_t& v : s.y)
                    v = offsetBy(v, y);
            }
        }
        // Ids in the pasted stream may already be in use here; 0 makes addStroke() give a new one.
        s.id = 0;
        added.push_back(d->ink.addStroke(std::move(s)));
    }
    renderAll();
    emit inkChanged();
    return added;
}

bool InkPicture::isStrokeInProgress() const { return d->drawing || d->erasing; }

void InkPicture::finishStroke() {
    // This also releases d->source, so a pointer that is still pressed adds nothing more and its
    // release no longer counts as the end of a gesture. With no gesture in progress it changes no
    // ink.
    endGesture();
}

// Gesture handling. The three steps take positions in device-independent pixels of the canvas.

void InkPicture::beginGesture(QPointF position, std::optional<std::int32_t> pressure) {
    const QPointF inkPos(toInkUnits(position.x()), toInkUnits(position.y()));
    d->lastInk = inkPos;
    if (d->editingMode == EditingMode::Delete) {
        d->erasing = true;
        // A path of zero length, so that a press without movement erases too.
        eraseAlong(inkPos, inkPos);
        return;
    }
    d->drawing = true;
    d->live = Stroke{};
    // Copied at the start: a new default colour applies from the next stroke on.
    d->live.attributes = d->defaults;
    appendPacket(inkPos, pressure);
}

void InkPicture::continueGesture(QPointF position, std::optional<std::int32_t> pressure,
                                 bool skipRepeat) {
    const QPointF inkPos(toInkUnits(position.x()), toInkUnits(position.y()));
    if (d->erasing) {
        eraseAlong(d->lastInk, inkPos);
    } else if (d->drawing) {
        // Only a release passes skipRepeat, so that lifting at the last reported position adds no
        // duplicate packet. Repeated positions from moves are kept, each with its own pressure.
        if (!(skipRepeat && inkPos == d->lastInk))
            appendPacket(inkPos, pressure);
    }
    d->lastInk = inkPos;
}

void InkPicture::appendPacket(QPointF inkPos, std::optional<std::int32_t> pressure) {
    Stroke& s = d->live;
    if (pressure && s.size() == 0)
        s.pressure.reserve(64);
    // The casts are exact, since toInkUnits() produced whole numbers within the 32-bit range.
    s.x.push_back(static_cast<std::int32_t>(inkPos.x()));
    s.y.push_back(static_cast<std::int32_t>(inkPos.y()));
    // Pressure is all or nothing for a stroke: a report without it repeats the last value.
    if (s.size() == 1) {
        if (pressure)
            s.pressure.push_back(*pressure);
    } else if (s.hasPressure()) {
        s.pressure.push_back(pressure ? *pressure : s.pressure.back());
    }
    const std::size_t i = s.size() - 1;
    // A widget whose size or pixel ratio changed needs a new image before the painter opens on it.
    ensureBacking();
    {
        QPainter painter(&d->backing);
        paintSegment(painter, s, i, inkToPixels(), kPressureMaximum);
    }
    update(segmentBounds(s, i, inkToPixels()).toAlignedRect());
}

void InkPicture::eraseAlong(QPointF from, QPointF to) {
    // The path's rectangle is widened by the full eraser width on each side, which gives a
    // generous first filter for nearby strokes.
    const double eraserPx = forms::inkUnitsToPixels(kPointEraserWidth);
    const QTransform xf = inkToPixels();
    const QRectF path = QRectF(xf.map(from), xf.map(to)).normalized().adjusted(
        -eraserPx, -eraserPx, eraserPx, eraserPx);
    // The strokes the eraser may change: their whole area is painted again, since a cut removes
    // the segments that reach into the eraser from outside it too.
    QRectF dirty;
    // The bounds have to be gathered before erasing, as a removed stroke no longer has any to
    // repaint.
    for (const Stroke& s : d->ink.strokes()) {
        const QRectF b = strokeBounds(s, xf);
        if (b.intersects(path))
            dirty |= b;
    }
    if (dirty.isNull())
        return;
    const bool changed = d->eraserMode == EraserMode::PointErase
                             ? pointErase(d->ink, from.x(), from.y(), to.x(), to.y())
                             : strokeErase(d->ink, from, to, kPointEraserWidth);
    if (!changed)
        return;
    renderRegion(dirty.toAlignedRect());
    emit inkChanged();
}

bool InkPicture::endGesture() {
    if (d->drawing) {
        // Cleared before renderRegion() and the signal, so the stroke is painted from d->ink alone
        // and slots see no stroke in progress.
        d->drawing = false;
        Stroke stroke = std::move(d->live);
        d->live = Stroke{};
        // Measured before the stroke is moved away in the next step.
        const QRect area = strokeBounds(stroke, inkToPixels()).toAlignedRect();
        d->ink.addStroke(std::move(stroke));
        // Painted again whole, so the pixels are those of the same ink loaded or shown elsewhere.
        renderRegion(area);
        emit inkChanged();
    } else if (d->erasing) {
        // Nothing to render or announce: eraseAlong() did both for each change as it happened.
        d->erasing = false;
    } else {
        d->source = Source::None;
        return false;
    }
    d->source = Source::None;
    d->button = Qt::NoButton;
    return true;
}

void InkPicture::releaseGesture(Qt::MouseButton button, QPointF position,
                                std::optional<std::int32_t> pressure) {
    // Kept in a local because endGesture() resets the source and button that it is computed from.
    const bool ownGesture = d->source != Source::None && button == d->button;
    if (ownGesture) {
        continueGesture(position, pressure, true);
        endGesture();
    }
    // Comes last, so that slots find the finished stroke in the ink. A right click draws nothing,
    // but its release inside the canvas still reports 2.
    if (d->cursorButtonUpInterest && (ownGesture || rect().contains(position.toPoint())))
        emit cursorButtonUp(platformButton(button));
}

// Sizes are compared in device pixels: a 400 x 300 widget at ratio 1.5 needs a 600 x 450 image.
void InkPicture::ensureBacking() {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (d->backing.size() != pixels || d->backing.devicePixelRatio() != dpr)
        renderAll();
}

void InkPicture::renderAll() {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (d->backing.size() != pixels || d->backing.devicePixelRatio() != dpr) {
        // At least 1 x 1, since an image of size zero is null and cannot be painted on.
        d->backing = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        d->backing.setDevicePixelRatio(dpr);
    }
    renderRegion(rect());
}

void InkPicture::renderRegion(const QRect& area) {
    const QRect r = area.intersected(rect());
    if (r.isEmpty() || d->backing.isNull())
        return;
    {
        QPainter painter(&d->backing);
        // The picture and the live stroke are drawn in full, so the clip is what keeps translucent
        // ink outside r from being blended a second time.
        painter.setClipRect(r);
        // Replaces the old pixels instead of blending with them, so a translucent background
        // colour does not build up over repeated renders.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r, d->backColor);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!d->picture.isNull()) {
            // One image pixel per device-independent pixel, whatever resolution the file states.
            QImage unscaled = d->picture;
            unscaled.setDevicePixelRatio(1.0);
            painter.drawImage(QPointF(0, 0), unscaled);
        }
        paintInk(painter, d->ink, inkToPixels(), QRectF(r));
        // The live stroke is not in d->ink yet; without this, a repaint during drawing would wipe
        // what has been drawn so far.
        if (d->drawing)
            paintStroke(painter, d->live, inkToPixels());
    }
    update(r);
}

void InkPicture::paintEvent(QPaintEvent* event) {
    ensureBacking();
    QPainter painter(this);
    const qreal dpr = d->backing.devicePixelRatio();
    for (const QRect& r : event->region()) {
        // The source rectangle is in image pixels, the target in widget pixels: (10, 20, 30, 40)
        // at ratio 2 reads from (20, 40, 60, 80).
        const QRectF source(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        painter.drawImage(QRectF(r), d->backing, source);
    }
}

void InkPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    renderAll();
}

void InkPicture::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // A second press, from either device, does not restart the gesture in progress.
    if (d->source != Source::None)
        return;
    if (event->button() != Qt::LeftButton)
        return;  // other buttons draw nothing; their release still raises the event
    d->source = Source::Mouse;
    d->button = event->button();
    // Started with the press, so that the first move can already be checked for missed reports.
    d->history.begin(*this, *event);
    beginGesture(event->position(), std::nullopt);
}

void InkPicture::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (d->source != Source::Mouse)
        return;
    // Reports the platform merged away while the event loop was busy come back from the server.
    for (const QPointF& missed : d->history.missedBefore(*this, *event))
        continueGesture(missed, std::nullopt, false);
    // Appended after the missed positions, which came earlier, to keep the packets in order.
    continueGesture(event->position(), std::nullopt, false);
}

void InkPicture::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The pen owns the gesture and its own release will end it, so this one neither ends it nor
    // raises the signal.
    if (d->source == Source::Tablet)
        return;
    d->history.end();
    releaseGesture(event->button(), event->position(), std::nullopt);
}

void InkPicture::tabletEvent(QTabletEvent* event) {
    // Accepted, so that Qt makes no mouse events of it.
    event->accept();
    std::optional<std::int32_t> pressure;
    const QPointingDevice* device = event->pointingDevice();
    // A device known to lack pressure leaves the value unset, and the stroke then stores none
    // instead of a made-up constant.
    if (!device || device->capabilities().testFlag(QInputDevice::Capability::Pressure)) {
        const double p = std::clamp(event->pressure(), 0.0, 1.0);
        pressure = static_cast<std::int32_t>(std::lround(p * kPressureMaximum));
    }
    // The eraser end is handled as the tip: it draws or erases as the editing mode says.
    switch (event->type()) {
    case QEvent::TabletPress:
        if (d->source != Source::None)
            return;
        d->source = Source::Tablet;
        // A report that names no button counts as the left one, here and on release, so that the
        // two match in releaseGesture().
        d->button = event->button() == Qt::NoButton ? Qt::LeftButton : event->button();
        beginGesture(event->position(), pressure);
        break;
    case QEvent::TabletMove:
        if (d->source == Source::Tablet)
            continueGesture(event->position(), pressure, false);
        break;
    case QEvent::TabletRelease:
        if (d->source == Source::Mouse)
            return;
        // No pressure is passed, so if the lift adds a packet, it repeats the last pressure of the
        // stroke instead of the value reported while lifting.
        releaseGesture(event->button() == Qt::NoButton ? Qt::LeftButton : event->button(),
                       event->position(), std::nullopt);
        break;
    default:
        break;
    }
}

void InkPicture::keyPressEvent(QKeyEvent* event) {
    // A named variable because the signal takes the code by reference; what a slot writes into it
    // is not used here.
    std::int16_t code = platformKeyCode(event->key(), event->modifiers());
    emit keyDown(code, platformShiftState(event->modifiers()), isKeyRepeat(*event));
    event->accept();
}

void InkPicture::keyReleaseEvent(QKeyEvent* event) {
    std::int16_t code = platformKeyCode(event->key(), event->modifiers());
    emit keyUp(code, platformShiftState(event->modifiers()), isKeyRepeat(*event));
    event->accept();
}

void InkPicture::hideEvent(QHideEvent* event) {
    finishStroke();
    QWidget::hideEvent(event);
}

void InkPicture::leaveEvent(QEvent* event) {
    finishStroke();
    QWidget::leaveEvent(event);
}

void InkPicture::changeEvent(QEvent* event) {
    // The event arrives for enabling as well as disabling. A disabled widget gets no release
    // events, so the gesture has to be ended here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        finishStroke();
    QWidget::changeEvent(event);
}

}  // namespace tavrin::ink
