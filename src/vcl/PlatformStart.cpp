#include "PlatformStart.h"

#include "LeakCheck.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Qt has decided by the time the platform fails, from the command line, QT_QPA_PLATFORM and
// the session, which platforms to try, and has tried each of them.
class PlatformStart::Held {
public:
    Held(int argc, char** argv) : program_(argc > 0 ? argv[0] : nullptr)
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
        previous_ = qInstallMessageHandler(&Held::handle);
    }

    /// The application is made: a platform can be made and still find no screen (linuxfb with
    /// no framebuffer), and then there is nothing to open the window on either.
    void Made() const
    {
        if (!QGuiApplication::primaryScreen())
            noPlatform();
    }

    ~Held()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
        releaseHeld();
    }

    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    struct Message {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString text;
    };

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        Held& self = *current_;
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
        LeakCheckNow();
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

    static inline Held* current_ = nullptr;
    const char* program_;
    Named named_;
    QtMessageHandler previous_ = nullptr;
    bool holding_ = true;
    std::mutex mutex_;
    std::vector<Message> held_;
};

PlatformStart::PlatformStart(int argc, char** argv) : held_(std::make_unique<Held>(argc, argv)) {}

PlatformStart::~PlatformStart() = default;

void PlatformStart::Made() const
{
    held_->Made();
}
