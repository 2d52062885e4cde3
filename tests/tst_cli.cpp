// --help and --version answer on standard output with status 0 before anything of the window
// exists, so they work with no display at all; a reader that cannot take the answer is a
// failure. With no desktop to open the window on, the program says so in one sentence and ends
// with status 1, whichever platform was asked for. The settings it makes for the platform
// leave the user's own in force.
#include "Session.h"
#include "vcl/TApplication.h"

#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void unwritableOutput();
    void noDesktop_data();
    void noDesktop();
    void platformDefaults_data();
    void platformDefaults();
    void startKeepsQtsMessages();
};

namespace {

// The program with no display to open a window on: had it tried, it would have failed. Of
// this process's environment it gets only what a program needs, none of a desktop session's.
QProcess* withoutDisplay(QObject* parent)
{
    auto* process = new QProcess(parent);
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const std::string& variable : xsession::cleanEnvironment()) {
        const QString kv = QString::fromStdString(variable);
        environment.insert(kv.section('=', 0, 0), kv.section('=', 1));
    }
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR"})
        if (ours.contains(name))
            environment.insert(name, ours.value(name));
    process->setProcessEnvironment(environment);
    return process;
}

// The same, with a runtime folder of its own and so no compositor's socket to find; null if
// the folder cannot be made private.
QProcess* withoutDesktop(QObject* parent, const QTemporaryDir& runtime)
{
    if (!runtime.isValid() ||
        !QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return nullptr;
    QProcess* process = withoutDisplay(parent);
    QProcessEnvironment environment = process->processEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    process->setProcessEnvironment(environment);
    return process;
}

} // namespace

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");

    const QString usage = "Usage: krellum [--help] [--version] [Qt option...]";
    const QString version = "krellum " KRELLUM_VERSION;
    QTest::newRow("help") << QStringList{"--help"} << usage;
    QTest::newRow("version") << QStringList{"--version"} << version;
    QTest::newRow("help after Qt options") << QStringList{"-platform", "xcb", "--help"} << usage;
    QTest::newRow("the first of the two") << QStringList{"--version", "--help"} << version;
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);

    QProcess* process = withoutDisplay(this);
    process->start(KRELLUM_EXECUTABLE, arguments);
    QVERIFY(process->waitForFinished(30000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->readAllStandardError(), QByteArray());
    const QStringList lines = QString::fromUtf8(process->readAllStandardOutput()).split('\n');
    QCOMPARE(lines.first(), firstLine);
    QCOMPARE(process->exitCode(), 0);
}

void TestCommandLine::unwritableOutput()
{
    for (const char* argument : {"--help", "--version"}) {
        QProcess* process = withoutDisplay(this);
        process->setStandardOutputFile("/dev/full");
        process->start(KRELLUM_EXECUTABLE, {argument});
        QVERIFY(process->waitForFinished(30000));
        QCOMPARE(process->exitCode(), 1);
    }
}

void TestCommandLine::noDesktop_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, or empty
    QTest::addColumn<QString>("session");  // XDG_SESSION_TYPE, or empty
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("told");

    const QString plain = "krellum: the window cannot be opened, as no graphical desktop could be reached.";
    const auto through = [](const char* platform, const char* by, const char* platforms = "platform") {
        return QString("krellum: the window cannot be opened, as no graphical desktop could be reached "
                       "through the Qt %3 \"%1\" (named by %2).")
            .arg(platform, by, platforms);
    };
    const QStringList none;
    const QStringList wayland{"-platform", "wayland"};
    const char* variable = "QT_QPA_PLATFORM";
    const char* option = "-platform";
    // clang-format off
    QTest::newRow("nothing named")       << ""        << ""        << none    << plain;
    QTest::newRow("a Wayland session")   << ""        << "wayland" << none    << plain;
    QTest::newRow("X named")             << "xcb"     << ""        << none    << through("xcb", variable);
    QTest::newRow("Wayland named")       << "wayland" << ""        << none    << through("wayland", variable);
    QTest::newRow("no such platform")    << "nosuch"  << ""        << none    << through("nosuch", variable);
    QTest::newRow("a list named")        << "wayland;xcb" << ""    << none
                                         << through("wayland;xcb", variable, "platforms");
    QTest::newRow("on the command line") << ""        << ""        << wayland << through("wayland", option);
    QTest::newRow("command line wins")   << "xcb"     << ""        << wayland << through("wayland", option);
    QTest::newRow("--platform")          << ""        << ""        << QStringList{"--platform", "wayland"}
                                         << through("wayland", option);
    // Platforms of a text console, made and then finding no device to draw on.
    QTest::newRow("no frame buffer")     << "linuxfb:fb=/nonexistent/fb0" << "" << none
                                         << through("linuxfb:fb=/nonexistent/fb0", variable);
    QTest::newRow("no graphics device")  << "eglfs"   << ""        << none    << through("eglfs", variable);
    // clang-format on
}

