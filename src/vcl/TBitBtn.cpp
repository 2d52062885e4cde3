#include "TBitBtn.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

namespace {

QPushButton* button(QWidget* widget)
{
    return static_cast<QPushButton*>(widget);
}

QPixmap transparentCopy(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    const QRgb background = image.pixel(0, image.height() - 1);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(background, Qt::MaskInColor)));
    return pixmap;
}

} // namespace

TBitBtn::TBitBtn(TComponent* owner) : TControl(owner, new QPushButton)
{
    QObject::connect(button(Handle()), &QPushButton::clicked, [this] { Click(); });
}

std::string TBitBtn::Caption() const
{
    return button(Handle())->text().toStdString();
}

void TBitBtn::SetCaption(const std::string& caption)
{
    button(Handle())->setText(QString::fromStdString(caption));
}

void TBitBtn::SetGlyph(const std::string& resource, int numGlyphs)
{
    const QImage glyphs(QString::fromStdString(resource));
    if (glyphs.isNull() || numGlyphs < 1)
        return;
    const int width = glyphs.width() / numGlyphs;
    QIcon icon;
    icon.addPixmap(transparentCopy(glyphs.copy(0, 0, width, glyphs.height())), QIcon::Normal);
    if (numGlyphs > 1)
        icon.addPixmap(transparentCopy(glyphs.copy(width, 0, width, glyphs.height())), QIcon::Disabled);
    button(Handle())->setIcon(icon);
    button(Handle())->setIconSize(QSize(width, glyphs.height()));
}
