/*
 * Keeps the properties of a control that has no window and reports changes to the client area,
 * which it joins on construction if its owner is a form. With any other owner parent_ stays null,
 * and the setters merely store their values.
 */
#include "TGraphicControl.h"

#include "ClientArea.h"
#include "TForm.h"

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner, 0, 0)
{
    if (auto* form = dynamic_cast<TForm*>(owner)) {
        parent_ = form->Client();
        parent_->Add(this);
    }
}

TGraphicControl::~TGraphicControl()
{
    // A form destroys its components before its window, so the client area still exists here.
    if (parent_)
        parent_->Remove(this);
}

void TGraphicControl::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    if (parent_)
        parent_->ShownOrHidden(this);
}

void TGraphicControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Invalidate();
}

void TGraphicControl::SetFont(const TFont& font)
{
    font_ = font;
    Invalidate();
}

void TGraphicControl::SetAccessibleName(const std::string& name)
{
    accessibleName_ = name;
    if (parent_)
        parent_->Renamed(this);
}

void TGraphicControl::Invalidate()
{
    if (parent_)
        parent_->Repaint(this);
}

void TGraphicControl::Resize(int32_t width, int32_t height)
{
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    if (parent_)
        parent_->Resized(this);
}

void TGraphicControl::Moved()
{
    if (parent_)
        parent_->Moved(this);
}