void TestCommandLine::noDesktop()
{
    QFETCH(QString, platform);
    QFETCH(QString, session);
    QFETCH(QStringList, arguments);
    QFETCH(QString, told);

    QTemporaryDir runtime;
    QProcess* process = withoutDesktop(this, runtime);
    QVERIFY(process);
    QProcessEnvironment environment = process->processEnvironment();
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    if (!session.isEmpty())
        environment.insert("XDG_SESSION_TYPE", session);
    // eglfs draws on the graphics device its configuration names: one that is not there, so
    // that a machine with a graphics card fails as one without does.
    QFile kms(runtime.filePath("kms.json"));
    QVERIFY(kms.open(QIODevice::WriteOnly) && kms.write(R"({"device": "/nonexistent/card0"})") > 0);
    kms.close();
    environment.insert("QT_QPA_EGLFS_INTEGRATION", "eglfs_kms");
    environment.insert("QT_QPA_EGLFS_KMS_CONFIG", kms.fileName());
    process->setProcessEnvironment(environment);

    process->start(KRELLUM_EXECUTABLE, arguments);
    QVERIFY(process->waitForFinished(30000));
    // Ended by itself, not by a signal (Qt's own end is an abort, with a core).
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process->readAllStandardError()), told + "\n");
    QCOMPARE(process->readAllStandardOutput(), QByteArray());
}

void TestCommandLine::platformDefaults_data()
{
    // The variable, what the user's environment holds (null: not set), what the program runs with.
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("used");
    QTest::newRow("shared memory: not set")
        << QByteArray("QT_XCB_NO_MITSHM") << QByteArray() << QByteArray("1");
    QTest::newRow("shared memory: the user's 0")
        << QByteArray("QT_XCB_NO_MITSHM") << QByteArray("0") << QByteArray("0");
    QTest::newRow("shared memory: set empty")
        << QByteArray("QT_XCB_NO_MITSHM") << QByteArray("") << QByteArray("");
    QTest::newRow("event loop: not set") << QByteArray("QT_NO_GLIB") << QByteArray() << QByteArray("1");
    QTest::newRow("event loop: the user's 0")
        << QByteArray("QT_NO_GLIB") << QByteArray("0") << QByteArray("0");
}

void TestCommandLine::platformDefaults()
{
    // A setting the program makes for itself leaves the user's own in force.
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, used);
    const QByteArray before = qgetenv(variable);
    const bool wasSet = qEnvironmentVariableIsSet(variable);
    if (user.isNull())
        qunsetenv(variable);
    else
        qputenv(variable, user);
    SetPlatformDefaults();
    const bool set = qEnvironmentVariableIsSet(variable);
    const QByteArray value = qgetenv(variable);
    if (wasSet)
        qputenv(variable, before);
    else
        qunsetenv(variable);
    QVERIFY(set);
    QCOMPARE(value, used);
}

// Qt's messages while it looks for a platform are all shown when it finds one after all.
void TestCommandLine::startKeepsQtsMessages()
{
    QTemporaryDir runtime;
    QProcess* process = withoutDesktop(this, runtime);
    QVERIFY(process);
    QProcessEnvironment environment = process->processEnvironment();
    // No compositor for the first, so the second is taken.
    environment.insert("QT_QPA_PLATFORM", "wayland;offscreen");
    process->setProcessEnvironment(environment);

    process->start(KRELLUM_EXECUTABLE);
    QByteArray said;
    const bool told = QTest::qWaitFor(
        [&] {
            said += process->readAllStandardError();
            return said.contains("Could not load the Qt platform plugin \"wayland\"");
        },
        30000);
    QVERIFY2(told, said.constData());
    QCOMPARE(process->state(), QProcess::Running);
    QVERIFY(!said.contains("the window cannot be opened"));
    process->terminate();
    QVERIFY(process->waitForFinished(30000));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_cli.moc"
