#pragma once

#include "TComponent.h"

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QMenuBar;

/// A key with its modifiers as the layout stores it: the key code in the low byte, plus
/// scShift, scCtrl and scAlt.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

/// The shortcut a text such as "Ctrl+X", "F2" or "Shift+Alt+F12" names: a letter, a digit or
/// F1 to F24 after any of Shift+, Ctrl+ and Alt+. Any other text names none (0).
TShortCut TextToShortCut(const std::string& text);

/// One entry of a menu. An "&" in the caption marks the letter that chooses it; an item with
/// items of its own opens them as a menu.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TShortCut ShortCut() const;
    /// Works wherever the focus is in the window, shown beside the caption. A key that
    /// TextToShortCut would not name is no shortcut.
    void SetShortCut(TShortCut shortCut);
    void Add(TMenuItem* item);

    /// Runs the click handler through the one event dispatch, as choosing the item does.
    void Click();
    void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

    QAction* Handle() const { return action_.get(); }

private:
    std::unique_ptr<QAction> action_;
    std::unique_ptr<QMenu> menu_;
    TNotifyEvent onClick_;
};

/// The menu bar of the form that owns it.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

    void Add(TMenuItem* item);

private:
    std::unique_ptr<QMenuBar> bar_;
};
