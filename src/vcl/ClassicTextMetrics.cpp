#include "ClassicTextMetrics.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QtMath>

namespace {

// The OS/2 table's usWinAscent and usWinDescent: big-endian 16-bit words at these offsets.
constexpr int kWinAscent = 74;
constexpr int kWinDescent = 76;

int word(const QByteArray& table, int at)
{
    return (uchar(table[at]) << 8) | uchar(table[at + 1]);
}

// Font metrics are kept in 64ths of a pixel, as FreeType and Qt keep them.
double inSixtyFourths(double pixels)
{
    return qRound(pixels * 64) / 64.0;
}

} // namespace

int ClassicLineMetrics::height() const
{
    return qCeil(ascent) + qCeil(descent);
}

int ClassicLineMetrics::baseline(int boxHeight) const
{
    return qRound((boxHeight - (ascent + descent)) / 2 + ascent);
}

ClassicLineMetrics classicLineMetrics(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
    if (os2.size() >= kWinDescent + 2 && raw.unitsPerEm() > 0) {
        const double perUnit = raw.pixelSize() / raw.unitsPerEm();
        return {inSixtyFourths(word(os2, kWinAscent) * perUnit),
                inSixtyFourths(word(os2, kWinDescent) * perUnit)};
    }
    const QFontMetricsF metrics(font);
    return {metrics.ascent(), metrics.descent()};
}
