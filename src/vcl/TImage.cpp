#include "TImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

namespace {

class PictureBox : public QWidget {
public:
    explicit PictureBox(TImage* image) : image_(image) {}

    QPixmap picture;
    bool autoSize = false;

    void fit()
    {
        if (autoSize && !picture.isNull())
            resize(picture.size());
        coverIfOpaque();
    }

protected:
    void resizeEvent(QResizeEvent*) override { coverIfOpaque(); }

    void paintEvent(QPaintEvent*) override
    {
        // Through the style, which on a high-density screen enlarges it by whole pixels.
        QPainter p(this);
        style()->drawItemPixmap(&p, rect(), Qt::AlignLeft | Qt::AlignTop, picture);
    }

    // Only the left button makes a click; the others neither start nor cancel one.
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            pressed_ = rect().contains(event->position().toPoint());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            pressed_ = false;
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton || !pressed_)
            return;
        pressed_ = false;
        // The position is relative to where the picture is now, so one that fell away from
        // under the pointer since the press is missed.
        if (rect().contains(event->position().toPoint()))
            image_->Click();
    }

private:
    // A picture without transparency that fills its whole box hides the field beneath it:
    // the field is then not painted under it, and a move copies the picture to its new place
    // and repaints only the strip of field it uncovers.
    void coverIfOpaque()
    {
        const QSizeF drawn = picture.deviceIndependentSize();
        setAttribute(Qt::WA_OpaquePaintEvent, !picture.isNull() && !picture.hasAlphaChannel() &&
                                                  drawn.width() >= width() && drawn.height() >= height());
    }

    TImage* image_;
    bool pressed_ = false;
};

} // namespace

TImage::TImage(TComponent* owner) : TControl(owner, std::make_unique<PictureBox>(this)) {}

void TImage::SetPicture(const std::string& resource)
{
    HandleAs<PictureBox>()->picture = QPixmap(QString::fromStdString(resource));
    HandleAs<PictureBox>()->fit();
    Handle()->update();
}

void TImage::SetAutoSize(bool autoSize)
{
    HandleAs<PictureBox>()->autoSize = autoSize;
    HandleAs<PictureBox>()->fit();
}
