#include "ClassicStyle.h"

#include <QPaintDevice>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace {

// Panels of as many sizes and palettes as a few forms have; past that the copies start over.
constexpr size_t kMostPanels = 64;

} // namespace

ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create("Windows")) {}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // On a screen of a fractional scale, or under a painter turned or scaled, a box may stand
    // between device pixels, where a copy would not fall on the same pixels as the lines.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QTransform& world = painter->worldTransform();
    const bool onWholePixels = ratio == std::floor(ratio) && world.type() <= QTransform::TxTranslate &&
                               world.dx() == std::floor(world.dx()) && world.dy() == std::floor(world.dy());
    if (element != PE_PanelLineEdit || !frame || option->rect.isEmpty() || !onWholePixels) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Everything the panel's pixels depend on; the palette's key changes with any of its
    // colours, the colour group with the box's state.
    const PanelKey key{
        option->rect.width(),    option->rect.height(),      ratio,
        unsigned(option->state), option->palette.cacheKey(), int(option->palette.currentColorGroup()),
        frame->lineWidth,        frame->midLineWidth,        unsigned(frame->features)};
    auto found = panels_.find(key);
    if (found == panels_.end()) {
        if (panels_.size() >= kMostPanels)
            panels_.clear();
        QPixmap panel((QSizeF(option->rect.size()) * ratio).toSize());
        panel.setDevicePixelRatio(ratio);
        panel.fill(Qt::transparent);
        QPainter onPanel(&panel);
        QStyleOptionFrame atOrigin = *frame;
        atOrigin.rect.moveTo(0, 0);
        QProxyStyle::drawPrimitive(element, &atOrigin, &onPanel, widget);
        onPanel.end();
        found = panels_.emplace(key, panel).first;
    }
    painter->drawPixmap(option->rect.topLeft(), found->second);
}
