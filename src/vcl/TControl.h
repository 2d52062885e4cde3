#pragma once

#include "TComponent.h"
#include "TFont.h"

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

enum TCursor : int32_t { crDefault = 0, crHandPoint = -21 };

/// A component with a place on a form. It wraps one Qt widget, which holds its properties,
/// except the exact 32-bit position: Qt's geometry holds less, so the control keeps Left and
/// Top and hands Qt a value clamped into what it can hold.
class TControl : public TComponent {
public:
    ~TControl() override;

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const;
    int32_t Height() const;
    void SetLeft(int32_t left);
    void SetTop(int32_t top);
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    /// A focused control that disables itself hands the focus to its form, not to the next field.
    void SetEnabled(bool enabled);
    bool Focused() const;

    void SetCursor(TCursor cursor);
    virtual void SetFont(const TFont& font);
    /// What an accessibility client reads as the control's name.
    void SetAccessibleName(const std::string& name);
    void SetAccessibleDescription(const std::string& description);

    /// Runs the click handler through the one event dispatch.
    virtual void Click();
    void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

    /// The Qt widget behind the control.
    QWidget* Handle() const { return widget_.get(); }
    /// The control whose widget this is, or nullptr.
    static TControl* FromHandle(const QWidget* widget);
    /// Moves made while a handler runs reach Qt once the outermost handler has returned, so
    /// that an object a tick sends to the ground and back to the top moves once on the screen.
    /// The dispatch calls this then; Left and Top give the new place at once.
    static void PlaceMoved();

protected:
    /// Places the widget on the owner's client area, if the owner is a form.
    TControl(TComponent* owner, std::unique_ptr<QWidget> widget);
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
    void Place();

    std::unique_ptr<QWidget> widget_;
    int32_t left_ = 0;
    int32_t top_ = 0;
    bool waitingToMove_ = false;
    TNotifyEvent onClick_;
};
