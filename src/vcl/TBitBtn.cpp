#include "TBitBtn.h"

#include "Modal.h"
#include "Pictures.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int kGlyphSpacing = 4;

// Draws the glyph left of the caption with a fixed gap, the two centred together, on the
// style's own button face.
class GlyphButton : public QPushButton {
protected:
    // A focused button is pressed by Return and by the keypad's Enter as well as by Space. Qt's
    // button takes Return only as a dialog's default button.
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        p.drawControl(QStyle::CE_PushButtonBevel, option);

        const QSize glyph = icon().isNull() ? QSize() : iconSize();
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int gap = glyph.isEmpty() || text().isEmpty() ? 0 : kGlyphSpacing;
        int x = (width() - glyph.width() - gap - textWidth) / 2;
        int y = 0;
        if (isDown()) {
            x += style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this);
            y += style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this);
        }
        if (!glyph.isEmpty()) {
            // The glyph as drawn, one pixel a window pixel, for the style to enlarge by whole
            // pixels on a high-density screen as it does the other pictures.
            const QPixmap pixmap = icon().pixmap(glyph, 1.0, isEnabled() ? QIcon::Normal : QIcon::Disabled);
            p.drawItemPixmap(QRect(QPoint(x, y + (height() - glyph.height()) / 2), glyph), Qt::AlignCenter,
                             pixmap);
            x += glyph.width() + gap;
        }
        p.drawItemText(QRect(x, y, textWidth, height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
                       text(), QPalette::ButtonText);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
};

QPixmap transparentCopy(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    const QRgb background = image.pixel(0, image.height() - 1);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(background, Qt::MaskInColor)));
    return pixmap;
}

} // namespace

TBitBtn::TBitBtn(TComponent* owner) : TWinControl(owner, std::make_unique<GlyphButton>())
{
    QObject::connect(HandleAs<QPushButton>(), &QPushButton::clicked, [this] {
        if (!CommandsBlocked())
            Click();
    });
}

std::string TBitBtn::Caption() const
{
    return HandleAs<QPushButton>()->text().toStdString();
}

void TBitBtn::SetCaption(const std::string& caption)
{
    HandleAs<QPushButton>()->setText(QString::fromStdString(caption));
}

void TBitBtn::SetGlyph(const std::string& resource, int32_t numGlyphs)
{
    const QImage glyphs = ReadPicture(QString::fromStdString(resource));
    if (glyphs.isNull() || numGlyphs < 1)
        return;
    const int width = glyphs.width() / numGlyphs;
    QIcon icon;
    icon.addPixmap(transparentCopy(glyphs.copy(0, 0, width, glyphs.height())), QIcon::Normal);
    if (numGlyphs > 1)
        icon.addPixmap(transparentCopy(glyphs.copy(width, 0, width, glyphs.height())), QIcon::Disabled);
    HandleAs<QPushButton>()->setIcon(icon);
    HandleAs<QPushButton>()->setIconSize(QSize(width, glyphs.height()));
}
