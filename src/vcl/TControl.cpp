#include "TControl.h"

#include "Dispatch.h"
#include "QtConvert.h"
#include "TForm.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Far beyond any screen, yet far inside Qt's int geometry, whose right edge is x + w - 1.
constexpr int32_t kQtCoordinateLimit = 1'000'000;

int toQt(int32_t coordinate)
{
    return std::clamp(coordinate, -kQtCoordinateLimit, kQtCoordinateLimit);
}

std::unordered_map<const QWidget*, TControl*>& controls()
{
    static std::unordered_map<const QWidget*, TControl*> byWidget;
    return byWidget;
}

// Controls moved by the running handler, in the order they were first moved.
std::vector<TControl*>& waitingToMove()
{
    static std::vector<TControl*> controls;
    return controls;
}

} // namespace

TControl::TControl(TComponent* owner, std::unique_ptr<QWidget> widget)
    : TComponent(owner), widget_(std::move(widget))
{
    if (auto* form = dynamic_cast<TForm*>(owner))
        widget_->setParent(form->ClientHandle());
    left_ = widget_->x();
    top_ = widget_->y();
    controls()[widget_.get()] = this;
}

TControl::~TControl()
{
    controls().erase(widget_.get());
    if (waitingToMove_)
        std::erase(waitingToMove(), this);
}

TControl* TControl::FromHandle(const QWidget* widget)
{
    const auto found = controls().find(widget);
    return found != controls().end() ? found->second : nullptr;
}

int32_t TControl::Width() const
{
    return widget_->width();
}

int32_t TControl::Height() const
{
    return widget_->height();
}

void TControl::SetLeft(int32_t left)
{
    if (left == left_)
        return;
    left_ = left;
    Place();
}

void TControl::SetTop(int32_t top)
{
    if (top == top_)
        return;
    top_ = top;
    Place();
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    left_ = left;
    top_ = top;
    widget_->resize(std::clamp(width, 0, kQtCoordinateLimit), std::clamp(height, 0, kQtCoordinateLimit));
    Place();
}

void TControl::Place()
{
    if (!HandlerRunning()) {
        widget_->move(toQt(left_), toQt(top_));
        return;
    }
    if (waitingToMove().empty())
        WhenHandlersReturn(&TControl::PlaceMoved);
    if (!waitingToMove_)
        waitingToMove().push_back(this);
    waitingToMove_ = true;
}

void TControl::PlaceMoved()
{
    // Taken out first: a move may send events, but no handler runs from them.
    std::vector<TControl*> moved;
    moved.swap(waitingToMove());
    for (TControl* control : moved) {
        control->waitingToMove_ = false;
        control->widget_->move(toQt(control->left_), toQt(control->top_));
    }
}

bool TControl::Visible() const
{
    return !widget_->isHidden();
}

void TControl::SetVisible(bool visible)
{
    widget_->setVisible(visible);
}

bool TControl::Enabled() const
{
    return !widget_->testAttribute(Qt::WA_ForceDisabled);
}

void TControl::SetEnabled(bool enabled)
{
    if (!enabled && widget_->hasFocus())
        widget_->clearFocus();
    widget_->setEnabled(enabled);
}

void TControl::UseBoxColours()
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

bool TControl::Focused() const
{
    return widget_->hasFocus();
}

void TControl::SetCursor(TCursor cursor)
{
    if (cursor == crHandPoint)
        widget_->setCursor(Qt::PointingHandCursor);
    else
        widget_->unsetCursor();
}

void TControl::SetFont(const TFont& font)
{
    widget_->setFont(ToQFont(font));
}

void TControl::SetAccessibleName(const std::string& name)
{
    widget_->setAccessibleName(QString::fromStdString(name));
}

void TControl::SetAccessibleDescription(const std::string& description)
{
    widget_->setAccessibleDescription(QString::fromStdString(description));
}

void TControl::Click()
{
    DispatchEvent(onClick_, this);
}
