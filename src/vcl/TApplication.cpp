#include "TApplication.h"

#include "Accessibility.h"
#include "ClassicStyle.h"
#include "DestroyedWindows.h"
#include "Dispatch.h"
#include "LeakCheck.h"
#include "PlatformStart.h"
#include "QtConvert.h"
#include "ReportBox.h"
#include "ReportOnce.h"
#include "TForm.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>

#include <csignal>
#include <cstdio>

struct TApplication::Report {
    QPointer<QMessageBox> box;
};

namespace {

// The application object lives as long as the process, as the platform under it does: when
// the platform itself ends the process (an exit() inside Qt when the display is lost, say),
// no destructor of ours runs after Qt's own globals are gone.
TApplication* const theApplication = new TApplication;

// Qt 6.4's Wayland platform may hang as it closes its connection (one of its two event
// threads left waiting in a read the other prepared and never made) or abort in libwayland.
// A compositor frees whatever a client leaves when the connection closes, so on Wayland the
// program ends here, once its forms are gone, and leaves the platform to the ending process.
[[noreturn]] void endLeavingThePlatform(int status)
{
    std::fflush(nullptr);
    LeakCheckNow();
    std::_Exit(status);
}

// A write to a connection whose far end has gone (the X server ended, or the connection killed,
// while the program draws) raises SIGPIPE, which by default ends the program at once, before
// the platform can tell the player the display is lost and end it with status 1. Caught by a
// handler that does nothing, the signal leaves the write to fail with EPIPE, and the platform
// learns of the loss from it as it does from a read. A caught signal, unlike an ignored one, is
// back to its default in any program started from here. A disposition the program was started
// with, ignored or caught, is left as it is.
void writeFails(int) {}

void letWritesToALostConnectionFail()
{
    struct sigaction current = {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
        return;
    struct sigaction action = {};
    action.sa_handler = &writeFails;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

} // namespace

TApplication* const Application = theApplication;

TApplication::TApplication() : TComponent(nullptr), report_(std::make_unique<Report>())
{
    SetErrorHandler([this](TObject* sender, const Exception& error) { HandleException(sender, error); });
}

TApplication::~TApplication()
{
    // Forms go while the report they may still name is there, and before the platform.
    DestroyComponents();
}

void SetPlatformDefaults()
{
    // The game's repaints are small strips, cheaper sent to the X server in the request
    // itself than through shared memory, where a repaint over pixels the server has not read
    // yet waits for a round trip to it first.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // The game's loop waits on its timers and the display's connection, nothing of GLib's:
    // Qt's own dispatcher wakes for those for less than a pass through a GLib main context
    // costs (some 2,700 instructions of a tick's 35,600).
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

void TApplication::Initialize(int& argc, char** argv)
{
    if (!QApplication::instance()) {
        SetPlatformDefaults();
        letWritesToALostConnectionFail();
        PlatformStart start(argc, argv);
        ownApp_ = std::make_unique<QApplication>(argc, argv);
        start.Made();
    }
    Initialize();
}

void TApplication::Initialize()
{
    // The classic bevelled look, and the same colours whatever desktop theme is installed.
    QApplication::setStyle(new ClassicStyle);
    QApplication::setPalette(QApplication::style()->standardPalette());
    // Menus and message boxes in the classic desktop's own font, which is also the one the
    // forms use: one font family fewer to find and load at start-up.
    QApplication::setFont(ToQFont({"MS Sans Serif", -11, false}));
    // The desktop matches the window to the installed entry (and its icon) by this name; on
    // Wayland it is the window's app id.
    QGuiApplication::setDesktopFileName(KRELLUM_APP_ID);
    CloseWindowsDestroyedByOthers();
    InstallAccessibility();
}

std::string TApplication::Title() const
{
    return QGuiApplication::applicationDisplayName().toStdString();
}

void TApplication::SetTitle(const std::string& title)
{
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(title));
}

int TApplication::Run()
{
    int status = 0;
    if (mainForm_) {
        mainForm_->Show();
        status = QApplication::exec();
    }
    // Forms go before the platform they are built on.
    DestroyComponents();
    mainForm_ = nullptr;
    if (ownApp_ && QGuiApplication::platformName().startsWith("wayland"))
        endLeavingThePlatform(status);
    ownApp_.reset();
    return status;
}

void TApplication::HandleException(TObject* sender, const Exception& error)
{
    if (onException_) {
        onException_(sender, error);
        return;
    }
    // A field left holding bad text fails at every tick of its timer: it is reported once,
    // not again each tick, or the report would come back at once after every OK and the
    // player could neither mend the field nor leave the program (both need the window).
    if (ToldFaults().Failed(sender, error.Message(), report_->box != nullptr))
        ShowException(error);
}

void TApplication::ShowException(const Exception& error)
{
    // One report at a time: a failure while one is open is not shown; the handler that
    // failed runs anew at its next event.
    if (report_->box)
        return;
    QPointer<QWidget> active = QApplication::activeWindow();
    QWidget* parent = mainForm_ ? mainForm_->Handle() : active.data();
    auto* box = new ReportBox(QMessageBox::Critical, QString::fromStdString(Title()), QString(),
                              QMessageBox::Ok, parent);
    box->frame = parent ? parent->frameGeometry().height() - parent->height() : 0;
    // The message carries what the player typed: it is shown as it stands, never read as
    // markup that could draw, load a file or make a link.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(ReportText(error.Message())));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal to the whole program, and shown rather than exec()'d: the message loop goes on,
    // so the timers keep ticking while the report is open. (open() would make it modal to
    // its parent window only.)
    box->setWindowModality(Qt::ApplicationModal);
    report_->box = box;
    // Closing the report gives the focus back to the window that had it, as it was before
    // the report; not every desktop does that for a program by itself.
    QObject::connect(box, &QDialog::finished, [active] {
        if (active && active->isVisible())
            active->activateWindow();
    });
    box->show();
}

QMessageBox* TApplication::OpenReport() const
{
    return report_->box;
}
