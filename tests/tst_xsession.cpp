// The X session the desktop tests and the benchmarks stand on: private servers that do not
// meet, a window manager up before the session is handed over, everything ended with the
// session or with the process that made it, and the statuses of the programs run in it.
#include "Desktop.h"
#include "Session.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether a client can connect to the display now.
bool serving(const std::string& display)
{
    try {
        xsession::Desktop desktop(display);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Whether the X server process still runs (an ended one left unreaped does not). Its display
// would not tell: another test's session may take that number as soon as it is free.
bool running(pid_t server)
{
    QFile stat(QString("/proc/%1/stat").arg(server));
    if (server <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype end = fields.lastIndexOf(')');
    return end >= 0 && fields.size() > end + 2 && fields.at(end + 2) != 'Z';
}

} // namespace

class tst_xsession : public QObject {
    Q_OBJECT

private slots:
    void privateServers();
    void environmentOfItsOwn();
    void windowManager_data();
    void windowManager();
    void windowManagerThatFails_data();
    void windowManagerThatFails();
    void endsWithItsMaker();
    void exitStatus_data();
    void exitStatus();
    void terminateEndsAProgram();
    void command_data();
    void command();
    void commandHearsTheSignal();
};

// Two sessions at once get displays of their own; ending one leaves the other serving, and
// its folder goes with it.
void tst_xsession::privateServers()
{
    std::optional<xsession::Session> first(std::in_place);
    xsession::Session second;
    QVERIFY(first->display() != second.display());
    QVERIFY(!first->hasWindowManager());
    QVERIFY(!xsession::Desktop(first->display()).windowManagerRunning());

    const pid_t gone = first->serverPid();
    QVERIFY(running(gone));
    QVERIFY(QFileInfo(QString::fromStdString(first->folder())).isDir());
    const QString folder = QString::fromStdString(first->folder());
    first.reset();
    QVERIFY2(!running(gone), "the server outlived its session");
    QVERIFY2(!QFileInfo::exists(folder), "the session's folder is left behind");
    QVERIFY(serving(second.display()));
}

// A program run in the session gets an environment made of what it needs, whatever desktop
// session the caller runs in: the session's display, home and private runtime folder, English,
// and of the caller's only the path, the user, TMPDIR and the sanitizers' options.
void tst_xsession::environmentOfItsOwn()
{
    const std::vector<std::pair<const char*, const char*>> caller{
        {"DISPLAY", ":77"},
        {"WAYLAND_DISPLAY", "wayland-0"},
        {"XDG_RUNTIME_DIR", "/run/user/4242"},
        {"XDG_SESSION_TYPE", "wayland"},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/4242/bus"},
        {"QT_IM_MODULE", "ibus"},
        {"XMODIFIERS", "@im=ibus"},
        {"QT_SCALE_FACTOR", "1.5"},
        {"LANG", "de_DE.UTF-8"},
        {"LANGUAGE", "de"},
        {"LC_ALL", "de_DE.UTF-8"},
        {"HOME", "/home/somebody"},
    };
    const QTemporaryDir tmpdir;
    QVERIFY(tmpdir.isValid());
    const QByteArray tmp = QFile::encodeName(tmpdir.path());
    const std::optional<QByteArray> tmpdirBefore =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", tmp);
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved;
    for (const auto& [name, value] : caller) {
        saved.emplace_back(name,
                           qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    std::optional<xsession::Session> session;
    std::string error;
    std::vector<std::string> env;
    try {
        session.emplace();
        env = session->environment();
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    for (const auto& [name, value] : saved)
        value ? qputenv(name, *value) : qunsetenv(name);
    qunsetenv("TMPDIR");
    if (tmpdirBefore)
        qputenv("TMPDIR", *tmpdirBefore);
    QVERIFY2(session, error.c_str());

    std::sort(env.begin(), env.end());
    std::vector<std::string> expected{"DISPLAY=" + session->display(), "HOME=" + session->home(),
                                      "XDG_RUNTIME_DIR=" + session->runtime(), "LANG=C.UTF-8",
                                      "TMPDIR=" + tmp.toStdString()};
    for (const char* name : {"PATH", "USER", "LOGNAME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            expected.push_back(std::string(name) + "=" + qgetenv(name).toStdString());
    std::sort(expected.begin(), expected.end());
    const auto list = [](const std::vector<std::string>& v) {
        QStringList out;
        for (const std::string& kv : v)
            out << QString::fromStdString(kv);
        return out;
    };
    QCOMPARE(list(env), list(expected));
    QVERIFY(session->folder().starts_with(tmp.toStdString() + "/"));
    QCOMPARE(std::filesystem::status(session->runtime()).permissions(), std::filesystem::perms::owner_all);
}

void tst_xsession::windowManager_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("openbox") << "openbox";
    QTest::newRow("fluxbox") << "fluxbox";
}

// The window manager is up when the session is handed over, in a home of its own, and goes
// with the session.
void tst_xsession::windowManager()
{
    QFETCH(QString, program);
    pid_t server = 0;
    {
        xsession::Session session({.wm = {program.toStdString(), {}}});
        server = session.serverPid();
        QVERIFY(running(server));
        QVERIFY(session.hasWindowManager());
        QVERIFY(xsession::Desktop(session.display()).windowManagerRunning());
    }
    QVERIFY2(!running(server), "the server outlived its session");
}

void tst_xsession::windowManagerThatFails_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("said");
    QTest::newRow("ends at once") << "false"
                                  << "ended at start";
    QTest::newRow("not installed") << "no-such-window-manager"
                                   << "cannot run the program";
}

// A window manager that does not come up is an error that says so, with what it wrote.
void tst_xsession::windowManagerThatFails()
{
    QFETCH(QString, program);
    QFETCH(QString, said);
    try {
        xsession::Session session({.wm = {program.toStdString(), {}}, .startSeconds = 10});
        QFAIL("a session without its window manager was handed over");
    } catch (const std::runtime_error& e) {
        QVERIFY2(QString(e.what()).contains(said), e.what());
    }
}

// A process that dies without ending its session (a crashed test) takes the servers with it.
void tst_xsession::endsWithItsMaker()
{
    // The maker says its server's process, then dies once told to (its end of `go` closed).
    int says[2], go[2];
    QVERIFY(pipe(says) == 0 && pipe(go) == 0);
    const pid_t maker = fork();
    QVERIFY(maker >= 0);
    if (maker == 0) {
        close(says[0]);
        close(go[1]);
        try {
            auto* session = new xsession::Session({.wm = {"openbox", {"--sm-disable"}}});
            const std::string line = std::to_string(session->serverPid()) + " " + session->folder() + "\n";
            [[maybe_unused]] const auto written = write(says[1], line.data(), line.size());
            char c;
            [[maybe_unused]] const auto told = read(go[0], &c, 1);
        } catch (...) {
        }
        _exit(0); // no destructor runs
    }
    close(says[1]);
    close(go[0]);
    std::string said;
    char c;
    while (read(says[0], &c, 1) == 1 && c != '\n')
        said += c;
    close(says[0]);
    const pid_t server = said.empty() ? 0 : pid_t(std::stol(said));
    const bool wasRunning = running(server);
    close(go[1]);
    waitpid(maker, nullptr, 0);
    QVERIFY2(server > 0, "the session was not made");
    QVERIFY(wasRunning);
    QVERIFY2(QTest::qWaitFor([&] { return !running(server); }, 10000), "the server outlived its maker");
    // A dead maker cannot remove its session's folder; here that is the test's to do.
    const std::string folder = said.substr(said.find(' ') + 1);
    QVERIFY(folder.starts_with(xsession::tempFolder() + "/xsession-"));
    std::filesystem::remove_all(folder);
}

void tst_xsession::exitStatus_data()
{
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<int>("status");
    QTest::newRow("ends well") << QStringList{"true"} << 0;
    QTest::newRow("ends with a status") << QStringList{"sh", "-c", "exit 3"} << 3;
    QTest::newRow("ended by a signal") << QStringList{"sh", "-c", "kill -TERM $$"} << 128 + SIGTERM;
    QTest::newRow("not installed") << QStringList{"no-such-program"} << 127;
}

void tst_xsession::exitStatus()
{
    QFETCH(QStringList, argv);
    QFETCH(int, status);
    std::vector<std::string> args;
    for (const QString& a : argv)
        args.push_back(a.toStdString());
    const pid_t pid = xsession::spawn(args, {"PATH=/usr/bin:/bin"});
    QVERIFY(pid > 0);
    QCOMPARE(xsession::waitForExit(pid, 10000), status);
}

// A program that goes on is reported as running, and terminate ends it, even one that
// ignores the polite request.
void tst_xsession::terminateEndsAProgram()
{
    const pid_t pid =
        xsession::spawn({"sh", "-c", "trap '' TERM; while :; do sleep 1; done"}, {"PATH=/usr/bin:/bin"});
    QVERIFY(pid > 0);
    QCOMPARE(xsession::waitForExit(pid, 100), -1);
    xsession::terminate(pid, 200);
    // Reaped: there is no such child any more.
    const pid_t again = waitpid(pid, nullptr, WNOHANG);
    const int error = errno;
    QCOMPARE(again, -1);
    QCOMPARE(error, ECHILD);
}

void tst_xsession::command_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    // The command runs on the session's display, and its status is the command's own.
    QTest::newRow("status passed on") << QStringList{"--", "sh", "-c", "exit 5"} << 5;
    QTest::newRow("on its display") << QStringList{"--", "sh", "-c",
                                                   "case $DISPLAY in :[0-9]*) exit 0;; esac; exit 1"}
                                    << 0;
    QTest::newRow("under a window manager")
        << QStringList{"--wm", "openbox", "--wm-arg", "--sm-disable", "--", "sh", "-c", "exit 4"} << 4;
    QTest::newRow("no command") << QStringList{"--"} << 2;
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "1", "--", "true"} << 2;
    QTest::newRow("command not installed") << QStringList{"--", "no-such-program"} << 127;
}

void tst_xsession::command()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QProcess xsession;
    xsession.start(XSESSION_COMMAND, args);
    QVERIFY(xsession.waitForFinished(30000));
    QCOMPARE(xsession.exitStatus(), QProcess::NormalExit);
    QVERIFY2(xsession.exitCode() == status, xsession.readAllStandardError().constData());
}

// A signal to xsession (Ctrl+C at a terminal, a time limit) reaches the command, which can end
// in its own way; its status is then the session's.
void tst_xsession::commandHearsTheSignal()
{
    QProcess xsession;
    xsession.start(XSESSION_COMMAND,
                   {"--", "sh", "-c", "trap 'exit 7' TERM; echo ready; while :; do sleep 0.05; done"});
    QVERIFY(xsession.waitForReadyRead(30000));
    QCOMPARE(xsession.readLine().trimmed(), QByteArray("ready"));
    xsession.terminate();
    QVERIFY(xsession.waitForFinished(10000));
    QCOMPARE(xsession.exitStatus(), QProcess::NormalExit);
    QCOMPARE(xsession.exitCode(), 7);
}

QTEST_GUILESS_MAIN(tst_xsession)
#include "tst_xsession.moc"
