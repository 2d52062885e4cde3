// The program's end when its desktop fails it, on a real X desktop. Losing the X connection
// (the X server gone, as at a logout, or the connection killed, as xkill does) ends the
// program with status 1 and no crash; its window destroyed by another program (as xdotool
// windowclose does) ends it as a close does, with status 0; each with and without a report
// open. The report's own window destroyed lets the game go on. Under the sanitizers none of
// these ends with a report. And a report whose text names a named pipe nobody writes to, as
// an <img> would, shows at once and leaves the program to be ended with Ctrl+X.
#include "desktop_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

using Fixture = KrellumOnDesktop;

enum class Blow { ServerEnded, ClientKilled, WindowDestroyed };

std::unique_ptr<Fixture> started()
{
    std::unique_ptr<Fixture> d;
    try {
        d = std::make_unique<Fixture>(xsession::Options{.wm = {"openbox", {"--sm-disable"}}});
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return nullptr;
    }
    if (!d->start() || !Fixture::waitFor([&] { return d->isActive(); })) {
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
    QTest::newRow("X server ended")                    << Blow::ServerEnded     << false << 1;
    QTest::newRow("X server ended, report open")       << Blow::ServerEnded     << true  << 1;
    QTest::newRow("connection killed")                 << Blow::ClientKilled    << false << 1;
    QTest::newRow("connection killed, report open")    << Blow::ClientKilled    << true  << 1;
    QTest::newRow("window destroyed")                  << Blow::WindowDestroyed << false << 0;
    QTest::newRow("window destroyed, report open")     << Blow::WindowDestroyed << true  << 0;
    // clang-format on
}

void tst_ending::desktopFails()
{
    QFETCH(Blow, blow);
    QFETCH(bool, withReport);
    QFETCH(int, status);

    const auto d = started();
    QVERIFY(d);
    if (withReport)
        QVERIFY2(reportOpened(*d), "no report of a letter in the asteroid's speed");

    switch (blow) {
    case Blow::ServerEnded:
        d->session().endServer();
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
