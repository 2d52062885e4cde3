#include "TForm.h"

#include "TApplication.h"
#include "TControl.h"

#include <QEvent>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>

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
    }

private:
    TForm* form_;
};

} // namespace

TForm::TForm(TComponent* owner) : TComponent(owner), window_(new FormWindow(this)), client_(new QWidget)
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
    DestroyComponents();
    delete window_;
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
    left_ = left;
    top_ = top;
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
    // The window's size is fixed before it is placed, so the corner given is the frame's.
    window_->adjustSize();
    window_->setFixedSize(window_->size());
    window_->move(left_, top_);
    window_->show();
    // A shown form takes the focus, even where no window manager would give it; a window the
    // desktop keeps minimised takes it only once restored.
    window_->activateWindow();
}

void TForm::Close()
{
    window_->close();
}

void TForm::Activate()
{
    if (activeForm == this)
        return;
    activeForm = this;
    DispatchEvent(OnActivate, this);
    activated_ = true;
}
