// --help and --version answer on standard output with status 0 before anything of the window
// exists, so they work with no display at all; a reader that cannot take the answer is a
// failure.
#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void unwritableOutput();
};

namespace {

// The program with no display to open a window on: had it tried, it would have failed.
QProcess* withoutDisplay(QObject* parent)
{
    auto* process = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_cli.moc"
