#include "TApplication.h"

#include "Accessibility.h"
#include "ClassicStyle.h"
#include "Dispatch.h"
#include "QtConvert.h"
#include "ReportOnce.h"
#include "TForm.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <xcb/xproto.h>

#if defined(__SANITIZE_ADDRESS__)
#define KRELLUM_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRELLUM_LEAK_CHECK 1
#endif
#endif
#ifdef KRELLUM_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

struct TApplication::Report {
    QPointer<QMessageBox> box;
};

namespace {

// The application object lives as long as the process, as the platform under it does: when
// the platform itself ends the process (an exit() inside Qt when the display is lost, say),
// no destructor of ours runs after Qt's own globals are gone.
TApplication* const theApplication = new TApplication;

// Qt's messages while it makes the platform ready are held until it is known whether it
// could: if it could not, the player is told so in one sentence and the program ends with
// status 1 instead of Qt's abort and core. Qt has decided by then, from the command line,
// QT_QPA_PLATFORM and the session, which platforms to try, and has tried each of them.
class PlatformStart {
public:
    PlatformStart(int argc, char** argv) : program_(argc > 0 ? argv[0] : nullptr)
    {
        // A platform named on the command line wins over the environment, as it does in Qt.
        if (const char* variable = std::getenv("QT_QPA_PLATFORM"); variable && *variable)
            named_ = {variable, "QT_QPA_PLATFORM"};
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
                named_ = {argv[i + 1], "-platform"};
        // A developer who made warnings fatal gets each as it comes, not held, or the one
        // that ends the program would never be shown.
        holding_ = !qEnvironmentVariableIsSet("QT_FATAL_WARNINGS") &&
                   !qEnvironmentVariableIsSet("QT_FATAL_CRITICALS");
        current_ = this;
        previous_ = qInstallMessageHandler(&PlatformStart::handle);
    }

    /// The application is made: a platform can be made and still find no screen (linuxfb with
    /// no framebuffer), and then there is nothing to open the window on either.
    void Made() const
    {
        if (!QGuiApplication::primaryScreen())
            noPlatform();
    }

    ~PlatformStart()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
        releaseHeld();
    }

    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

private:
    struct Message {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString text;
    };

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        PlatformStart& self = *current_;
        // A fatal error before the platform has given Qt a screen is the platform failing:
        // the end of Qt's search when none could be made, or one that was made finding no
        // device to draw on (eglfs with no graphics device).
        if (type == QtFatalMsg && !QGuiApplication::primaryScreen())
            self.noPlatform();
        std::lock_guard lock(self.mutex_);
        if (type == QtFatalMsg || !self.holding_) {
            // Some other fatal error (the messages held so far, then Qt's own, and its end),
            // or a message not to hold.
            self.releaseHeldLocked();
            self.previous_(type, context, text);
            return;
        }
        self.held_.push_back({type, context.file, context.function, context.category, context.line, text});
    }

    [[noreturn]] void noPlatform() const
    {
        const char* slash = program_ ? std::strrchr(program_, '/') : nullptr;
        const char* name = slash ? slash + 1 : program_;
        std::string sentence = name && *name ? std::string(name) + ": " : std::string();
        sentence += "the window cannot be opened, as no graphical desktop could be reached";
        if (!named_.platform.empty())
            sentence += std::string(" through the Qt platform") +
                        (named_.platform.find(';') != std::string::npos ? "s" : "") + " \"" +
                        named_.platform + "\" (named by " + named_.by + ")";
        sentence += ".\n";
        std::fputs(sentence.c_str(), stderr);
        std::fflush(nullptr);
#ifdef KRELLUM_LEAK_CHECK
        // The leak check the normal ending would have made.
        __lsan_do_leak_check();
#endif
        // Not exit(): the half-made application cannot be taken down, and no destructor
        // may run over it; this is Qt's own abort without the core.
        std::_Exit(1);
    }

    void releaseHeld()
    {
        std::lock_guard lock(mutex_);
        releaseHeldLocked();
    }

    void releaseHeldLocked()
    {
        for (const Message& m : held_) {
            const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                             m.function.isNull() ? nullptr : m.function.constData(),
                                             m.category.isNull() ? nullptr : m.category.constData());
            previous_(m.type, context, m.text);
        }
        held_.clear();
    }

    struct Named {
        std::string platform;
        const char* by = nullptr;
    };

    static inline PlatformStart* current_ = nullptr;
    const char* program_;
    Named named_;
    QtMessageHandler previous_ = nullptr;
    bool holding_ = true;
    std::mutex mutex_;
    std::vector<Message> held_;
};

// Another program can destroy a window of ours outright (xdotool windowclose does, through
// XDestroyWindow): the window is then closed as its close button would close it, so that the
// main form's going ends the program instead of leaving it running with no window, and the
// report's going gives the window back. It is closed at once, before the events that follow:
// the desktop's activating the window that remains must find no report in its way, or that
// window would stay inactive to the program and refuse its shortcuts.
class DestroyedWindows : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Only the X server's own notice counts, not one another client sent.
        if (event->response_type != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->internalWinId() == destroyed->window)
                window->close();
        return false;
    }
};

// The full message of a report: a full stop is added when the last character sorts after it.
std::string reportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

// A report never reaches past the screen, where its OK button could not be clicked: a message
// too long for it is shown with as much of its start and its end as fits, and an ellipsis for
// the middle left out. It is fitted as it is shown, before Qt places it.
class ReportBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    /// The height the desktop adds to a window for its title and border.
    int frame = 0;

protected:
    void showEvent(QShowEvent* event) override
    {
        fitToScreen();
        QMessageBox::showEvent(event);
    }

private:
    void fitToScreen()
    {
        const QString text = this->text();
        // A message box takes its size from its text once it is visible, as it is here.
        setText(text);
        const int room = screen()->availableGeometry().height() - frame;
        if (height() <= room)
            return;
        const auto shortened = [&](qsizetype kept) {
            return text.left(kept) + QChar(0x2026) + text.right(kept);
        };
        // The most characters kept at each end with which the report fits.
        qsizetype fits = 0, fitsNot = text.size() / 2;
        while (fitsNot - fits > 1) {
            const qsizetype kept = (fits + fitsNot) / 2;
            setText(shortened(kept));
            (height() <= room ? fits : fitsNot) = kept;
        }
        setText(shortened(fits));
    }
};

// Qt 6.4's Wayland platform may hang as it closes its connection (one of its two event
// threads left waiting in a read the other prepared and never made) or abort in libwayland.
// A compositor frees whatever a client leaves when the connection closes, so on Wayland the
// program ends here, once its forms are gone, and leaves the platform to the ending process.
[[noreturn]] void endLeavingThePlatform(int status)
{
    std::fflush(nullptr);
#ifdef KRELLUM_LEAK_CHECK
    // The leak check the normal ending would have made.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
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
}

void TApplication::Initialize(int& argc, char** argv)
{
    if (!QApplication::instance()) {
        SetPlatformDefaults();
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
    // Made once and never destroyed, as the application object: no destructor of it runs
    // when the process ends.
    static auto* const destroyedWindows = new DestroyedWindows;
    QCoreApplication::instance()->installNativeEventFilter(destroyedWindows);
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
    box->setText(QString::fromStdString(reportText(error.Message())));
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
