/*
 * Gives the controls that are drawn by a client area, and so have no widget, a place in the
 * accessibility tree beside the windowed ones. The client area's interface lists the exposed drawn
 * controls first and its child widgets after them, and interfaceOf makes a drawn control's
 * interface on first request. One shared map remembers these interfaces until the client area
 * reports the control removed. Labels and the controls they name are linked from both ends, by
 * relations() and LabelsOf.
 */
#include "AccessibleGraphic.h"

#include "ClientArea.h"
#include "Modal.h"
#include "TImage.h"
#include "TLabel.h"
#include "TWinControl.h"

#include <QAccessibleWidget>

#include <unordered_map>

namespace {

// One interface a drawn control, made when first asked for and deleted as the control leaves.
std::unordered_map<const TGraphicControl*, QAccessible::Id>& interfaces()
{
    // Ids are kept, not pointers, because Qt owns a registered interface; an id it no longer knows
    // looks up to null.
    static std::unordered_map<const TGraphicControl*, QAccessible::Id> ids;
    return ids;
}

void forget(const TGraphicControl* control)
{
    const auto found = interfaces().find(control);
    if (found == interfaces().end())
        return;
    const QAccessible::Id id = found->second;
    // The entry goes first, so the map does not name an interface that is being deleted.
    interfaces().erase(found);
    QAccessible::deleteAccessibleInterface(id);
}

// A control drawn by its client area. A picture can be pressed: that is a click on it, through
// the same dispatch as the mouse's, refused where the mouse could not click: while it is hidden
// or disabled, or a modal window is open.
class GraphicAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit GraphicAccessible(TGraphicControl* control) : control_(control) {}

    // client() is the parent, and the methods that use it do so unchecked, so they may be called
    // only while this is true.
    bool isValid() const override { return control_->Parent() != nullptr; }
    // With no object to look it up by, Qt finds this interface through its id, which is why
    // interfaceOf registers it by hand.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return client()->window()->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(client()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Description)
            return QString::fromStdString(control_->AccessibleDescription());
        if (type != QAccessible::Name)
            return {};
        // A given name wins. A label without one is read by its caption of the moment, and any
        // other control without one has an empty name.
        if (!control_->AccessibleName().empty())
            return QString::fromStdString(control_->AccessibleName());
        if (const auto* label = dynamic_cast<const TLabel*>(control_))
            return QString::fromStdString(label->Caption());
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        // DrawnRect is in the client area's coordinates and Qt wants the screen's, so the corner
        // is mapped and the size kept.
        const QRect drawn = client()->DrawnRect(control_);
        return {client()->mapToGlobal(drawn.topLeft()), drawn.size()};
    }
    QAccessible::Role role() const override
    {
        if (dynamic_cast<const TImage*>(control_))
            return QAccessible::Graphic;
        if (dynamic_cast<const TLabel*>(control_))
            return QAccessible::StaticText;
        return QAccessible::Client;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !control_->Visible() || !client()->isVisible();
        // A picture 75 pixels high with its top at -25 still shows 50 pixels and is not offscreen;
        // at -75 it would be.
        state.offscreen = !client()->rect().intersects(client()->DrawnRect(control_));
        state.disabled = !control_->Enabled();
        state.readOnly = dynamic_cast<const TLabel*>(control_) != nullptr;
        return state;
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> related;
        const auto* label = dynamic_cast<const TLabel*>(control_);
        // The pair says what the other object is to this one: the field is labelled by this label.
        // LabelsOf reports the same link from the field's end.
        if ((match & QAccessible::Labelled) && label && label->FocusControl())
            if (QAccessibleInterface* named = AccessibleControl(label->FocusControl()))
                related.append({named, QAccessible::Labelled});
        return related;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt asks here before it offers actions, so a control that takes no clicks is not
        // presented as one to press.
        if (type == QAccessible::ActionInterface && control_->TakesClicks())
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // The list of actions stays the same while the control is hidden or disabled, so the
        // conditions are tested at the press itself, and a refused press does nothing.
        if (action == pressAction() && control_->Visible() && control_->Enabled() &&
            !BlockedByModal(client()))
            control_->Click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ClientArea* client() const { return control_->Parent(); }

    TGraphicControl* control_;
};

