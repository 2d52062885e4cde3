// The program itself on a real X desktop, played as a player would, under each configuration
// of the desktop: its caption, icon and activation at start, no maximise offered, a game
// started with the mouse, a letter in a hidden speed field giving one modal report while the
// game goes on, a digit mending it, and Ctrl+X or the desktop's close ending the program at
// once with status 0. A window the desktop starts minimised meets no tick before it is first
// activated; one it starts maximised fills the screen; one the desktop's keys maximise or make
// full screen grows in the form's colour and comes back at its fixed size, with hints that
// fix it; with no window manager at all the window activates itself and the game plays.
#include "desktop_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

enum class Start { Normal, Minimised, Maximised };

using Fixture = KrellumOnDesktop;

bool contains(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether _NET_WM_ICON holds a 32 by 32 image whose corner is the globe's opaque red frame.
bool hasFramedIcon(const std::vector<unsigned long>& icons)
{
    for (size_t at = 0; at + 2 <= icons.size(); at += 2 + icons[at] * icons[at + 1]) {
        const unsigned long width = icons[at], height = icons[at + 1];
        if (width == 32 && height == 32 && at + 2 + 32 * 32 <= icons.size()) {
            const unsigned long corner = icons[at + 2];
            const unsigned alpha = corner >> 24 & 0xff, red = corner >> 16 & 0xff, green = corner >> 8 & 0xff,
                           blue = corner & 0xff;
            return alpha == 255 && red >= 128 && green == 0 && blue == 0;
        }
    }
    return false;
}

// The window's WM_NORMAL_HINTS give the same minimum and maximum size: a size no desktop
// offers to change.
bool sizeFixed(const std::vector<unsigned long>& hints)
{
    constexpr unsigned long minSize = 1 << 4, maxSize = 1 << 5;
    return hints.size() >= 9 && (hints[0] & minSize) && (hints[0] & maxSize) && hints[5] == hints[7] &&
           hints[6] == hints[8];
}

// The window's Motif hints name the functions the window manager may offer, and resizing is
// not among them.
bool noResizeOffered(const std::vector<unsigned long>& motif)
{
    constexpr unsigned long functionsGiven = 1, resize = 2, all = 1;
    return motif.size() >= 2 && (motif[0] & functionsGiven) && !(motif[1] & (resize | all));
}

// The window's Motif hints give the window manager moving and closing only, and decorations
// with no maximise or minimise button.
bool offersCloseOnly(const std::vector<unsigned long>& motif)
{
    constexpr unsigned long functionsGiven = 1, decorationsGiven = 2, all = 1, resize = 2, move = 4,
                            minimise = 8, maximise = 16, close = 32;
    constexpr unsigned long resizeHandles = 4, minimiseButton = 32, maximiseButton = 64;
    return motif.size() >= 3 && (motif[0] & functionsGiven) && (motif[0] & decorationsGiven) &&
           motif[1] == (move | close) &&
           !(motif[2] & (all | resizeHandles | minimiseButton | maximiseButton)) &&
           !(motif[1] & (resize | minimise | maximise));
}

} // namespace

Q_DECLARE_METATYPE(Start)

class tst_desktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void play_data();
    void play();
    void closedByDesktop_data();
    void closedByDesktop();
    void shortcutUnderLayout_data();
    void shortcutUnderLayout();
    void startupNotificationEnded();
    void reshapedByAnotherProgram_data();
    void reshapedByAnotherProgram();
    void onTheScreen_data();
    void onTheScreen();

private:
    std::unique_ptr<Fixture> started(const QString& wm, Start start);
    xsession::Options options(const QString& wm, Start start);

    QTemporaryDir configs_;
    int fluxboxHomes_ = 0;
};

void tst_desktop::initTestCase()
{
    QVERIFY(configs_.isValid());
}

