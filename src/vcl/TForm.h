#pragma once

#include "TComponent.h"
#include "TFont.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class ClientArea;
class QMainWindow;
class QWidget;
class TWinControl;

/// A top-level window: a menu bar above a client area of fixed size on which the form's
/// controls stand. It owns its components.
class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    /// The outer top-left corner on the screen.
    void SetPosition(int32_t left, int32_t top);
    /// The client area's size; the window can be neither resized nor maximised.
    void SetClientSize(int32_t width, int32_t height);
    void SetColor(TColor color);
    void SetFont(const TFont& font);
    /// The window icon, from a resource path such as ":/res/krellum.ico".
    void SetIcon(const std::string& resource);
    /// Tab moves through the given controls in this order.
    void SetTabOrder(std::initializer_list<TWinControl*> controls);

    void Show();
    void Close();
    /// Tells assistive technology news that a screen reader speaks at once, whatever has the
    /// focus; nothing on the screen changes.
    void Announce(const std::string& news);

    /// True once the activation handler has run: the first time the window became the
    /// active form.
    bool Activated() const { return activated_; }
    void SetOnActivate(TNotifyEvent handler) { onActivate_ = std::move(handler); }

    QMainWindow* Handle() const { return window_.get(); }
    QWidget* ClientHandle() const;
    /// The client area, which draws the controls that have no window of their own.
    ::ClientArea* Client() const { return client_; }

    /// What the platform calls when the window becomes the active window.
    void Activate();
    /// What the platform calls when the window is maximised, made full screen or restored: a
    /// form is of fixed size, except while the desktop keeps it maximised or full screen.
    void FitToState();
    /// What the platform calls when the window's size changed.
    void Resized();
    /// Qt scales the stored position with the window and never brings a window back onto the
    /// screen (at 150 % on a 1366x768 screen its bottom stood at 829): where the window fits
    /// the screen, it is moved wholly onto it, as little as needed. Called as it is shown, and
    /// once a window manager has framed it.
    void KeepOnScreen();

private:
    /// Frees the size for a grown state (Qt's, as a number); where the desktop may have been
    /// answered with the fixed size already, it is asked again if it keeps that size.
    void FreeGrownSize(int grown, bool answered);
    void AskAgainIfKept(int grown);
    /// Sets the window's states (Qt's, as a number), not taken for the desktop's answer.
    void Request(int states);
    void FixSize();
    void FreeSize();
    bool SizeFixed() const;

    std::unique_ptr<QMainWindow> window_;
    // The window's central widget, which the window owns.
    ::ClientArea* client_;
    bool activated_ = false;
    TNotifyEvent onActivate_;
    // The platform's window is made and watched once, when the form is first shown.
    bool platformReady_ = false;
    // Grown by the desktop at the fixed size and asked again for that state; the answer is
    // still to come. Asked again: the request to enter it again has gone.
    // (Qt's window states, as a number: the header keeps out of Qt's.)
    int reasking_ = 0;
    bool askedAgain_ = false;
    bool requesting_ = false;
    // Resized back once after another program's resize; not again until it has its size.
    bool takingSizeBack_ = false;
};
