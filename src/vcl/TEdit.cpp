#include "TEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace {

bool hasShortcut(const QList<QAction*>& actions, const QKeySequence& pressed)
{
    for (const QAction* action : actions)
        if ((action->isEnabled() && action->shortcut() == pressed) ||
            (action->menu() && hasShortcut(action->menu()->actions(), pressed)))
            return true;
    return false;
}

bool isMenuShortcut(const QWidget* widget, const QKeyEvent* key)
{
    const QKeySequence pressed(key->keyCombination());
    for (const QMenuBar* bar : widget->window()->findChildren<QMenuBar*>())
        if (hasShortcut(bar->actions(), pressed))
            return true;
    return false;
}

class EditBox : public QLineEdit {
protected:
    bool event(QEvent* event) override
    {
        // A line edit claims Ctrl+X and the other editing keys before the menu sees them.
        if (event->type() == QEvent::ShortcutOverride &&
            isMenuShortcut(this, static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
        return QLineEdit::event(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        selectAll();
    }
};

} // namespace

TEdit::TEdit(TComponent* owner) : TControl(owner, std::make_unique<EditBox>())
{
    UseBoxColours();
    // Whoever changes the text, the program, the player or an accessibility client.
    QObject::connect(HandleAs<QLineEdit>(), &QLineEdit::textChanged, [this] { textRead_ = false; });
}

std::string TEdit::Text() const
{
    if (!textRead_) {
        text_ = HandleAs<QLineEdit>()->text().toStdString();
        textRead_ = true;
    }
    return text_;
}

void TEdit::SetText(const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (value != HandleAs<QLineEdit>()->text())
        HandleAs<QLineEdit>()->setText(value);
}
