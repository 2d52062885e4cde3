#include "TMainMenu.h"

#include "TApplication.h"
#include "TForm.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// Letters and digits share their key codes with Qt; F1 to F24 are 112 to 135.
QKeySequence toKeySequence(TShortCut shortCut)
{
    const int code = shortCut & 0xFF;
    int key = 0;
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        key = code;
    else if (code >= 112 && code <= 135)
        key = Qt::Key_F1 + (code - 112);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (shortCut & scShift)
        modifiers |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (shortCut & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), action_(std::make_unique<QAction>())
{
    QObject::connect(action_.get(), &QAction::triggered, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    // The menu goes first: it refers to the actions of the items within it.
    menu_.reset();
}

std::string TMenuItem::Caption() const
{
    return action_->text().toStdString();
}

void TMenuItem::SetCaption(const std::string& caption)
{
    action_->setText(QString::fromStdString(caption));
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    shortCut_ = shortCut;
    action_->setShortcut(toKeySequence(shortCut));
    action_->setShortcutContext(Qt::WindowShortcut);
}

void TMenuItem::Add(TMenuItem* item)
{
    if (!menu_) {
        menu_ = std::make_unique<QMenu>();
        action_->setMenu(menu_.get());
    }
    menu_->addAction(item->Handle());
}

void TMenuItem::Click()
{
    DispatchEvent(onClick_, this);
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), bar_(nullptr)
{
    if (auto* form = dynamic_cast<TForm*>(owner))
        bar_ = form->Handle()->menuBar();
}

void TMainMenu::Add(TMenuItem* item)
{
    if (bar_)
        bar_->addAction(item->Handle());
}
