#include "TBevel.h"

#include <QPainter>
#include <QWidget>

namespace {

class BevelBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int right = width() - 1;
        const int bottom = height() - 1;
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, right, 0);
        p.drawLine(0, 0, 0, bottom);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(right, 0, right, bottom);
        p.drawLine(0, bottom, right, bottom);
        p.setPen(palette().color(QPalette::Dark));
        p.drawPoint(0, bottom);
    }
};

} // namespace

TBevel::TBevel(TComponent* owner) : TControl(owner, new BevelBox)
{
    Handle()->setAttribute(Qt::WA_TransparentForMouseEvents);
}
