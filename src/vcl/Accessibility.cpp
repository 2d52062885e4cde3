/*
 * Gives Qt one factory that picks the accessible interface for an object: an announcement, a
 * client area, a text box or a button, tried in that order. A null answer leaves the object to
 * Qt's own choice. Only the button's interface is defined here, and it adds a press and a name
 * taken from the caption to what Qt's widget interface offers.
 */
#include "Accessibility.h"

#include "AccessibilityBus.h"
#include "AccessibleGraphic.h"
#include "AccessibleText.h"
#include "Announce.h"
#include "Modal.h"
#include "TWinControl.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A button: pressing it is a click on it, refused where the mouse's would be: while it is
// disabled or a modal window is open.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text type) const override
    {
        QString text = QAccessibleWidget::text(type);
        // A button with no name of its own is read by its caption without the shortcut mark, so
        // "&Start" gives "Start".
        if (type == QAccessible::Name && text.isEmpty())
            text = button()->text().remove(QLatin1Char('&'));
        return text;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        // A press refused here fails the second test as well, so it is dropped and does not reach
        // the base class. click() itself does nothing on a disabled button.
        if (action == pressAction() && !BlockedByModal(widget()))
            button()->click();
        else if (action != pressAction() && !FocusRefused(action, widget()))
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object)
{
    if (QAccessibleInterface* announcement = AccessibleAnnouncement(object))
        return announcement;
    if (QAccessibleInterface* client = AccessibleClientArea(object))
        return client;
    auto* widget = qobject_cast<QWidget*>(object);
    // A widget with no control of this layer behind it keeps Qt's own interface.
    TWinControl* control = widget ? TWinControl::FromHandle(widget) : nullptr;
    if (!control)
        return nullptr;
    if (QAccessibleInterface* box = AccessibleTextBox(control))
        return box;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return new ButtonAccessible(button);
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(accessibleFor);
    GuardAccessibilityBus();
}
