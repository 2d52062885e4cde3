#pragma once

#include <cstdint>
#include <string>

class QColor;
class QFont;

/// A colour as the platform stores it: 0x00BBGGRR.
using TColor = int32_t;

/// Red, green and blue of a stored colour.
QColor ToQColor(TColor color);

/// A font as the layout names it. Height is negative: the character height in pixels, without
/// the internal leading, which is the em size Qt calls pixel size.
struct TFont {
    std::string Name = "MS Sans Serif";
    int32_t Height = -11;
    bool Bold = false;
};

/// The Qt font that draws it: the layout's Windows font names map to installed fonts of the
/// same metrics.
QFont ToQFont(const TFont& font);
