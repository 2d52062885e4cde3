#pragma once

#include "TComponent.h"
#include "TFont.h"

#include <cstdint>
#include <string>

enum TCursor : int32_t { crDefault = 0, crHandPoint = -21 };

/// A component with a place on a form: a windowed control (TWinControl) or one its form draws
/// (TGraphicControl). The control keeps the exact 32-bit position; where it stands on the
/// screen is that position clamped into what Qt's geometry can hold.
class TControl : public TComponent {
public:
    ~TControl() override;

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    void SetLeft(int32_t left);
    void SetTop(int32_t top);
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;

    virtual void SetCursor(TCursor cursor) = 0;
    virtual void SetFont(const TFont& font) = 0;
    /// What an accessibility client reads as the control's name.
    virtual void SetAccessibleName(const std::string& name) = 0;
    virtual void SetAccessibleDescription(const std::string& description) = 0;

    /// Runs the click handler through the one event dispatch.
    virtual void Click();
    void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

    /// Moves made while a handler runs reach the screen once the outermost handler has
    /// returned, so that an object a tick sends to the ground and back to the top moves once.
    /// The dispatch calls this then; Left and Top give the new place at once.
    static void PlaceMoved();
    /// A coordinate as Qt can hold it: far beyond any screen, yet far inside Qt's int
    /// geometry, whose right edge is x + w - 1.
    static int ToQtCoordinate(int32_t coordinate);
    static int ToQtLength(int32_t length);

protected:
    TControl(TComponent* owner, int32_t left, int32_t top);
    /// Gives the control its new size at once.
    virtual void Resize(int32_t width, int32_t height) = 0;
    /// Shows the control at Left and Top.
    virtual void Moved() = 0;

private:
    void Place();

    int32_t left_ = 0;
    int32_t top_ = 0;
    bool waitingToMove_ = false;
    TNotifyEvent onClick_;
};
