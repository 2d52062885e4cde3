#pragma once

#include <cstdint>
#include <string>

/// A colour as the platform stores it: 0x00BBGGRR.
using TColor = int32_t;

/// A font as the layout names it. Height is negative: the character height in pixels, without
/// the internal leading, which is the em size Qt calls pixel size.
struct TFont {
    std::string Name = "MS Sans Serif";
    int32_t Height = -11;
    bool Bold = false;
};
