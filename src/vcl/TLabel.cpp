#include "TLabel.h"

#include "QtConvert.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEvent>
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

// A caption is drawn with every glyph fitted to whole pixels by the font's own hints, and
// without kerning.
QFont captionFont(QFont font)
{
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font;
}

// The font at scale times its size.
QFont scaledFont(QFont font, qreal scale, const QPaintDevice* device)
{
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * scale * 72 / device->logicalDpiY());
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// A label in the form's colour over whatever lies beneath it. It fills its background itself
// rather than through Qt's automatic fill: Qt counts a self-filling widget as opaque and works
// out anew, after every move of a sibling (each tick), the region its opaque children cover.
class CaptionBox : public QLabel {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), palette().brush(backgroundRole()));
        const QTransform device = p.deviceTransform();
        if (device.type() <= QTransform::TxTranslate || device.type() > QTransform::TxScale ||
            device.m11() != device.m22()) {
            p.end();
            QLabel::paintEvent(event);
            return;
        }
        // On a high-density screen Qt lays a caption out in the font at its own size, where
        // the glyphs are fitted to whole pixels, and enlarges the layout; the glyphs drawn at the
        // larger size no longer fill the places fitted for them (a colon stands off its word).
        // Here the caption is laid out and drawn in device pixels, in the font at the larger
        // size. Fitted at a larger size, this font's glyphs are wider for their size than at
        // the layout's (whose sizes the labels store), so where the caption would overrun its
        // label its glyphs stand evenly closer, by what it takes to fit. The room is the whole
        // device pixels within the label's size, wherever the label stands between them.
        const qreal scale = device.m11();
        const QSize room(qFloor(width() * scale), qFloor(height() * scale));
        QFont large = scaledFont(font(), scale, this);
        const qreal overrun = QFontMetricsF(large, this).horizontalAdvance(text()) - room.width();
        if (overrun > 0 && !text().isEmpty())
            large.setLetterSpacing(QFont::AbsoluteSpacing, -overrun / text().size());
        p.scale(1 / scale, 1 / scale);
        p.setFont(large);
        int flags = QStyle::visualAlignment(layoutDirection(), alignment());
        if (buddy()) {
            flags |= Qt::TextShowMnemonic;
            if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this))
                flags |= Qt::TextHideMnemonic;
        }
        style()->drawItemText(&p, QRect(QPoint(0, 0), room), flags, palette(), isEnabled(), text(),
                              foregroundRole());
    }
};

} // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner, std::make_unique<CaptionBox>())
{
    // A label's text is read through its caption; it must not swallow presses meant for others.
    Handle()->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only these two are the label's own; the rest of the font still comes from the form.
    Handle()->setFont(captionFont(QFont()));
    AutoSize();
}

std::string TLabel::Caption() const
{
    return HandleAs<QLabel>()->text().toStdString();
}

void TLabel::SetCaption(const std::string& caption)
{
    const QString value = QString::fromStdString(caption);
    if (value == HandleAs<QLabel>()->text())
        return;
    HandleAs<QLabel>()->setText(value);
    AutoSize();
}

void TLabel::SetFocusControl(TControl* control)
{
    HandleAs<QLabel>()->setBuddy(control ? control->Handle() : nullptr);
}

void TLabel::SetFont(const TFont& font)
{
    Handle()->setFont(captionFont(ToQFont(font)));
    AutoSize();
}

void TLabel::AutoSize()
{
    const QFontMetricsF metrics(Handle()->font());
    Handle()->resize(qCeil(metrics.horizontalAdvance(HandleAs<QLabel>()->text())),
                     qCeil(metrics.ascent()) + qCeil(metrics.descent()));
}
