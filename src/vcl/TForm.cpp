#include "TForm.h"

#include "Accessibility.h"
#include "Dispatch.h"
#include "QtConvert.h"
#include "TControl.h"

#include <QEvent>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QTimer>

namespace {

// The form that last became active; a form becoming active again after a message box or
// another program had the focus is not a new activation.
TForm* activeForm = nullptr;

class FormWindow : public QMainWindow {
public:
    explicit FormWindow(TForm* form) : form_(form) {}

protected:
    void changeEvent(QEvent* event) override
    {
        QMainWindow::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            form_->Activate();
        if (event->type() == QEvent::WindowStateChange)
            form_->FitToState();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QMainWindow::resizeEvent(event);
        form_->Resized();
    }

private:
    TForm* form_;
};

} // namespace

TForm::TForm(TComponent* owner)
    : TComponent(owner), window_(std::make_unique<FormWindow>(this)), client_(new QWidget)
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
    client_->setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font)
{
    client_->setFont(ToQFont(font));
}

void TForm::SetIcon(const std::string& resource)
{
    window_->setWindowIcon(QIcon(QString::fromStdString(resource)));
}

void TForm::SetTabOrder(std::initializer_list<TControl*> controls)
{
    QWidget* previous = nullptr;
    for (TControl* control : controls) {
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
}

bool TForm::SizeFixed() const
{
    return window_->minimumSize() == window_->maximumSize();
}

void TForm::FitToState()
{
    const bool maximised = window_->isMaximized();
    if (maximised && SizeFixed()) {
        // The desktop maximised a window that offers no maximise button (a start maximised
        // on request): the client area grows in the form's colour, the components keep their
        // places.
        window_->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A desktop that kept the fixed size when it maximised is asked once more, now that
        // the size is free.
        QTimer::singleShot(0, window_.get(), [this] {
            if (!window_->isMaximized() || window_->width() > window_->minimumWidth())
                return;
            reasking_ = true;
            window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
            window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
        });
    } else if (!maximised && !SizeFixed() && !reasking_) {
        FixSize();
    }
}

void TForm::Resized()
{
    // The desktop has given the maximised size: a later restore is the user's.
    if (reasking_ && window_->width() > window_->minimumWidth())
        reasking_ = false;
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
