#include "TBevel.h"

#include <QPainter>
#include <QWidget>

namespace {

class BevelBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        // Filled rectangles, not pen lines: on a high-density screen a line stays one device
        // pixel thin, while a rectangle grows with the scale like everything else.
        QPainter p(this);
        const QColor shadow = palette().color(QPalette::Dark);
        const QColor highlight = palette().color(QPalette::Light);
        const int w = width(), h = height();
        p.fillRect(0, 0, w, 1, shadow);
        p.fillRect(0, 0, 1, h, shadow);
        p.fillRect(w - 1, 0, 1, h, highlight);
        p.fillRect(0, h - 1, w, 1, highlight);
        p.fillRect(0, h - 1, 1, 1, shadow);
    }
};

} // namespace

TBevel::TBevel(TComponent* owner) : TControl(owner, std::make_unique<BevelBox>())
{
    Handle()->setAttribute(Qt::WA_TransparentForMouseEvents);
}
