#include "ClientArea.h"

#include "TGraphicControl.h"

#include <QAccessible>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

void (*whenRemoved)(const TGraphicControl*) = nullptr;

} // namespace

ClientArea::ClientArea()
{
    // Moves of the pointer over the area, so that it shows the cursor of the control under it.
    setMouseTracking(true);
    // The area fills its own background (see paintEvent).
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ClientArea::~ClientArea() = default;

void ClientArea::SetWhenRemoved(void (*forget)(const TGraphicControl*))
{
    whenRemoved = forget;
}

std::vector<TGraphicControl*> ClientArea::Exposed() const
{
    std::vector<TGraphicControl*> exposed;
    for (const Drawn& d : drawn_)
        if (!d.control->Decorative())
            exposed.push_back(d.control);
    return exposed;
}

ClientArea::Drawn* ClientArea::find(const TGraphicControl* control)
{
    const auto found = std::find_if(drawn_.begin(), drawn_.end(),
                                    [control](const Drawn& d) { return d.control == control; });
    return found != drawn_.end() ? &*found : nullptr;
}

const ClientArea::Drawn* ClientArea::find(const TGraphicControl* control) const
{
    return const_cast<ClientArea*>(this)->find(control);
}

QRect ClientArea::DrawnRect(const TGraphicControl* control) const
{
    const Drawn* d = find(control);
    return d ? d->rect : QRect();
}

QRect ClientArea::bounds(const TGraphicControl* control) const
{
    return {TControl::ToQtCoordinate(control->Left()), TControl::ToQtCoordinate(control->Top()),
            TControl::ToQtLength(control->Width()), TControl::ToQtLength(control->Height())};
}

TGraphicControl* ClientArea::ControlAt(QPoint point) const
{
    // A windowed control stands over every drawn one, and a disabled one passes its presses
    // up to the area.
    if (childAt(point))
        return nullptr;
    for (auto d = drawn_.rbegin(); d != drawn_.rend(); ++d)
        if (d->control->Visible() && d->control->Enabled() && d->control->TakesClicks() &&
            d->rect.contains(point))
            return d->control;
    return nullptr;
}

void ClientArea::Add(TGraphicControl* control)
{
    drawn_.push_back({control, bounds(control)});
    Repaint(control);
}

void ClientArea::Remove(TGraphicControl* control)
{
    Repaint(control);
    if (whenRemoved)
        whenRemoved(control);
    if (pressed_ == control)
        pressed_ = nullptr;
    std::erase_if(drawn_, [control](const Drawn& d) { return d.control == control; });
    pointerStill();
}

void ClientArea::Forget(const TControl* windowed)
{
    for (const Drawn& d : drawn_)
        d.control->Forget(windowed);
}

void ClientArea::Repaint(const TGraphicControl* control)
{
    if (const Drawn* d = find(control); d && control->Visible())
        update(d->rect);
}

void ClientArea::Resized(const TGraphicControl* control)
{
    Drawn* d = find(control);
    if (!d)
        return;
    Repaint(control);
    d->rect.setSize(bounds(control).size());
    Repaint(control);
}

void ClientArea::Moved(const TGraphicControl* control)
{
    Drawn* d = find(control);
    if (!d)
        return;
    const QRect from = d->rect;
    const QRect to = bounds(control);
    if (to == from)
        return;
    d->rect = to;
    if (!control->Visible())
        return;
    // A straight step of a picture that hides what lies beneath it, over nothing but the field:
    // its pixels are moved and only the strip it uncovers is painted.
    const QRect swept = from | to;
    if (from.size() == to.size() && from.intersects(to) && control->Opaque() && alone(control, swept)) {
        scroll(to.x() - from.x(), to.y() - from.y(), swept);
        return;
    }
    update(from);
    update(to);
}

bool ClientArea::alone(const TGraphicControl* control, const QRect& rect) const
{
    for (const Drawn& d : drawn_)
        if (d.control != control && d.control->Visible() && d.rect.intersects(rect))
            return false;
    for (const QObject* child : children())
        if (auto* w = qobject_cast<const QWidget*>(child);
            w && !w->isHidden() && w->geometry().intersects(rect))
            return false;
    return true;
}

void ClientArea::ShownOrHidden(const TGraphicControl* control)
{
    if (Drawn* d = find(control))
        update(d->rect);
    tellAssistiveTechnology(control, control->Visible() ? QAccessible::ObjectShow : QAccessible::ObjectHide);
    pointerStill();
}

void ClientArea::Renamed(const TGraphicControl* control)
{
    tellAssistiveTechnology(control, QAccessible::NameChanged);
}

void ClientArea::tellAssistiveTechnology(const TGraphicControl* control, int event)
{
    if (!QAccessible::isActive() || control->Decorative())
        return;
    const std::vector<TGraphicControl*> exposed = Exposed();
    const auto at = std::find(exposed.begin(), exposed.end(), control);
    if (at == exposed.end())
        return;
    QAccessibleEvent told(this, static_cast<QAccessible::Event>(event));
    told.setChild(static_cast<int>(at - exposed.begin()));
    QAccessible::updateAccessibility(&told);
}

void ClientArea::paintEvent(QPaintEvent* event)
{
    // Most paints are the strip of field a falling picture uncovered, with no control in it:
    // where the field can be filled in place they need no painter at all.
    std::optional<QPainter> painter;
    const QBrush& field = palette().brush(backgroundRole());
    if (!fillInPlace(event->region(), field)) {
        painter.emplace(this);
        for (const QRect& r : event->region())
            painter->fillRect(r, field);
    }
    const QRect dirty = event->rect();
    for (const Drawn& d : drawn_) {
        if (!d.control->Visible() || !dirty.intersects(d.rect) || !event->region().intersects(d.rect))
            continue;
        if (!painter)
            painter.emplace(this);
        painter->save();
        painter->translate(d.rect.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), d.rect.size()), Qt::IntersectClip);
        d.control->Paint(*painter, *this);
        painter->restore();
    }
}

