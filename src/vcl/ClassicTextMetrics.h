#pragma once

class QFont;

/// A line of text in a font measured by the font's own Windows metrics (the OS/2 table's
/// usWinAscent and usWinDescent) at the font's pixel size, to a 64th of a pixel. FreeType's
/// hinted metrics round these differently from one release to the next; the font's tables do
/// not change, so a caption measured and set by them comes out the same on every platform.
struct ClassicLineMetrics {
    double ascent = 0;
    double descent = 0;

    /// The height the classic desktop gives a line: the ascent and the descent each rounded up.
    int height() const;
    /// The whole pixel the baseline stands on, from the top of a box of the given height, when
    /// the line is centred in it.
    int baseline(int boxHeight) const;
};

/// The font's line as above; a font without those metrics is measured by Qt.
ClassicLineMetrics classicLineMetrics(const QFont& font);
