#pragma once

#include "TGraphicControl.h"

#include <memory>
#include <string>

/// A picture drawn opaque at its top-left corner. A click is a left press on it and a release
/// inside it where it is at that moment, whatever other buttons do meanwhile; the second press
/// of a double-click is no click; a hidden picture takes no clicks.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    /// Loads the picture from a resource path such as ":/res/asteroid.bmp".
    void SetPicture(const std::string& resource);
    /// Makes the component as large as its picture.
    void SetAutoSize(bool autoSize);

    void Paint(QPainter& painter, const QWidget& client) const override;
    bool TakesClicks() const override { return true; }
    /// A picture without transparency that fills its whole box hides the field beneath it.
    bool Opaque() const override;

private:
    void Fit();

    struct Picture;
    std::unique_ptr<Picture> picture_;
    bool autoSize_ = false;
};
