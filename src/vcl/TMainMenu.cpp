#include "TMainMenu.h"

#include "Dispatch.h"
#include "Modal.h"
#include "TForm.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <functional>

namespace {

// Letters and digits share their key codes with Qt; F1 to F24 are 112 to 135.
constexpr int kF1 = 112;

QKeySequence toKeySequence(TShortCut shortCut)
{
    const int code = shortCut & 0xFF;
    int key = 0;
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        key = code;
    else if (code >= kF1 && code <= kF1 + 23)
        key = Qt::Key_F1 + (code - kF1);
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

// The inverse: 0 for anything toKeySequence does not make.
TShortCut toShortCut(const QKeySequence& sequence)
{
    if (sequence.count() != 1)
        return 0;
    const QKeyCombination combination = sequence[0];
    const int key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    TShortCut shortCut = 0;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        shortCut = TShortCut(key);
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        shortCut = TShortCut(kF1 + (key - Qt::Key_F1));
    else
        return 0;
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return 0;
    if (modifiers & Qt::ShiftModifier)
        shortCut |= scShift;
    if (modifiers & Qt::ControlModifier)
        shortCut |= scCtrl;
    if (modifiers & Qt::AltModifier)
        shortCut |= scAlt;
    return shortCut;
}

// Keys and clicks that can end the use of the menu from the keyboard. (While a menu closes,
// the bar is for a moment without a highlighted title; that is no end.)
bool mayEndMenuUse(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return true;
    default:
        return false;
    }
}

// Hears every press of a mouse button the application delivers, while installed as its filter.
class Presses : public QObject {
public:
    explicit Presses(std::function<void(QObject*)> pressed) : pressed_(std::move(pressed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            pressed_(watched);
        return false;
    }

private:
    std::function<void(QObject*)> pressed_;
};

// Used from the keyboard (Alt, or Alt with a menu's letter), Qt's menu bar takes the keyboard
// focus, and when it is done it hands the focus back only to a widget that had it. With nothing
// focused before, as in play, it kept the focus unseen, and a plain letter then opened its
// menu. This bar lets go of the focus itself once it is no longer in use, back to the widget
// that had it before. Qt forgets that widget when the window stops being active in the middle
// of the bar's use, and the bar, no longer in use, is then given the focus again when the
// window is active once more. Nor does Qt end the bar's use when a press elsewhere in the window
// leaves it highlighted, as the classic desktop does.
class MenuBar : public QMenuBar {
public:
    MenuBar()
    {
        watch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != this)
                lastFocus_ = now;
        });
    }

    // The focus moves while a widget is taken down, after this class's part of it is gone.
    ~MenuBar() override { disconnect(watch_); }

    void letGo()
    {
        if (window()->focusWidget() != this || activeAction() || QApplication::activePopupWidget())
            return;
        handBack();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                returnTo_ = lastFocus_;
        }
        const bool handled = QMenuBar::event(event);
        if (mayEndMenuUse(event) || event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            letGo();
        // While the bar has the keys, a press of any button elsewhere in its window ends its
        // use, as a click beside an open menu closes it; the press goes on to what is under it.
        if (event->type() == QEvent::FocusIn)
            qApp->installEventFilter(&presses_);
        if (event->type() == QEvent::FocusOut)
            qApp->removeEventFilter(&presses_);
        return handled;
    }

private:
    void handBack()
    {
        if (returnTo_ && returnTo_->window() == window() && returnTo_->isEnabled() && returnTo_->isVisible())
            returnTo_->setFocus(Qt::MenuBarFocusReason);
        else
            clearFocus();
    }

    void pressed(QObject* on)
    {
        if (on != this && on->isWidgetType() && static_cast<QWidget*>(on)->window() == window() &&
            hasFocus() && !QApplication::activePopupWidget())
            handBack();
    }

    // The widget that last had the keyboard other than the bar, and the one that had it when
    // the bar took it.
    QPointer<QWidget> lastFocus_;
    QPointer<QWidget> returnTo_;
    QMetaObject::Connection watch_;
    Presses presses_{[this](QObject* on) { pressed(on); }};
};

// A menu of the bar: choosing an item, or a click beside it, closes it and ends the bar's use
// from within the menu's own handling of the key or click.
class DropDown : public QMenu {
public:
    explicit DropDown(QAction* opener) : opener_(opener) {}

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QMenu::event(event);
        if (mayEndMenuUse(event))
            for (QObject* user : opener_->associatedObjects())
                if (auto* bar = dynamic_cast<MenuBar*>(user))
                    bar->letGo();
        return handled;
    }

private:
    QAction* opener_;
};

} // namespace

TShortCut TextToShortCut(const std::string& text)
{
    return toShortCut(QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText));
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), action_(std::make_unique<QAction>())
{
    QObject::connect(action_.get(), &QAction::triggered, [this] {
        if (!CommandsBlocked())
            Click();
    });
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

TShortCut TMenuItem::ShortCut() const
{
    return toShortCut(action_->shortcut());
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    action_->setShortcut(toKeySequence(shortCut));
    action_->setShortcutContext(Qt::WindowShortcut);
}

void TMenuItem::Add(TMenuItem* item)
{
    if (!menu_) {
        menu_ = std::make_unique<DropDown>(action_.get());
        action_->setMenu(menu_.get());
    }
    menu_->addAction(item->Handle());
}

void TMenuItem::Click()
{
    DispatchEvent(onClick_, this);
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner)
{
    if (auto* form = dynamic_cast<TForm*>(owner)) {
        bar_ = std::make_unique<MenuBar>();
        form->Handle()->setMenuBar(bar_.get());
    }
}

TMainMenu::~TMainMenu() = default;

void TMainMenu::Add(TMenuItem* item)
{
    if (bar_)
        bar_->addAction(item->Handle());
}
