#pragma once

#include "TControl.h"

#include <optional>

class ClientArea;
class QPainter;
class QWidget;

/// A control without a window of its own: its form's client area draws it, over the controls
/// made before it and under every windowed control, and hands it the presses that fall on it.
/// Its own fields hold its properties.
class TGraphicControl : public TControl {
public:
    ~TGraphicControl() override;

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    bool Visible() const override { return visible_; }
    void SetVisible(bool visible) override;
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool enabled) override;

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor) override { cursor_ = cursor; }
    void SetFont(const TFont& font) override;
    const std::string& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const std::string& name) override;
    const std::string& AccessibleDescription() const { return accessibleDescription_; }
    void SetAccessibleDescription(const std::string& description) override
    {
        accessibleDescription_ = description;
    }

    /// Paints the control with the painter's origin at its top-left corner, clipped to it, in
    /// the colours and style of the client area it stands on.
    virtual void Paint(QPainter& painter, const QWidget& client) const = 0;
    /// Whether a press on the control is its own; else it falls to what lies beneath.
    virtual bool TakesClicks() const { return false; }
    /// Whether the control hides all that lies beneath its rectangle.
    virtual bool Opaque() const { return false; }
    /// Whether it only adorns the form: then assistive technology is not shown it.
    virtual bool Decorative() const { return false; }

    /// Told that a windowed control of its form is going, so that it keeps no pointer to it.
    virtual void Forget(const TControl*) {}

    /// The client area it stands on, or nullptr while its owner is no form.
    ClientArea* Parent() const { return parent_; }

protected:
    explicit TGraphicControl(TComponent* owner);
    /// Paints the control anew where it stands.
    void Invalidate();
    /// The font as set, if it was; else the control draws in its form's.
    const std::optional<TFont>& OwnFont() const { return font_; }

    void Resize(int32_t width, int32_t height) override;

private:
    void Moved() override;

    ClientArea* parent_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TCursor cursor_ = crDefault;
    std::optional<TFont> font_;
    std::string accessibleName_;
    std::string accessibleDescription_;
};