// A painter costs more to begin than a strip of a few thousand pixels costs to fill: a plain
// colour goes straight into the pixels being painted, where they are a 32-bit picture at a
// whole scale (what a painter would fill there, pixel for pixel). Anything else is left to a
// painter.
bool ClientArea::fillInPlace(const QRegion& region, const QBrush& brush) const
{
    if (brush.style() != Qt::SolidPattern || !brush.isOpaque() || sharedPainter())
        return false;
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    const qreal ratio = image->devicePixelRatio();
    const int scale = qRound(ratio);
    const QImage::Format format = image->format();
    if (scale < 1 || ratio != scale || !image->isDetached() ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QRgb pixel = brush.color().rgba();
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (const QRect& r : region) {
        const QRect target = QRect((r.topLeft() - offset) * scale, r.size() * scale) & image->rect();
        if (target.isEmpty())
            continue;
        // One row is filled, the others are copies of it.
        auto* first = reinterpret_cast<QRgb*>(bits + target.top() * stride) + target.left();
        std::fill_n(first, target.width(), pixel);
        for (int y = 1; y < target.height(); ++y)
            std::memcpy(first + y * stride / sizeof(QRgb), first, target.width() * sizeof(QRgb));
    }
    return true;
}

// Only the left button makes a click, a press on a control and its release inside it where it
// is at that moment; the other buttons neither start nor cancel one.
void ClientArea::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    pointAt(at);
    if (event->button() == Qt::LeftButton)
        pressed_ = ControlAt(at);
    event->setAccepted(pressed_ != nullptr || ControlAt(at));
}

// The second press of a double-click is no click.
void ClientArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = nullptr;
    event->setAccepted(ControlAt(event->position().toPoint()) != nullptr);
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    pointAt(at);
    TGraphicControl* pressed = pressed_;
    if (event->button() != Qt::LeftButton || !pressed) {
        event->setAccepted(pressed != nullptr);
        return;
    }
    pressed_ = nullptr;
    event->accept();
    // One that fell away from under the pointer since the press is missed.
    if (pressed->Visible() && pressed->Enabled() && DrawnRect(pressed).contains(at))
        pressed->Click();
}

void ClientArea::mouseMoveEvent(QMouseEvent* event)
{
    pointAt(event->position().toPoint());
    event->ignore();
}

void ClientArea::pointerStill()
{
    if (pointer_)
        pointAt(*pointer_);
}

void ClientArea::leaveEvent(QEvent* event)
{
    pointer_.reset();
    QWidget::leaveEvent(event);
}

void ClientArea::pointAt(QPoint point)
{
    pointer_ = point;
    const TGraphicControl* under = ControlAt(point);
    const bool hand = under && under->Cursor() == crHandPoint;
    if (hand == handShown_)
        return;
    handShown_ = hand;
    if (hand)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}
