#pragma once

// The layer's own conversions to Qt's types, for its sources only: the game and the tests see
// colours and fonts as the layout stores them.

#include "TFont.h"

class QColor;
class QFont;

/// Red, green and blue of a stored colour.
QColor ToQColor(TColor color);

/// The Qt font that draws it: the layout's Windows font names map to installed fonts of the
/// same metrics.
QFont ToQFont(const TFont& font);
