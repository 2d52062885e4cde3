#include "TBevel.h"

#include <QPainter>
#include <QWidget>

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {}

void TBevel::Paint(QPainter& painter, const QWidget& client) const
{
    // Filled rectangles, not pen lines: on a high-density screen a line stays one device
    // pixel thin, while a rectangle grows with the scale like everything else.
    const QColor shadow = client.palette().color(QPalette::Dark);
    const QColor highlight = client.palette().color(QPalette::Light);
    const int w = Width(), h = Height();
    painter.fillRect(0, 0, w, 1, shadow);
    painter.fillRect(0, 0, 1, h, shadow);
    painter.fillRect(w - 1, 0, 1, h, highlight);
    painter.fillRect(0, h - 1, w, 1, highlight);
    painter.fillRect(0, h - 1, 1, 1, shadow);
}