// Openbox with its stock settings and a rule for how the desktop starts every normal window
// (dialogs, the report among them, are left as they come).
xsession::Options tst_desktop::options(const QString& wm, Start start)
{
    xsession::Options options;
    if (wm == "openbox") {
        QFile stock("/etc/xdg/openbox/rc.xml");
        if (!stock.open(QIODevice::ReadOnly))
            return options;
        QByteArray rc = stock.readAll();
        const QByteArray rule = start == Start::Minimised   ? "<iconic>yes</iconic>"
                                : start == Start::Maximised ? "<maximized>yes</maximized>"
                                                            : "";
        rc.replace("</openbox_config>", "<applications><application class=\"*\" type=\"normal\">" + rule +
                                            "</application></applications></openbox_config>");
        const QString path = configs_.filePath(QString("openbox-%1.xml").arg(int(start)));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(rc) != rc.size())
            return options;
        options.wm = {"openbox", {"--sm-disable", "--config-file", path.toStdString()}};
    } else if (wm == "fluxbox") {
        // Fluxbox in a home of its own whose style overlay leaves the wallpaper unset. By
        // default it runs fbsetbg at start, which, finding no wallpaper setter, opens an
        // xmessage window: that window takes the focus, and the keys meant for the game,
        // whenever it comes, which on a loaded machine is in the middle of the game.
        const QString home = configs_.filePath(QString("fluxbox-%1").arg(++fluxboxHomes_));
        QFile overlay(home + "/.fluxbox/overlay");
        const QByteArray unset = "background: unset\n";
        if (!QDir().mkpath(home + "/.fluxbox") || !overlay.open(QIODevice::WriteOnly) ||
            overlay.write(unset) != unset.size())
            return options;
        options.wm = {"env", {"HOME=" + home.toStdString(), "fluxbox"}};
    }
    return options;
}

std::unique_ptr<Fixture> tst_desktop::started(const QString& wm, Start start)
{
    std::unique_ptr<Fixture> d;
    try {
        d = std::make_unique<Fixture>(options(wm, start));
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return nullptr;
    }
    if (!d->start()) {
        // The fixture goes before the test is marked failed: what the screen showed is kept here.
        const QString name = QString("%1-%2-start.png")
                                 .arg(QTest::currentTestFunction(), QTest::currentDataTag())
                                 .replace(QRegularExpression("[^A-Za-z0-9.]+"), "-");
        d->saveScreen(name);
        qWarning("no window appeared (the program %s; screen saved as %s); it wrote:\n%s",
                 d->running() ? "still runs" : "has ended", qPrintable(name), d->log().constData());
        return nullptr;
    }
    return d;
}

void tst_desktop::play_data()
{
    QTest::addColumn<QString>("wm");
    QTest::addColumn<Start>("start");
    // A key of the desktop's own, pressed twice before the game: it grows the window, then
    // brings it back.
    QTest::addColumn<QString>("growKey");
    QTest::newRow("openbox") << "openbox" << Start::Normal << "";
    QTest::newRow("openbox, started minimised") << "openbox" << Start::Minimised << "";
    QTest::newRow("openbox, started maximised") << "openbox" << Start::Maximised << "";
    QTest::newRow("fluxbox") << "fluxbox" << Start::Normal << "";
    QTest::newRow("fluxbox, maximised and restored by Alt+F10") << "fluxbox" << Start::Normal << "alt+F10";
    QTest::newRow("fluxbox, full screen and back by Alt+F11") << "fluxbox" << Start::Normal << "alt+F11";
    QTest::newRow("no window manager") << "" << Start::Normal << "";
}

