#pragma once

#include "TWinControl.h"

#include <cstdint>
#include <string>

/// A push button with a caption and a glyph left of it. Clicked by the mouse, or by Space,
/// Return or the keypad's Enter while it has the focus.
class TBitBtn : public TWinControl {
public:
    explicit TBitBtn(TComponent* owner);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    /// The glyph bitmap holds numGlyphs images side by side: the first shown while enabled,
    /// the second while disabled. Its lower-left pixel's colour is drawn as transparent.
    void SetGlyph(const std::string& resource, int32_t numGlyphs);
};
