#include "TFont.h"

#include <QColor>
#include <QFont>

QColor ToQColor(TColor color)
{
    const auto c = static_cast<uint32_t>(color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont ToQFont(const TFont& font)
{
    QFont f(QString::fromStdString(font.Name));
    f.setPixelSize(font.Height < 0 ? -font.Height : font.Height);
    f.setBold(font.Bold);
    return f;
}

void InstallFontSubstitutes()
{
    // fontconfig maps "Times New Roman" to Liberation Serif by itself; "MS Sans Serif" it does
    // not know, and Liberation Sans has the metrics of its successor, Arial.
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
}
