/*
 * Shows a picture loaded from a resource, optionally sizing the control to it. Loading and
 * switching on autosize both go through Fit, which changes the bounds through the inherited
 * SetBounds.
 */
#include "TImage.h"

#include "Pictures.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

struct TImage::Picture {
    QPixmap pixmap;
};

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<Picture>()) {}

TImage::~TImage() = default;

void TImage::SetPicture(const std::string& resource)
{
    picture_->pixmap = QPixmap::fromImage(ReadPicture(QString::fromStdString(resource)));
    Fit();
    // A new picture of the same size makes Resize return early, so the repaint is requested here.
    Invalidate();
}

void TImage::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    Fit();
}

void TImage::Fit()
{
    if (autoSize_ && !picture_->pixmap.isNull())
        SetBounds(Left(), Top(), picture_->pixmap.width(), picture_->pixmap.height());
}

bool TImage::Opaque() const
{
    const QPixmap& pixmap = picture_->pixmap;
    // Measured in drawn units: 200 pixels at a device pixel ratio of 2 cover a width of only 100.
    const QSizeF drawn = pixmap.deviceIndependentSize();
    return !pixmap.isNull() && !pixmap.hasAlphaChannel() && drawn.width() >= Width() &&
           drawn.height() >= Height();
}

void TImage::Paint(QPainter& painter, const QWidget& client) const
{
    // Through the style, which on a high-density screen enlarges it by whole pixels.
    client.style()->drawItemPixmap(&painter, QRect(0, 0, Width(), Height()), Qt::AlignLeft | Qt::AlignTop,
                                   picture_->pixmap);
}
