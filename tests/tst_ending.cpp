// The program's end when its desktop fails it, on a real X desktop. Losing the X connection
// (the X server gone, as at a logout, or the connection killed, as xkill does) ends the
// program with status 1 and no crash; its window destroyed by another program (as xdotool
// windowclose does) ends it as a close does, with status 0; each with and without a report
// open. The report's own window destroyed lets the game go on. Under the sanitizers none of
// these ends with a report. And a report whose text names a named pipe nobody writes to, as
// an <img> would, shows at once and leaves the program to be ended with Ctrl+X. An X server
// that no longer reads the program's connection, as one that has gone, ends it with status 1 at
// its next write, before it has read that the server is gone.
#include "desktop_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Fixture = KrellumOnDesktop;

enum class Blow { ServerEnded, ServerStopsReading, ClientKilled, WindowDestroyed };

// The address of the local X socket of display number `number`, in the abstract namespace,
// where X clients look first.
sockaddr_un xSocket(int number, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// A go-between that passes an X server's connections on under a display number of its own. Told
// to, it stops reading what its programs send: a program's writes then fail as they do once the
// server has gone (EPIPE, and SIGPIPE), while its reads go on waiting and what the server sends
// still comes through. So the program always learns of the loss from a write first, one order
// of the race between its drawing and its reading that a server really ending leaves to chance.
class Relay {
public:
    /** Relays the server of `display` (":N"); throws std::runtime_error if it cannot listen. */
    explicit Relay(const std::string& display) : server_(std::stoi(display.substr(1)))
    {
        listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A display number far above those the X servers of tests take, first come first served.
        for (int number = 4000 + getpid() % 1000, tries = 0; display_.empty() && tries < 100;
             ++number, ++tries) {
            socklen_t length;
            const sockaddr_un address = xSocket(number, length);
            if (bind(listening_, reinterpret_cast<const sockaddr*>(&address), length) == 0)
                display_ = std::to_string(number).insert(0, 1, ':');
        }
        if (display_.empty() || listen(listening_, 8) != 0) {
            close(listening_);
            throw std::runtime_error("the relay cannot listen");
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Relay()
    {
        quit_ = true;
        thread_.join();
        for (const Link& link : links_) {
            close(link.program);
            close(link.server);
        }
        close(listening_);
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    /** The display name under which programs reach the server through the relay. */
    const std::string& display() const { return display_; }

    /** From now on nothing a program sends is read: once this returns, a program's next write
        fails. */
    void stopReading()
    {
        deaf_ = true;
        heard_.wait_for(std::chrono::seconds(10));
    }

private:
    struct Link {
        int program, server;
        bool drained = false;
    };

    // What `from` has, sent on to `to`; false once either end is gone, or the relay is ending
    // while `to` takes nothing.
    bool pass(int from, int to) const
    {
        char buffer[65536];
        const ssize_t n = read(from, buffer, sizeof buffer);
        for (ssize_t sent = 0; n > 0 && sent < n;) {
            const ssize_t r = send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (r > 0) {
                sent += r;
            } else if (r < 0 && errno == EAGAIN && !quit_) {
                pollfd room{to, POLLOUT, 0};
                poll(&room, 1, 100);
            } else if (r >= 0 || errno != EINTR) {
                return false;
            }
        }
        return n > 0;
    }

    void run()
    {
        bool deafened = false;
        while (!quit_) {
            if (deaf_ && !deafened) {
                deafened = true;
                for (const Link& link : links_)
                    shutdown(link.program, SHUT_RD);
                heardBy_.set_value();
            }
            std::vector<pollfd> watched{{listening_, POLLIN, 0}};
            for (const Link& link : links_) {
                // A program's end still shows as a hang-up on a link it can no longer write to.
                watched.push_back({link.program, short(link.drained ? 0 : POLLIN), 0});
                watched.push_back({link.server, POLLIN, 0});
            }
            // A short wait, so that an order from the test is taken soon.
            if (poll(watched.data(), watched.size(), 10) <= 0)
                continue;
            for (size_t i = 0; i < links_.size(); ++i) {
                Link& link = links_[i];
                const short fromProgram = watched[1 + 2 * i].revents, fromServer = watched[2 + 2 * i].revents;
                bool gone = false;
                if (!deafened) {
                    gone = fromProgram && !pass(link.program, link.server);
                } else if (fromProgram & POLLIN) {
                    // What the program sent before is dropped unread, as a server that has gone
                    // drops it, so that a program waiting for room to write is let on to its write.
                    char buffer[65536];
                    link.drained = read(link.program, buffer, sizeof buffer) <= 0;
                } else {
                    gone = fromProgram & (POLLHUP | POLLERR);
                }
                // One end gone, the other learns it from the link's closing.
                if (gone || (fromServer && !pass(link.server, link.program))) {
                    close(link.program);
                    close(link.server);
                    link.program = link.server = -1;
                }
            }
            std::erase_if(links_, [](const Link& link) { return link.program < 0; });
            if (watched[0].revents & POLLIN)
                accept(deafened);
        }
    }

    void accept(bool deafened)
    {
        const int program = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (program < 0)
            return;
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length;
        const sockaddr_un address = xSocket(server_, length);
        if (connect(server, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            close(server);
            close(program);
            return;
        }
        if (deafened)
            shutdown(program, SHUT_RD);
        links_.push_back({program, server, false});
    }

    const int server_;
    std::string display_;
    int listening_ = -1;
    std::atomic<bool> deaf_ = false, quit_ = false;
    std::promise<void> heardBy_;
    std::shared_future<void> heard_ = heardBy_.get_future().share();
    std::vector<Link> links_;
    std::thread thread_;
};

// The program on a desktop of its own, its window active. Given a relay, it is made one on that
// desktop's X server, and the program reaches the server through it.
std::unique_ptr<Fixture> started(std::unique_ptr<Relay>* relay = nullptr)
{
    std::unique_ptr<Fixture> d;
    try {
        d = std::make_unique<Fixture>(xsession::Options{.wm = {"openbox", {"--sm-disable"}}});
        if (relay)
            *relay = std::make_unique<Relay>(d->session().display());
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return nullptr;
    }
    bool up = false;
    if (relay) {
        // The fixture starts the program it is named: here one that starts the program under test
        // on the relay's display.
        const QByteArray program = QFile::encodeName(Fixture::program());
        const QString launcher = QString::fromStdString(d->session().folder() + "/through-relay");
        QFile script(launcher);
        if (!script.open(QIODevice::WriteOnly) ||
            script.write("#!/bin/sh\nDISPLAY=" + QByteArray::fromStdString((*relay)->display()) + " exec '" +
                         program + "' \"$@\"\n") < 0 ||
            !script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            qWarning("cannot write %s", qPrintable(launcher));
            return nullptr;
        }
        script.close();
        const bool named = qEnvironmentVariableIsSet("KRELLUM_PROGRAM");
        qputenv("KRELLUM_PROGRAM", QFile::encodeName(launcher));
        up = d->start();
        if (named)
            qputenv("KRELLUM_PROGRAM", program);
        else
            qunsetenv("KRELLUM_PROGRAM");
    } else {
        up = d->start();
    }
    if (!up || !Fixture::waitFor([&] { return d->isActive(); })) {
        qWarning("no active window appeared; the program wrote:\n%s", d->log().constData());
        return nullptr;
    }
    return d;
}

// A game started with the mouse and Tab to the asteroid's speed, its text selected.
bool startedGame(Fixture& d)
{
    if (!d.findClientArea())
        return false;
    d.clickClient(40, 22);
    if (!Fixture::waitFor([&] { return d.asteroidTop() >= 0; }))
        return false;
    d.x().key("Tab");
    return true;
}

bool reportShown(Fixture& d, int ms = 10000)
{
    return Fixture::waitFor([&] { return d.report() != 0 && d.x().viewable(d.report()); }, ms);
}

// A letter in the asteroid's speed, reported at its next tick.
bool reportOpened(Fixture& d)
{
    if (!startedGame(d))
        return false;
    d.x().key("a");
    return reportShown(d);
}

// What the program wrote holds no report of AddressSanitizer, LeakSanitizer or UBSan.
bool noSanitizerReport(const QByteArray& log)
{
    return !log.contains("Sanitizer") && !log.contains("runtime error:");
}

} // namespace

Q_DECLARE_METATYPE(Blow)

class tst_ending : public QObject {
    Q_OBJECT

private slots:
    void desktopFails_data();
    void desktopFails();
    void reportDestroyed();
    void reportNamingAPipe();
};

void tst_ending::desktopFails_data()
{
    QTest::addColumn<Blow>("blow");
    QTest::addColumn<bool>("withReport");
    QTest::addColumn<int>("status");

    // clang-format off
    QTest::newRow("X server ended")                      << Blow::ServerEnded        << false << 1;
    QTest::newRow("X server ended, report open")         << Blow::ServerEnded        << true  << 1;
    QTest::newRow("X server stops reading")              << Blow::ServerStopsReading << false << 1;
    QTest::newRow("X server stops reading, report open") << Blow::ServerStopsReading << true  << 1;
    QTest::newRow("connection killed")                   << Blow::ClientKilled       << false << 1;
    QTest::newRow("connection killed, report open")      << Blow::ClientKilled       << true  << 1;
    QTest::newRow("window destroyed")                    << Blow::WindowDestroyed    << false << 0;
    QTest::newRow("window destroyed, report open")       << Blow::WindowDestroyed    << true  << 0;
    // clang-format on
}

void tst_ending::desktopFails()
{
    QFETCH(Blow, blow);
    QFETCH(bool, withReport);
    QFETCH(int, status);

    std::unique_ptr<Relay> relay;
    const auto d = started(blow == Blow::ServerStopsReading ? &relay : nullptr);
    QVERIFY(d);
    if (withReport)
        QVERIFY2(reportOpened(*d), "no report of a letter in the asteroid's speed");

    switch (blow) {
    case Blow::ServerEnded:
        d->session().endServer();
        break;
    case Blow::ServerStopsReading:
        // Once the window is drawn, what the program draws next goes to a server that reads no
        // more: the falling objects while a report is open, else the focus moving on.
        QVERIFY2(d->findClientArea(), "the window is not drawn");
        relay->stopReading();
        d->x().key("Tab");
        break;
    case Blow::ClientKilled:
        d->x().killClient(d->window());
        break;
    case Blow::WindowDestroyed:
        d->x().destroyWindow(d->window());
        break;
    }
    // A crash would end it by a signal: 128 and more.
    QCOMPARE(d->waitForExit(), status);
    QVERIFY2(noSanitizerReport(d->log()), d->log().constData());
}

void tst_ending::reportDestroyed()
{
    const auto d = started();
    QVERIFY(d);
    QVERIFY2(reportOpened(*d), "no report of a letter in the asteroid's speed");
    d->x().destroyWindow(d->report());
    QVERIFY2(Fixture::waitFor([&] { return d->windows().size() == 1; }), "the report is still there");
    // The window takes keys again: had the report stayed open unseen, it would refuse them for
    // good. (The X window is gone at once, the report a moment later, so Ctrl+X is given until
    // it is taken.)
    QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "the window is not active");
    QVERIFY2(Fixture::waitFor([&] {
                 d->x().key("ctrl+x");
                 return d->waitForExit(300) >= 0;
             }),
             "Ctrl+X does not end the program: the report still holds the window");
    QCOMPARE(d->waitForExit(), 0);
    QVERIFY2(noSanitizerReport(d->log()), d->log().constData());
}

void tst_ending::reportNamingAPipe()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString pipe = folder.filePath("pipe");
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray text = "<img src=\"" + QFile::encodeName(pipe) + "\">";
    QFile clip(folder.filePath("clip"));
    QVERIFY(clip.open(QIODevice::WriteOnly) && clip.write(text) == text.size());
    clip.close();

    const auto d = started();
    QVERIFY(d);
    QVERIFY2(startedGame(*d), "no game started");

    // The text on the clipboard, pasted over the speed at once: one change, one report.
    const std::vector<std::string> env = d->session().environment();
    const std::string clipboard = (clip.fileName() + ".out").toStdString();
    struct Owner {
        pid_t pid;
        ~Owner() { xsession::terminate(pid); }
    } owner{xsession::spawn(
        {"xclip", "-quiet", "-selection", "clipboard", "-i", clip.fileName().toStdString()}, env)};
    QVERIFY(owner.pid > 0);
    const auto offered = [&] {
        QFile::remove(QString::fromStdString(clipboard));
        const pid_t reader = xsession::spawn({"xclip", "-o", "-selection", "clipboard"}, env, clipboard);
        QFile out(QString::fromStdString(clipboard));
        return xsession::waitForExit(reader, 5000) == 0 && out.open(QIODevice::ReadOnly) &&
               out.readAll() == text;
    };
    QVERIFY2(Fixture::waitFor(offered), "the clipboard does not hold the text");
    d->x().key("ctrl+v");

    // Read as markup, the report would block opening the pipe and never show.
    QVERIFY2(reportShown(*d, 5000), "no report at once");
    d->x().key("Return");
    QVERIFY2(Fixture::waitFor([&] { return d->windows().size() == 1; }), "the report is still open after OK");
    QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "the window is not active after OK");
    d->x().key("ctrl+x");
    QCOMPARE(d->waitForExit(5000), 0);
}

QTEST_GUILESS_MAIN(tst_ending)
#include "tst_ending.moc"
