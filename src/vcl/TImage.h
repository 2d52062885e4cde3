#pragma once

#include "TControl.h"

#include <string>

/// A picture drawn opaque at its top-left corner. A click is a left press on it and a release
/// inside it where it is at that moment, whatever other buttons do meanwhile; the second press
/// of a double-click is no click; a hidden picture takes no clicks.
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);

    /// Loads the picture from a resource path such as ":/res/asteroid.bmp".
    void SetPicture(const std::string& resource);
    /// Makes the component as large as its picture.
    void SetAutoSize(bool autoSize);
};