void tst_desktop::play()
{
    QFETCH(QString, wm);
    QFETCH(Start, start);
    QFETCH(QString, growKey);
    const auto d = started(wm, start);
    QVERIFY(d);
    const xsession::Desktop& x = d->x();
    const Fixture::WindowId window = d->window();
    // No report shown: a closed report's window may still stand unmapped under the root for
    // a moment before the program destroys it.
    const auto oneWindow = [&] {
        const std::vector<Fixture::WindowId> all = d->windows();
        return std::none_of(all.begin(), all.end(),
                            [&](Fixture::WindowId w) { return w != window && x.viewable(w); });
    };

    QCOMPARE(QString::fromStdString(x.title(window)), QString("Krellum"));
    QVERIFY2(hasFramedIcon(x.values(window, "_NET_WM_ICON")), "no 32x32 icon with the globe's red frame");

    if (start == Start::Minimised) {
        QVERIFY2(Fixture::waitFor(
                     [&] { return contains(x.atoms(window, "_NET_WM_STATE"), "_NET_WM_STATE_HIDDEN"); }),
                 "the desktop did not start the window minimised");
        // The planet's timer runs from creation; a tick handled before the first activation
        // would meet an empty speed field and bring a report.
        QVERIFY2(Fixture::holdsFor(oneWindow, 1000), "a report before the window was first activated");
        QVERIFY(!d->isActive());
        x.activate(window);
    }
    QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "the window is not active");

    if (start == Start::Maximised) {
        QVERIFY2(Fixture::waitFor([&] {
                     const auto state = x.atoms(window, "_NET_WM_STATE");
                     return x.geometry(window).width == x.width() &&
                            contains(state, "_NET_WM_STATE_MAXIMIZED_HORZ") &&
                            contains(state, "_NET_WM_STATE_MAXIMIZED_VERT");
                 }),
                 "a window the desktop maximises does not fill the screen");
    } else {
        QVERIFY2(sizeFixed(x.values(window, "WM_NORMAL_HINTS")), "the window's size is not fixed");
        QVERIFY2(noResizeOffered(x.values(window, "_MOTIF_WM_HINTS")), "the Motif hints offer resizing");
        const auto allowed = x.atoms(window, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY2(!contains(allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ") &&
                     !contains(allowed, "_NET_WM_ACTION_MAXIMIZE_VERT"),
                 "the desktop offers to maximise");
    }

    if (!growKey.isEmpty()) {
        // Grown, the window is the form's colour to its far corner; back, it has its fixed
        // size again, and hints that keep it so.
        const xsession::Rect fixed = x.geometry(window);
        x.key(growKey.toStdString());
        QVERIFY2(Fixture::waitFor([&] {
                     const xsession::Rect grown = x.geometry(window);
                     return grown.width == x.width() &&
                            x.pixel(grown.x + grown.width - 2, grown.y + grown.height - 2) == Fixture::kField;
                 }),
                 "the grown window does not fill the screen in the form's colour");
        x.key(growKey.toStdString());
        QVERIFY2(Fixture::waitFor([&] {
                     const xsession::Rect back = x.geometry(window);
                     return back.width == fixed.width && back.height == fixed.height &&
                            sizeFixed(x.values(window, "WM_NORMAL_HINTS")) &&
                            noResizeOffered(x.values(window, "_MOTIF_WM_HINTS"));
                 }),
                 "brought back, the window is not fixed at its size");
        // The keys that follow go to the window once the desktop has made it active again.
        QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "brought back, the window is not active");
    }

    // A game started with the mouse: both objects fall, their ticks finding readable speeds.
    QVERIFY2(d->findClientArea(), "the client area is not on the screen");
    QCOMPARE(d->asteroidTop(), -1);
    d->clickClient(40, 22);
    QVERIFY2(Fixture::waitFor([&] { return d->asteroidTop() >= 0; }), "no asteroid after Start");
    const int first = d->asteroidTop();
    QVERIFY2(d->whileMoving(Fixture::kAsteroidLane, 2, oneWindow), "the asteroid does not fall");
    QVERIFY2(d->asteroidTop() > first, "the asteroid does not fall");
    QVERIFY2(d->whileMoving(Fixture::kPlanetLane, 2, oneWindow), "the planet does not fall");

    // Start has disabled itself and the focus is on the window: Tab reaches the asteroid's
    // speed, and a letter there is reported at its next tick.
    x.key("Tab");
    x.key("a");
    QVERIFY2(Fixture::waitFor([&] { return d->report() != 0 && x.viewable(d->report()); }),
             "no report of the letter");
    const Fixture::WindowId report = d->report();
    QCOMPARE(QString::fromStdString(x.title(report)), QString("Krellum"));
    QVERIFY2(x.values(report, "WM_TRANSIENT_FOR") == std::vector<unsigned long>{window},
             "the report does not belong to the main window");
    QVERIFY2(contains(x.atoms(report, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"), "the report is not modal");
    QVERIFY2(sizeFixed(x.values(report, "WM_NORMAL_HINTS")), "the report's size is not fixed");
    QVERIFY2(offersCloseOnly(x.values(report, "_MOTIF_WM_HINTS")),
             "the report's Motif hints offer more than moving and closing");

    // Where the desktop puts it, the report hides part of both lanes, and what the lanes show
    // would then depend on how far the objects had fallen: it is moved beside them, as a
    // player may drag it, and the field is drawn again where it was.
    const QPoint beside = d->toScreen(Fixture::kPlanetLane + 60, 0);
    x.move(report, beside.x(), x.geometry(report).y);
    QVERIFY2(Fixture::waitFor([&] { return x.geometry(report).x >= beside.x() && d->fieldBetweenLanes(); }),
             "the report cannot be moved off the lanes");

    // Meanwhile the asteroid waits and the planet goes on; a click on the planet is no hit.
    const int held = d->asteroidTop();
    QVERIFY2(d->whileMoving(Fixture::kPlanetLane, 3, [&] { return d->asteroidTop() == held; }),
             "the asteroid moves with an unreadable speed");
    const int planet = d->planetTop();
    d->clickClient(Fixture::kPlanetLane, planet + 37);
    QVERIFY2(d->whileMoving(Fixture::kPlanetLane, 2, [&] { return d->planetTop() >= planet; }),
             "a click reached the window behind the report");

    x.key("Return");
    // Gone, not just unmapped: the window manager moves a closed report's window back to the
    // root first, and a look at the tree in the middle of that can miss it.
    QVERIFY2(Fixture::waitFor([&] { return oneWindow() && x.geometry(report).width == 0; }),
             "the report is still open after OK");
    QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "the window is not active after OK");
    // The field still reads "a": its next ticks fail again, but the fault is not reported again.
    QVERIFY2(d->whileMoving(Fixture::kPlanetLane, 3, [&] { return oneWindow() && d->asteroidTop() == held; }),
             "the report came back, or the asteroid moved");

    // The focus is back in the field, its text selected: a digit mends it and the game goes on.
    x.key("8");
    QVERIFY2(d->whileMoving(Fixture::kAsteroidLane, 2, oneWindow), "the asteroid does not fall again");

    x.key("ctrl+x");
    QCOMPARE(d->waitForExit(), 0);
}

void tst_desktop::closedByDesktop_data()
{
    QTest::addColumn<QString>("wm");
    QTest::newRow("openbox") << "openbox";
    QTest::newRow("fluxbox") << "fluxbox";
}

// Alt+F4, the window manager's close, ends the program at once with status 0.
void tst_desktop::closedByDesktop()
{
    QFETCH(QString, wm);
    const auto d = started(wm, Start::Normal);
    QVERIFY(d);
    QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "the window is not active");
    d->x().key("alt+F4");
    QCOMPARE(d->waitForExit(), 0);
}

void tst_desktop::shortcutUnderLayout_data()
{
    // The X server's keyboard layout (setxkbmap's arguments), the physical keys pressed by key
    // code, and whether the program then ends with status 0 (else it goes on).
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("chord");
    QTest::addColumn<bool>("ends");
    // Where X stands on a US keyboard: key code 53.
    QTest::newRow("us") << QStringList{"us"} << "ctrl+#53" << true;
    QTest::newRow("Russian alone") << QStringList{"ru"} << "ctrl+#53" << true;
    QTest::newRow("Greek alone") << QStringList{"gr"} << "ctrl+#53" << true;
    QTest::newRow("Ukrainian alone") << QStringList{"ua"} << "ctrl+#53" << true;
    QTest::newRow("Russian with US beside it") << QStringList{"ru,us"} << "ctrl+#53" << true;
    // A layout with Latin letters keeps its own: on Dvorak that key is Q, and X is where B is.
    QTest::newRow("Dvorak, the key of Q") << QStringList{"us", "-variant", "dvorak"} << "ctrl+#53" << false;
    QTest::newRow("Dvorak, the key of X") << QStringList{"us", "-variant", "dvorak"} << "ctrl+#56" << true;
}

// Ctrl+X ends the program under any keyboard layout: a layout without Latin letters is read
// as a US keyboard for it, one with Latin letters by its own.
void tst_desktop::shortcutUnderLayout()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, chord);
    QFETCH(bool, ends);
    std::unique_ptr<Fixture> d;
    try {
        d = std::make_unique<Fixture>(xsession::Options{});
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    std::vector<std::string> setxkbmap{"setxkbmap", "-layout"};
    for (const QString& word : layout)
        setxkbmap.push_back(word.toStdString());
    const pid_t set = xsession::spawn(setxkbmap, d->session().environment());
    QCOMPARE(xsession::waitForExit(set, 10000), 0);
    QVERIFY(d->start());
    QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "the window is not active");
    // The chord is pressed in a box, which reads keys before the window does.
    QVERIFY(d->findClientArea());
    d->x().key("Tab");
    d->x().key(chord.toStdString());
    if (ends)
        QCOMPARE(d->waitForExit(), 0);
    else
        QVERIFY2(Fixture::holdsFor([&] { return d->running(); }, 1500), "the program ended");
}

