/*
 * Forwards a control's properties to the one Qt widget it owns and reads most of them back from
 * there, so the widget's state is the control's state. The constructor puts the widget on the
 * form's client area and enters it in a table shared by all controls, which FromHandle searches;
 * the destructor takes it out again. Position goes one way only: the base keeps it and Moved
 * passes it on.
 */
#include "TWinControl.h"

#include "ClientArea.h"
#include "QtConvert.h"
#include "TForm.h"

#include <QPalette>
#include <QWidget>

#include <unordered_map>

namespace {

std::unordered_map<const QWidget*, TWinControl*>& controls()
{
    static std::unordered_map<const QWidget*, TWinControl*> byWidget;
    return byWidget;
}

} // namespace

TWinControl::TWinControl(TComponent* owner, std::unique_ptr<QWidget> widget)
    : TControl(owner, 0, 0), widget_(std::move(widget))
{
    if (auto* form = dynamic_cast<TForm*>(owner))
        widget_->setParent(form->ClientHandle());
    controls()[widget_.get()] = this;
}

TWinControl::~TWinControl()
{
    // This body runs before widget_ is destroyed, so the widget still has its parent here, and
    // FromHandle stops finding the control before its widget goes.
    if (auto* client = dynamic_cast<ClientArea*>(widget_->parentWidget()))
        client->Forget(this);
    controls().erase(widget_.get());
}

TWinControl* TWinControl::FromHandle(const QWidget* widget)
{
    const auto found = controls().find(widget);
    return found != controls().end() ? found->second : nullptr;
}

int32_t TWinControl::Width() const
{
    return widget_->width();
}

int32_t TWinControl::Height() const
{
    return widget_->height();
}

void TWinControl::Resize(int32_t width, int32_t height)
{
    widget_->resize(ToQtLength(width), ToQtLength(height));
}

void TWinControl::Moved()
{
    widget_->move(ToQtCoordinate(Left()), ToQtCoordinate(Top()));
}

bool TWinControl::Visible() const
{
    // The widget's own flag, not isVisible: a control set visible on a form not yet shown counts
    // as visible.
    return !widget_->isHidden();
}

void TWinControl::SetVisible(bool visible)
{
    widget_->setVisible(visible);
}

bool TWinControl::Enabled() const
{
    // Set only by disabling the widget itself, so a disabled parent does not make this false.
    return !widget_->testAttribute(Qt::WA_ForceDisabled);
}

void TWinControl::SetEnabled(bool enabled)
{
    // Qt moves the focus on to another widget when it disables the focused one, so the focus must
    // be cleared first.
    if (!enabled && widget_->hasFocus())
        widget_->clearFocus();
    widget_->setEnabled(enabled);
}

void TWinControl::UseBoxColours()
{
    // A palette of these roles only: every other still comes from the form and the application.
    // The style draws the inner lower and right edge of a sunken border in the window role,
    // which on the form is the form's colour; a box's border is in the system's 3-D colours.
    const QPalette inherited = widget_->palette();
    QPalette palette;
    palette.setColor(QPalette::Disabled, QPalette::Base, inherited.color(QPalette::Active, QPalette::Base));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, inherited.color(group, QPalette::Button));
    widget_->setPalette(palette);
}

bool TWinControl::Focused() const
{
    return widget_->hasFocus();
}

void TWinControl::SetCursor(TCursor cursor)
{
    if (cursor == crHandPoint)
        widget_->setCursor(Qt::PointingHandCursor);
    else
        widget_->unsetCursor();
}

void TWinControl::SetFont(const TFont& font)
{
    widget_->setFont(ToQFont(font));
}

void TWinControl::SetAccessibleName(const std::string& name)
{
    widget_->setAccessibleName(QString::fromStdString(name));
}

void TWinControl::SetAccessibleDescription(const std::string& description)
{
    widget_->setAccessibleDescription(QString::fromStdString(description));
}
