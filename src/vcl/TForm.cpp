#include "TForm.h"

#include "Announce.h"
#include "ClientArea.h"
#include "Dispatch.h"
#include "FormWindow.h"
#include "Pictures.h"
#include "QtConvert.h"
#include "TWinControl.h"
#include "WindowManagerHints.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// The form that last became active; a form becoming active again after a message box or
// another program had the focus is not a new activation.
TForm* activeForm = nullptr;

// The states in which the desktop, not the form, sets the window's size.
constexpr Qt::WindowStates kGrown = Qt::WindowMaximized | Qt::WindowFullScreen;

// A Wayland compositor that sends a grown window's size anew once the size is freed (weston)
// does so at once; one that has not within this time (sway, KDE's) will not, and is asked
// again for the state.
constexpr int kCompositorAnswers = 1000;

} // namespace

TForm::TForm(TComponent* owner)
    : TComponent(owner), window_(MakeFormWindow({[this] { Activate(); }, [this] { FitToState(); },
                                                 [this] { Resized(); }, [this] { KeepOnScreen(); }})),
      client_(new ::ClientArea)
{
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint);
    window_->setCentralWidget(client_);
    window_->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TForm::~TForm()
{
    if (activeForm == this)
        activeForm = nullptr;
    // The controls go before the window they stand on.
    DestroyComponents();
}

std::string TForm::Caption() const
{
    return window_->windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& caption)
{
    window_->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetPosition(int32_t left, int32_t top)
{
    window_->move(left, top);
}

void TForm::SetClientSize(int32_t width, int32_t height)
{
    client_->setFixedSize(width, height);
}

void TForm::SetColor(TColor color)
{
    QPalette palette = client_->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    client_->setPalette(palette);
}

void TForm::SetFont(const TFont& font)
{
    client_->setFont(ToQFont(font));
}

void TForm::SetIcon(const std::string& resource)
{
    window_->setWindowIcon(ReadIcon(QString::fromStdString(resource)));
}

QWidget* TForm::ClientHandle() const
{
    return client_;
}

void TForm::SetTabOrder(std::initializer_list<TWinControl*> controls)
{
    QWidget* previous = nullptr;
    for (TWinControl* control : controls) {
        control->Handle()->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous, control->Handle());
        previous = control->Handle();
    }
}

void TForm::Show()
{
    // Placed again once its size is fixed: under X11 a window placed before its size was fixed
    // has been seen to stand with its client area, not its frame, at the corner given.
    FixSize();
    window_->move(window_->pos());
    KeepOnScreen();
    if (!platformReady_) {
        platformReady_ = true;
        // The platform's own window exists from here on.
        window_->winId();
        OfferToWindowManager(window_.get(), WindowOffer::Minimise);
        if (QGuiApplication::platformName().startsWith("wayland")) {
            // A Wayland compositor's maximised size would be cut down to the fixed size and
            // acknowledged before the window heard of its new state, which the compositor
            // takes for a fault that ends the program. The request itself is seen at once,
            // while the size can still be freed.
            QObject::connect(window_->windowHandle(), &QWindow::windowStateChanged, window_.get(),
                             [this](Qt::WindowState state) {
                                 // A window already shown has been answered with the fixed
                                 // size by now, as the state came with a configure.
                                 if ((state & kGrown) && SizeFixed())
                                     FreeGrownSize((Qt::WindowStates(state) & kGrown).toInt(),
                                                   window_->windowHandle()->isExposed());
                             });
        }
    }
    window_->show();
    // A shown form takes the focus, even where no window manager would give it; a window the
    // desktop keeps minimised takes it only once restored.
    window_->activateWindow();
}

// While the size is free, the minimum sizes keep the fixed ones: the client's is the
// layout's client size, the window's the size it had.
void TForm::FixSize()
{
    client_->setFixedSize(client_->minimumSize());
    window_->layout()->setSizeConstraint(QLayout::SetFixedSize);
    window_->adjustSize();
    window_->setFixedSize(window_->size());
    OfferToWindowManager(window_.get(), WindowOffer::Minimise);
}

void TForm::FreeSize()
{
    window_->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    OfferToWindowManager(window_.get(), WindowOffer::MinimiseAndResize);
}

bool TForm::SizeFixed() const
{
    return window_->minimumSize() == window_->maximumSize();
}

