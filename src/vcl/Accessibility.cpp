#include "Accessibility.h"

#include "AccessibilityBus.h"
#include "AccessibleText.h"
#include "Announce.h"
#include "Modal.h"
#include "TControl.h"
#include "TImage.h"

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
        if (action == pressAction() && !BlockedByModal(widget()))
            button()->click();
        else if (action != pressAction() && !FocusRefused(action, widget()))
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A falling object: pressing it is a click on it, through the same dispatch as the mouse's,
// refused where the mouse could not click: while it is hidden or a modal window is open.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(TImage* image)
        : QAccessibleWidget(image->Handle(), QAccessible::Graphic), image_(image)
    {
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (image_->Visible() && !BlockedByModal(widget()))
            image_->Click();
    }

private:
    TImage* image_;
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object)
{
    if (QAccessibleInterface* announcement = AccessibleAnnouncement(object))
        return announcement;
    auto* widget = qobject_cast<QWidget*>(object);
    TControl* control = widget ? TControl::FromHandle(widget) : nullptr;
    if (!control)
        return nullptr;
    if (QAccessibleInterface* box = AccessibleTextBox(control))
        return box;
    if (auto* image = dynamic_cast<TImage*>(control))
        return new PictureAccessible(image);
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
