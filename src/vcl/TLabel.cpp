#include "TLabel.h"

#include "ClassicTextMetrics.h"
#include "ClientArea.h"
#include "QtConvert.h"
#include "TWinControl.h"

#include <QApplication>
#include <QByteArray>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QtMath>

namespace {

// FreeType's classic TrueType interpreter lets a font's hints set the whole-pixel advance of
// each glyph, as the classic desktop's text drawing does; the fonts that stand in for the
// layout's have those hints, so a caption measures what it measured there. Only fully hinted
// text is affected. It is set before the platform loads its first font, ahead of any setting
// the user made, which then still wins.
[[maybe_unused]] const bool classicInterpreter = [] {
    QByteArray properties = "truetype:interpreter-version=35";
    if (qEnvironmentVariableIsSet("FREETYPE_PROPERTIES"))
        properties += ' ' + qgetenv("FREETYPE_PROPERTIES");
    return qputenv("FREETYPE_PROPERTIES", properties);
}();

// The font at scale times its size.
QFont scaledFont(QFont font, qreal scale, const QPaintDevice* device)
{
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * scale * 72 / device->logicalDpiY());
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {}

int32_t TLabel::Width() const
{
    Fit();
    return TGraphicControl::Width();
}

int32_t TLabel::Height() const
{
    Fit();
    return TGraphicControl::Height();
}

void TLabel::Fit() const
{
    // Measuring sets the size, which the label was never asked for until now.
    if (!sized_)
        const_cast<TLabel*>(this)->AutoSize();
}

void TLabel::Resize(int32_t width, int32_t height)
{
    sized_ = true;
    TGraphicControl::Resize(width, height);
}

void TLabel::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    AutoSize();
    Invalidate();
    if (Parent())
        Parent()->Renamed(this);
}

void TLabel::SetFont(const TFont& font)
{
    TGraphicControl::SetFont(font);
    AutoSize();
}

void TLabel::Forget(const TControl* control)
{
    if (focusControl_ && control == static_cast<const TControl*>(focusControl_))
        focusControl_ = nullptr;
}

QFont TLabel::DrawnFont() const
{
    // A caption is drawn with every glyph fitted to whole pixels by the font's own hints, and
    // without kerning.
    QFont font = OwnFont() ? ToQFont(*OwnFont()) : QFont();
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font.resolve(Parent() ? Parent()->font() : QApplication::font());
}

void TLabel::AutoSize()
{
    sized_ = true;
    const QFont font = DrawnFont();
    SetBounds(Left(), Top(), qCeil(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(caption_))),
              classicLineMetrics(font).height());
}

void TLabel::Paint(QPainter& painter, const QWidget& client) const
{
    const QRect box(0, 0, Width(), Height());
    painter.fillRect(box, client.palette().brush(QPalette::Window));
    const QString text = QString::fromStdString(caption_);
    int flags = QStyle::visualAlignment(client.layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    if (focusControl_) {
        flags |= Qt::TextShowMnemonic;
        if (!client.style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, &client))
            flags |= Qt::TextHideMnemonic;
    }
    QFont font = DrawnFont();
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxTranslate || device.type() > QTransform::TxScale ||
        device.m11() != device.m22()) {
        drawOnBaseline(painter, client, box, flags, font, text);
        return;
    }
    // On a high-density screen Qt lays a caption out in the font at its own size, where the
    // glyphs are fitted to whole pixels, and enlarges the layout; the glyphs drawn at the larger
    // size no longer fill the places fitted for them (a colon stands off its word). Here the
    // caption is laid out and drawn in device pixels, in the font at the larger size. Fitted at
    // a larger size, this font's glyphs are wider for their size than at the layout's (whose
    // sizes the labels store), so where the caption would overrun its label its glyphs stand
    // evenly closer, by what it takes to fit. The room is the whole device pixels within the
    // label's size, wherever the label stands between them.
    const qreal scale = device.m11();
    const QSize room(qFloor(Width() * scale), qFloor(Height() * scale));
    font = scaledFont(font, scale, &client);
    const qreal overrun = QFontMetricsF(font, &client).horizontalAdvance(text) - room.width();
    if (overrun > 0 && !text.isEmpty())
        font.setLetterSpacing(QFont::AbsoluteSpacing, -overrun / text.size());
    painter.scale(1 / scale, 1 / scale);
    drawOnBaseline(painter, client, QRect(QPoint(0, 0), room), flags, font, text);
}

void TLabel::drawOnBaseline(QPainter& painter, const QWidget& client, const QRect& box, int flags,
                            const QFont& font, const QString& text) const
{
    // The caption's line is centred in its box by the font's own metrics, its baseline on the
    // nearest whole pixel. Qt sets a line by its engine's ascent, which FreeType releases round
    // otherwise, so the line is moved by the difference and set from the top.
    const int baseline = classicLineMetrics(font).baseline(box.height());
    painter.save();
    painter.translate(0, baseline - QFontMetricsF(font, &client).ascent());
    painter.setFont(font);
    client.style()->drawItemText(&painter, box, (flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop,
                                 client.palette(), Enabled(), text, QPalette::WindowText);
    painter.restore();
}