QAccessibleInterface* interfaceOf(TGraphicControl* control)
{
    // Callers must be ready for null: a control without a parent or a decorative one has no
    // interface.
    if (!control->Parent() || control->Decorative())
        return nullptr;
    const auto found = interfaces().find(control);
    if (found != interfaces().end())
        return QAccessible::accessibleInterface(found->second);
    // Set before the control enters the map, so that its removal is sure to reach forget. Later
    // calls pass the same function again.
    ClientArea::SetWhenRemoved(forget);
    auto* made = new GraphicAccessible(control);
    interfaces()[control] = QAccessible::registerAccessibleInterface(made);
    return made;
}

// The client area: the drawn controls lie under the windowed ones, so they come first.
class ClientAccessible : public QAccessibleWidget {
public:
    explicit ClientAccessible(ClientArea* client) : QAccessibleWidget(client, QAccessible::Client) {}

    int childCount() const override { return drawnCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<TGraphicControl*> drawn = client()->Exposed();
        // A negative index would pass the next test and read before the start of the vector.
        if (index < 0)
            return nullptr;
        if (index < static_cast<int>(drawn.size()))
            return interfaceOf(drawn[index]);
        // With two drawn controls, index 3 is the widget child 1. The list is read afresh on each
        // call, so an index holds only until the exposed controls change.
        return QAccessibleWidget::child(index - static_cast<int>(drawn.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const std::vector<TGraphicControl*> drawn = client()->Exposed();
        // Comparing pointers works because interfaceOf returns the same kept interface each time;
        // the search may make interfaces for the controls it passes.
        for (size_t i = 0; i < drawn.size(); ++i)
            if (interfaceOf(drawn[i]) == child)
                return static_cast<int>(i);
        const int windowed = QAccessibleWidget::indexOfChild(child);
        // Not found must stay -1: with two drawn controls, adding the offset would turn it into 1,
        // the index of a drawn one.
        return windowed < 0 ? -1 : windowed + static_cast<int>(drawn.size());
    }
    // The topmost shown child at the point: the later ones stand over the earlier ones.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* c = child(i);
            // child() can give null for a drawn control. The point and rect() are both in screen
            // coordinates.
            if (c && !c->state().invisible && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

private:
    ClientArea* client() const { return static_cast<ClientArea*>(widget()); }
    int drawnCount() const { return static_cast<int>(client()->Exposed().size()); }
};

} // namespace

QAccessibleInterface* AccessibleClientArea(QObject* object)
{
    auto* client = dynamic_cast<ClientArea*>(object);
    return client ? new ClientAccessible(client) : nullptr;
}

// A drawn control's interface comes from the map here, a windowed one's from Qt through its
// handle. A null control passes both casts and gives null.
QAccessibleInterface* AccessibleControl(TControl* control)
{
    if (auto* drawn = dynamic_cast<TGraphicControl*>(control))
        return interfaceOf(drawn);
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
        return QAccessible::queryAccessibleInterface(windowed->Handle());
    return nullptr;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> LabelsOf(const QWidget* widget)
{
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> labels;
    const TWinControl* named = TWinControl::FromHandle(widget);
    const auto* client = widget ? dynamic_cast<const ClientArea*>(widget->parentWidget()) : nullptr;
    if (!named || !client)
        return labels;
    // Only labels on the widget's own parent are searched, so a label on another client area is
    // not reported. Several labels may name one control, and each gets its pair.
    for (int i = 0; i < client->Count(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(client->At(i)); label && label->FocusControl() == named)
            if (QAccessibleInterface* iface = interfaceOf(label))
                labels.append({iface, QAccessible::Label});
    return labels;
}
