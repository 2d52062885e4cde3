#pragma once

#include "TControl.h"

#include <memory>

class QWidget;

/// A control with a window of its own: it wraps one Qt widget, which holds its properties,
/// except the exact 32-bit position.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    int32_t Width() const override;
    int32_t Height() const override;
    bool Visible() const override;
    void SetVisible(bool visible) override;
    bool Enabled() const override;
    /// A focused control that disables itself hands the focus to its form, not to the next field.
    void SetEnabled(bool enabled) override;
    bool Focused() const;

    void SetCursor(TCursor cursor) override;
    void SetFont(const TFont& font) override;
    void SetAccessibleName(const std::string& name) override;
    void SetAccessibleDescription(const std::string& description) override;

    /// The Qt widget behind the control.
    QWidget* Handle() const { return widget_.get(); }
    /// The control whose widget this is, or nullptr.
    static TWinControl* FromHandle(const QWidget* widget);

protected:
    /// Places the widget on the owner's client area, if the owner is a form.
    TWinControl(TComponent* owner, std::unique_ptr<QWidget> widget);
    /// A text box is drawn on the system's window colour (white in the standard scheme) whether
    /// enabled or not, disabled with only its text greyed, in a sunken border of the system's
    /// 3-D colours whatever the form's colour.
    void UseBoxColours();
    /// The widget as the class the control made it of.
    template <class Widget>
    Widget* HandleAs() const
    {
        return static_cast<Widget*>(widget_.get());
    }

private:
    void Resize(int32_t width, int32_t height) override;
    void Moved() override;

    std::unique_ptr<QWidget> widget_;
};