// A launcher that started the program with a start-up notification (a busy cursor, a task
// bar's entry) is told, once the window shows, that the start is over.
void tst_desktop::startupNotificationEnded()
{
    std::unique_ptr<Fixture> d;
    try {
        d = std::make_unique<Fixture>(xsession::Options{});
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    d->x().listenForStartupNotices();
    const std::string id = "krellum-test-42_TIME0";
    QVERIFY(d->start({"DESKTOP_STARTUP_ID=" + id}));
    std::vector<std::string> notices;
    const bool ended = Fixture::waitFor([&] {
        notices = d->x().startupNotices();
        return std::find(notices.begin(), notices.end(), "remove: ID=" + id) != notices.end();
    });
    QVERIFY2(ended, qPrintable("start-up notices: " +
                               QString::fromStdString(notices.empty() ? "none" : notices.back())));
    d->x().key("ctrl+x");
    QCOMPARE(d->waitForExit(), 0);
}

void tst_desktop::reshapedByAnotherProgram_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(900, 700);
    QTest::newRow("smaller") << QSize(100, 50);
}

// With no window manager to keep the window's size, another program can resize it outright:
// the window takes its fixed size back, and the game plays.
void tst_desktop::reshapedByAnotherProgram()
{
    QFETCH(QSize, size);
    const auto d = started("", Start::Normal);
    QVERIFY(d);
    const xsession::Desktop& x = d->x();
    QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "the window is not active");
    QVERIFY(d->findClientArea());
    const xsession::Rect fixed = x.geometry(d->window());
    x.resize(d->window(), size.width(), size.height());
    QVERIFY2(Fixture::waitFor([&] {
                 const xsession::Rect now = x.geometry(d->window());
                 return now.width == fixed.width && now.height == fixed.height &&
                        x.pixel(now.x + now.width - 2, now.y + now.height - 2) == Fixture::kField;
             }),
             "the window does not take its size back");
    d->clickClient(40, 22);
    QVERIFY2(Fixture::waitFor([&] { return d->asteroidTop() >= 0; }), "no asteroid after Start");
    x.key("ctrl+x");
    QCOMPARE(d->waitForExit(), 0);
}

