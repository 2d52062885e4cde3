#include "TLabel.h"

#include "QtConvert.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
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

// A label in the form's colour over whatever lies beneath it. It fills its background itself
// rather than through Qt's automatic fill: Qt counts a self-filling widget as opaque and works
// out anew, after every move of a sibling (each tick), the region its opaque children cover.
class CaptionBox : public QLabel {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter(this).fillRect(event->rect(), palette().brush(backgroundRole()));
        QLabel::paintEvent(event);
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
