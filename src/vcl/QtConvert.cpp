#include "QtConvert.h"

#include <QColor>
#include <QFont>

QColor ToQColor(TColor color)
{
    const auto c = static_cast<uint32_t>(color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

namespace {

// The layout's Windows fonts are drawn with installed fonts of the same metrics. They are
// asked for by their own names rather than through Qt's substitution, which would look up
// fallback fonts for the missing name as well as for the one drawn.
QString installedFamily(const std::string& name)
{
    if (name == "MS Sans Serif")
        return "Liberation Sans"; // the metrics of its successor, Arial
    if (name == "Times New Roman")
        return "Liberation Serif";
    return QString::fromStdString(name);
}

} // namespace

QFont ToQFont(const TFont& font)
{
    QFont f(installedFamily(font.Name));
    f.setPixelSize(font.Height < 0 ? -font.Height : font.Height);
    f.setBold(font.Bold);
    return f;
}