void tst_desktop::onTheScreen_data()
{
    // The window manager, the scale, the screen, and where the window's frame is to stand:
    // at the stored corner (193, 109) scaled, else moved in.
    QTest::addColumn<QString>("wm");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("atTheStoredCorner");
    QTest::newRow("1x, room to spare") << ""
                                       << "1"
                                       << "800x600x24" << true;
    QTest::newRow("1.5x on 1366x768") << ""
                                      << "1.5"
                                      << "1366x768x24" << false;
    QTest::newRow("2x on 1920x1080") << ""
                                     << "2"
                                     << "1920x1080x24" << false;
    QTest::newRow("openbox, 1.5x on 1366x768") << "openbox"
                                               << "1.5"
                                               << "1366x768x24" << false;
}

// Qt scales the stored position with the window: where the window fits the screen, its frame
// stands wholly on it, at the stored corner where that fits, with or without a window manager.
void tst_desktop::onTheScreen()
{
    QFETCH(QString, wm);
    QFETCH(QString, scale);
    QFETCH(QString, screen);
    QFETCH(bool, atTheStoredCorner);
    xsession::Options o = options(wm, Start::Normal);
    o.screen = screen.toStdString();
    std::unique_ptr<Fixture> d;
    try {
        d = std::make_unique<Fixture>(o);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QVERIFY(d->start({"QT_SCALE_FACTOR=" + scale.toStdString()}));
    const xsession::Desktop& x = d->x();
    QVERIFY2(Fixture::waitFor([&] { return d->isActive(); }), "the window is not active");
    const auto onScreen = [&] {
        const xsession::Rect f = x.frameGeometry(d->window());
        return f.width > 0 && f.x >= 0 && f.y >= 0 && f.x + f.width <= x.width() &&
               f.y + f.height <= x.height();
    };
    QVERIFY2(Fixture::waitFor(onScreen), "the window stands off the screen");
    QVERIFY2(Fixture::holdsFor(onScreen, 300), "the window moves off the screen");
    const xsession::Rect f = x.frameGeometry(d->window());
    const double s = scale.toDouble();
    if (atTheStoredCorner) {
        QCOMPARE(f.x, qRound(193 * s));
        QCOMPARE(f.y, qRound(109 * s));
    } else {
        // Moved in as little as needed: to the screen's bottom edge (within a pixel, which a
        // fractional scale may leave), at the stored column.
        QCOMPARE(f.x, qRound(193 * s));
        QVERIFY2(f.y + f.height >= x.height() - 2, qPrintable(QString("bottom at %1").arg(f.y + f.height)));
    }
    x.key("ctrl+x");
    QCOMPARE(d->waitForExit(), 0);
}

QTEST_GUILESS_MAIN(tst_desktop)
#include "tst_desktop.moc"