void TForm::FitToState()
{
    // The form's own requests change the state at once, before the desktop has answered.
    if (requesting_)
        return;
    const Qt::WindowStates grown = window_->windowState() & kGrown;
    if (grown) {
        // The desktop maximised a window that offers no maximise button (a start maximised
        // on request), or made it full screen: the client area grows in the form's colour,
        // the components keep their places. Where the size was still fixed as the state came,
        // the desktop may have been answered with the fixed size.
        if (SizeFixed())
            FreeGrownSize(grown.toInt(), true);
    } else if (reasking_ && !askedAgain_) {
        // The desktop has left the state as asked: now it is asked for it again.
        askedAgain_ = true;
        Request((window_->windowState() | Qt::WindowStates::fromInt(reasking_)).toInt());
    } else if (!reasking_ && !SizeFixed()) {
        FixSize();
    }
}

void TForm::FreeGrownSize(int grown, bool answered)
{
    FreeSize();
    if (!answered)
        return;
    const bool wayland = QGuiApplication::platformName().startsWith("wayland");
    QTimer::singleShot(wayland ? kCompositorAnswers : 0, window_.get(),
                       [this, grown] { AskAgainIfKept(grown); });
}

void TForm::AskAgainIfKept(int asked)
{
    const Qt::WindowStates grown = Qt::WindowStates::fromInt(asked);
    // A desktop that kept the fixed size as it grew the window is asked once more, now that
    // the size is free. (On Wayland Qt 6.4 acknowledges the new state's size, cut to the fixed
    // one, before the form hears of the state: a compositor that makes a shown window full
    // screen, as KDE's and sway do, left it in a corner of a black screen.)
    if (reasking_ || (window_->windowState() & kGrown) != grown || window_->width() > window_->minimumWidth())
        return;
    reasking_ = asked;
    // On X both requests go at once. Qt sends a Wayland compositor nothing for a state it
    // believes the window still has (the compositor has not answered the first request yet);
    // the window's own state is grown again all the same, so that the compositor's leaving it
    // is heard, and then the state is asked for again.
    askedAgain_ = !QGuiApplication::platformName().startsWith("wayland");
    Request((window_->windowState() & ~grown).toInt());
    Request((window_->windowState() | grown).toInt());
}

void TForm::Request(int states)
{
    requesting_ = true;
    window_->setWindowState(Qt::WindowStates::fromInt(states));
    requesting_ = false;
}

void TForm::Resized()
{
    // The desktop has given the grown size: a later restore is the user's.
    if (reasking_ && window_->width() > window_->minimumWidth()) {
        reasking_ = 0;
        askedAgain_ = false;
    }
    // With no window manager to keep the size, another program can resize the window outright
    // (XResizeWindow): the window takes its fixed size back, once the platform is done with
    // this resize. Once only until it has its size again: a window manager that imposes a size
    // of its own is not fought.
    if (window_->size() == window_->minimumSize())
        takingSizeBack_ = false;
    else if (SizeFixed() && !(window_->windowState() & kGrown) && !takingSizeBack_) {
        takingSizeBack_ = true;
        QTimer::singleShot(0, window_.get(), [this] {
            if (SizeFixed() && !(window_->windowState() & kGrown))
                window_->resize(window_->minimumSize());
        });
    }
}

void TForm::KeepOnScreen()
{
    if (QGuiApplication::platformName().startsWith("wayland") ||
        (window_->windowState() & (kGrown | Qt::WindowMinimized)))
        return;
    const QRect room = window_->screen()->availableGeometry();
    const QRect frame = window_->frameGeometry();
    // At a fractional scale Qt rounds the screen, the place and the size to whole pixels each
    // way: a pixel to spare keeps the window's far edge on the screen.
    const qreal ratio = window_->devicePixelRatioF();
    const int spare = ratio == std::floor(ratio) ? 0 : 1;
    QPoint at = frame.topLeft();
    if (frame.width() + spare <= room.width())
        at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - frame.width() - spare));
    if (frame.height() + spare <= room.height())
        at.setY(std::clamp(at.y(), room.top(), room.bottom() + 1 - frame.height() - spare));
    if (at != frame.topLeft())
        window_->move(at);
}

void TForm::Close()
{
    window_->close();
}

void TForm::Announce(const std::string& news)
{
    ::Announce(window_.get(), news);
}

void TForm::Activate()
{
    if (activeForm == this)
        return;
    activeForm = this;
    DispatchEvent(onActivate_, this);
    activated_ = true;
}
