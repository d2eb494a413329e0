/*
 * Shows ink on a host widget through a transparent child widget that repaints it on demand. load()
 * fills the Ink held in Private, and the layer keeps a plain pointer to that same Ink, so a new
 * load needs just an update() of the layer. setHWnd() creates and destroys the layer and moves the
 * event filter from the old host to the new one. The filter calls placeLayer() when the host is
 * resized or gains a child, which keeps the layer's size and stacking right.
 */
#include "inkoverlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "renderer.h"

namespace tavrin::ink {

namespace {

// A transparent child covering the host widget: painted after the host's own painting and, kept
// lowest in the stacking order, before every other child. Mouse events pass through it.
class OverlayLayer : public QWidget {
public:
    OverlayLayer(QWidget* host, const Ink* ink) : QWidget(host), m_ink(ink) {
        setObjectName(QStringLiteral("inkOverlayLayer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(host->rect());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (m_ink->empty())
            return;
        QPainter painter(this);
        painter.setClipRegion(event->region());
        paintInk(painter, *m_ink, inkToPixels(), QRectF(event->rect()));
    }

private:
    const Ink* m_ink;
};

}  // namespace

struct InkOverlay::Private {
    // Both are guarded pointers: destroying the host also destroys its child layer, and each
    // pointer then reads null.
    QPointer<QWidget> host;
    QPointer<QWidget> layer;
    int attachMode = 0;
    bool enabled = true;
    Ink ink;
};

InkOverlay::InkOverlay(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}

// The layer belongs to the host and would outlive this object with a pointer into d->ink, so it is
// deleted before d goes.
InkOverlay::~InkOverlay() { setHWnd(nullptr); }

void InkOverlay::setHWnd(QWidget* widget) {
    // Setting the same host again does nothing while its layer lives.
    if (widget == d->host && (widget == nullptr || d->layer))
        return;
    if (d->host)
        d->host->removeEventFilter(this);
    delete d->layer.data();  // detaches: the host repaints without this ink
    d->host = widget;
    if (!widget)
        return;
    d->layer = new OverlayLayer(widget, &d->ink);
    widget->installEventFilter(this);
    placeLayer();
    d->layer->show();
}

QWidget* InkOverlay::hWnd() const { return d->host; }

void InkOverlay::setAttachMode(int mode) {
    d->attachMode = mode;
    placeLayer();
}

int InkOverlay::attachMode() const { return d->attachMode; }

void InkOverlay::setEnabled(bool enabled) { d->enabled = enabled; }
bool InkOverlay::isEnabled() const { return d->enabled; }

const Ink& InkOverlay::ink() const { return d->ink; }

isf::Status InkOverlay::load(std::span<const std::uint8_t> bytes) {
    isf::DecodeResult result = isf::decode(bytes);
    // A failed decode also drops the ink that was shown before.
    d->ink = result.status.isOk() ? std::move(result.ink) : Ink{};
    if (d->layer)
        d->layer->update();
    return result.status;
}

void InkOverlay::placeLayer() {
    QWidget* host = d->host.data();
    QWidget* layer = d->layer.data();
    if (!host || !layer)
        return;
    layer->setGeometry(host->rect());
    // Any mode other than 0 puts the layer in front of the children.
    if (d->attachMode == 0)
        layer->lower();
    else
        layer->raise();
}

bool InkOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == d->host) {
        switch (event->type()) {
        case QEvent::Resize:
            placeLayer();
            break;
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
            // A child added later must not end up under (or, in front mode, over) the layer.
            if (static_cast<QChildEvent*>(event)->child() != d->layer.data())
                placeLayer();
            break;
        default:
            break;
        }
    }
    // The events are only observed; the base filter returns false, so the host still handles them.
    return QObject::eventFilter(watched, event);
}

}  // namespace tavrin::ink
