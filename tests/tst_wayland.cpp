// The program as a Wayland client of a real compositor, played as a player would: its title
// and app id, a game started with the mouse, the title bar's maximise button (which Qt draws
// for a fixed-size window too) maximising it with the game going on and its restore button
// bringing back the fixed size, a letter in a hidden speed field giving one report that
// Return closes, and Ctrl+X ending the program with status 0; under a compositor that makes
// every window full screen by itself, the window filling the screen as maximised does; under
// GNOME's compositor, whether or not it is told that the report is modal, a click on the window
// behind leaves the keys with the report; under a Russian keymap, Ctrl+X is the key where X
// stands on a US keyboard; and under GNOME at 150 %, the window is drawn at that scale.
//
// weston and mutter run nested in a window on a private X server, so that the session helper's
// mouse and keys reach them as a seat's pointer and keyboard (weston's headless back end takes
// no input). The program talks Wayland only, and what it says to the compositor is read from
// its WAYLAND_DEBUG log.
#include "desktop_fixture.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using Fixture = KrellumOnDesktop;

constexpr QSize kClient(285, 425);
// weston's output, in a window at the top left of a larger X screen: the pointer can leave it.
constexpr QSize kOutput(800, 600);
const char* const kScreen = "900x700x24";
const char* const kSocket = "krellum-test";
// The active title bar the report draws for itself where the program draws title bars.
constexpr xsession::Rgb kReportTitle{0, 0, 128};
// weston's background, set unlike anything the program draws.
constexpr xsession::Rgb kBackground{32, 32, 32};

// An object in the program's protocol log, by its interface and id: libwayland up to 1.22 writes
// wl_surface@13, from 1.23 on wl_surface#13. The id is a pattern, any by default; "(\\d+)"
// captures it.
QString object(const char* interface, const QString& id = QStringLiteral("\\d+"))
{
    return QLatin1String(interface) + "[@#]" + id;
}

// The last match of the pattern in the text.
QRegularExpressionMatch lastMatch(const QString& text, const QString& pattern)
{
    QRegularExpressionMatch found;
    for (auto all = QRegularExpression(pattern).globalMatch(text); all.hasNext();)
        found = all.next();
    return found;
}

// A report made: a toplevel, its id captured, given the main window's toplevel as its parent.
const QString reportMade =
    object("xdg_toplevel", "(\\d+)") + "\\.set_parent\\(" + object("xdg_toplevel") + "\\)";
// The main window's surface, the first given a role, its id captured.
const QString mainSurface =
    "get_xdg_surface\\(new id " + object("xdg_surface") + ", " + object("wl_surface", "(\\d+)") + "\\)";
// The keyboard given to the surface of that id (a pattern).
QString keyboardEnter(const QString& surface)
{
    return object("wl_keyboard") + "\\.enter\\(\\d+, " + object("wl_surface", surface) + ",";
}

// A value in a D-Bus address: bytes other than letters, digits and -_/. are written %XX, so a
// TMPDIR with a space, comma or semicolon still names its folder.
std::string busAddressValue(const std::string& value)
{
    std::string out;
    for (const unsigned char c : value) {
        if (std::isalnum(c) || std::strchr("-_/.", c)) {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

class WaylandGame {
public:
    explicit WaylandGame(xsession::Session& session) : session_(session), x_(session.display()) {}
    ~WaylandGame()
    {
        if (QTest::currentTestFailed())
            qWarning("the program wrote:\n%s\nthe compositor wrote:\n%s", said().constData(),
                     text("compositor.log").constData());
    }
    WaylandGame(const WaylandGame&) = delete;
    WaylandGame& operator=(const WaylandGame&) = delete;

    const xsession::Desktop& x() const { return x_; }

    /** weston on the X server, with no panel and a background unlike the play field: the
        desktop shell, or the kiosk shell, which makes every window full screen by itself.
        True once its shell runs. */
    bool startWeston(bool kiosk = false)
    {
        const std::string config = session_.folder() + "/weston.ini";
        QFile ini(QString::fromStdString(config));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff202020\n"
                  "locking=false\n[keyboard]\nkeymap_layout=us\n");
        ini.close();
        const char* shell = kiosk ? "kiosk-shell.so" : "desktop-shell.so";
        const bool started = compositor_.start(
            {"weston", "--backend=x11-backend.so", "--use-pixman", "--config=" + config,
             std::string("--shell=") + shell, std::string("--socket=") + kSocket,
             "--width=" + std::to_string(kOutput.width()), "--height=" + std::to_string(kOutput.height())},
            session_.environment(), path("compositor.log"));
        // The desktop shell is up once its client runs; the kiosk shell has none.
        const QByteArray ready = kiosk ? "kiosk-shell.so" : "weston-desktop-shell";
        return started &&
               Fixture::waitFor(
                   [&] {
                       return QFile::exists(QString::fromStdString(session_.runtime() + "/" + kSocket)) &&
                              text("compositor.log").contains(ready);
                   },
                   20000);
    }

    /** GNOME's compositor, mutter, nested in a window at the top left of the X server, on a
        session bus of its own, with an output of the given size in pixels, at the scale given
        (as a display's settings would have it). True once it takes clients. */
    bool startMutter(QSize output, const char* scale = "1")
    {
        const std::string bus = session_.runtime() + "/bus";
        std::vector<std::string> env = session_.environment();
        const std::string address = "unix:path=" + busAddressValue(bus);
        if (!bus_.start({"dbus-daemon", "--session", "--nofork", "--address=" + address}, env,
                        path("bus.log")) ||
            !Fixture::waitFor([&] { return QFile::exists(QString::fromStdString(bus)); }))
            return false;
        // Its settings from GLib's defaults, in memory: no settings service is started for it.
        env.insert(env.end(), {"DBUS_SESSION_BUS_ADDRESS=" + address, "GSETTINGS_BACKEND=memory",
                               "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(output.width()) + "x" +
                                   std::to_string(output.height()),
                               std::string("MUTTER_DEBUG_DUMMY_MONITOR_SCALES=") + scale});
        // A scale that is not whole takes scaling the monitor's framebuffer, still an
        // experimental feature; this names it without a settings service.
        if (std::strcmp(scale, "1") != 0)
            env.push_back("MUTTER_DEBUG_EXPERIMENTAL_FEATURES=scale-monitor-framebuffer");
        const bool started = compositor_.start(
            {"mutter", "--nested", "--wayland", "--no-x11", std::string("--wayland-display=") + kSocket}, env,
            path("compositor.log"));
        return started &&
               Fixture::waitFor(
                   [&] {
                       return QFile::exists(QString::fromStdString(session_.runtime() + "/" + kSocket)) &&
                              text("compositor.log").contains("Using Wayland display name");
                   },
                   20000);
    }

    /** The program as a client of the compositor, and of no X server, with the variables given
        ("NAME=value") besides. */
    bool startKrellum(const QStringList& variables = {})
    {
        std::vector<std::string> env = session_.environment();
        std::erase_if(env, [](const std::string& kv) { return kv.starts_with("DISPLAY="); });
        env.insert(env.end(), {std::string("WAYLAND_DISPLAY=") + kSocket, "QT_QPA_PLATFORM=wayland",
                               "WAYLAND_DEBUG=client"});
        for (const QString& variable : variables)
            env.push_back(variable.toStdString());
        return krellum_.start({Fixture::program().toStdString()}, env, path("krellum.log"));
    }

    bool running() { return krellum_.running(); }
    int waitForExit(int ms = 10000) { return krellum_.waitForExit(ms); }

    /** The client area on the screen: the box around the play field's colour, if any. */
    std::optional<QRect> clientArea() const { return areaOf(Fixture::kField); }
    /** The box around every pixel of the colour on the screen, if any. */
    std::optional<QRect> areaOf(xsession::Rgb colour) const
    {
        const std::optional<xsession::Rect> box = x_.grab({0, 0, x_.width(), x_.height()}).boundsOf(colour);
        if (!box)
            return std::nullopt;
        return QRect(box->x, box->y, box->width, box->height);
    }
    /** Waits for a client area that `wanted` accepts. */
    std::optional<QRect> waitForArea(const std::function<bool(const QRect&)>& wanted) const
    {
        std::optional<QRect> area;
        Fixture::waitFor([&] {
            area = clientArea();
            return area && wanted(*area);
        });
        return area && wanted(*area) ? area : std::nullopt;
    }

    /** The asteroid's top in client pixels, or -1 when its lane is empty. */
    int asteroidTop(const QRect& area) const
    {
        const xsession::Image lane =
            x_.grab({area.x() + Fixture::kAsteroidLane, area.y(), 1, Fixture::kGround});
        for (int y = 0; y < lane.height; ++y)
            if (lane.at(0, y) != Fixture::kField)
                return y;
        return -1;
    }
    /** Whether the asteroid shows and comes further down. */
    bool falls(const QRect& area) const
    {
        int first = -1;
        if (!Fixture::waitFor([&] { return (first = asteroidTop(area)) >= 0; }))
            return false;
        return Fixture::waitFor([&] { return asteroidTop(area) > first; });
    }

    /** A click at the screen point. weston takes a press where it last saw the pointer, so
        the pointer comes in from outside its window, and the click waits until weston has
        drawn the pointer there. */
    void click(QPoint at) const
    {
        const xsession::Rect around{at.x() - 2, at.y() - 2, 16, 22};
        x_.moveMouse(x_.width() - 10, x_.height() - 10);
        x_.sync();
        const xsession::Image before = x_.grab(around);
        x_.moveMouse(at.x(), at.y());
        Fixture::waitFor([&] { return x_.grab(around).pixels != before.pixels; }, 5000);
        x_.click(at.x(), at.y());
    }

    /** The program's protocol log and everything else it wrote. */
    QByteArray protocol() const { return text("krellum.log"); }
    /** What the program wrote that is not protocol. */
    QByteArray said() const
    {
        QByteArrayList lines;
        for (const QByteArray& line : protocol().split('\n'))
            if (!line.startsWith('['))
                lines << line;
        return lines.join('\n');
    }
    /** The first match of the pattern in the protocol log from `from` on. */
    QRegularExpressionMatch find(const QString& pattern, qsizetype from = 0) const
    {
        return QRegularExpression(pattern).match(QString::fromUtf8(protocol()), from);
    }

    /** The id of the wl_surface the toplevel with this id was made for: the last xdg_surface
        made with that toplevel before `before`, and the surface that xdg_surface was made for
        (Wayland reuses the ids of destroyed objects). */
    QString surfaceOf(const QString& toplevel, qsizetype before) const
    {
        const QString log = QString::fromUtf8(protocol()).left(before);
        const auto made = lastMatch(log, object("xdg_surface", "(\\d+)") + "\\.get_toplevel\\(new id " +
                                             object("xdg_toplevel", toplevel) + "\\)");
        if (!made.hasMatch())
            return {};
        const auto shell = lastMatch(log.left(made.capturedStart()),
                                     "get_xdg_surface\\(new id " + object("xdg_surface", made.captured(1)) +
                                         ", " + object("wl_surface", "(\\d+)") + "\\)");
        return shell.hasMatch() ? shell.captured(1) : QString();
    }

    /** Whether the program has taken a keyboard focus it was given at `from` in the log as its
        activation: Qt makes the window active only when the compositor answers a round trip
        (a wl_display.sync) asked before or after that enter, and a window shortcut such as
        Ctrl+X, arriving before that answer, finds no active window. */
    bool activatedAfter(qsizetype from) const
    {
        // Callbacks are also made for frames, and ids are reused: an answer is a round trip's
        // if the request that last made its callback was a sync.
        const QRegularExpression sync(
            QRegularExpression::anchoredPattern(object("wl_display", "1") + "\\.sync"));
        auto events = QRegularExpression("(\\S+)\\(new id " + object("wl_callback", "(\\d+)") + "\\)|" +
                                         object("wl_callback", "(\\d+)") + "\\.done\\(")
                          .globalMatch(QString::fromUtf8(protocol()));
        QSet<QString> roundTrips;
        while (events.hasNext()) {
            const QRegularExpressionMatch event = events.next();
            if (event.hasCaptured(2)) {
                if (sync.match(event.captured(1)).hasMatch())
                    roundTrips.insert(event.captured(2));
                else
                    roundTrips.remove(event.captured(2));
            } else if (event.capturedStart() >= from && roundTrips.contains(event.captured(3))) {
                return true;
            }
        }
        return false;
    }

private:
    std::string path(const char* name) const { return session_.folder() + "/" + name; }
    QByteArray text(const char* name) const
    {
        QFile file(QString::fromStdString(path(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    xsession::Session& session_;
    xsession::Desktop x_;
    // The program ends before the compositor it draws on (members go in reverse order).
    xsession::Program bus_, compositor_, krellum_;
};

// A private X server with a screen of the size given, for a compositor to run nested on; null,
// with what the servers said, if it cannot be started.
std::unique_ptr<xsession::Session> newSession(const char* screen)
{
    try {
        xsession::Options options;
        options.screen = screen;
        return std::make_unique<xsession::Session>(options);
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return nullptr;
    }
}

} // namespace

class tst_wayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void appears();
    void startPlays();
    void maximisedAndRestored();
    void reportOpensAndCloses();
    void ctrlXEnds();
    void fullScreenByTheCompositor();
    void underGnome_data();
    void underGnome();
    void shortcutUnderRussianLayout();
    void fractionalScaleUnderGnome();
    void cleanupTestCase();

private:
    bool alive();

    std::unique_ptr<xsession::Session> session_;
    std::unique_ptr<WaylandGame> game_;
    QRect area_;
};

void tst_wayland::initTestCase()
{
    session_ = newSession(kScreen);
    QVERIFY(session_);
    game_ = std::make_unique<WaylandGame>(*session_);
    QVERIFY2(game_->startWeston(), "weston did not start");
    QVERIFY(game_->startKrellum());
}

// The program still runs; if it does not, what it said is shown with the failure.
bool tst_wayland::alive()
{
    if (game_->running())
        return true;
    qWarning("the program ended:\n%s", game_->said().constData());
    return false;
}

void tst_wayland::appears()
{
    const auto area = game_->waitForArea([](const QRect&) { return true; });
    QVERIFY2(area, "no window appeared");
    QCOMPARE(area->size(), kClient);
    area_ = *area;
    QVERIFY(game_->find(object("xdg_toplevel") + "\\.set_title\\(\"Krellum\"\\)").hasMatch());
    QVERIFY(game_->find(object("xdg_toplevel") + "\\.set_app_id\\(\"io\\.github\\.krellum\\.krellum\"\\)")
                .hasMatch());
}

void tst_wayland::startPlays()
{
    QVERIFY(!area_.isEmpty());
    QCOMPARE(game_->asteroidTop(area_), -1);
    game_->click(area_.topLeft() + QPoint(40, 22));
    QVERIFY2(game_->falls(area_), "no asteroid falls after Start");
}

// The title bar the program draws for itself has its maximise button, which turns into
// restore, 37 pixels left of the client area's right edge and 33 above its top.
void tst_wayland::maximisedAndRestored()
{
    QVERIFY(!area_.isEmpty());
    const auto button = [](const QRect& area) { return QPoint(area.right() + 1 - 37, area.top() - 33); };
    QVERIFY2(game_->x().pixel(button(area_).x(), button(area_).y()) != kBackground,
             "no title bar over the window: Qt draws its own only where EGL works (Mesa's drivers)");
    game_->click(button(area_));
    const auto grown = game_->waitForArea([](const QRect& a) {
        return a.width() > kOutput.width() - 20 && a.height() > kOutput.height() - 80;
    });
    QVERIFY2(alive(), "maximising ended the program");
    QVERIFY2(grown, "the maximise button does not fill the screen");
    QVERIFY2(game_->falls(*grown), "maximised, the asteroid does not fall");

    game_->click(button(*grown));
    const auto restored = game_->waitForArea([](const QRect& a) { return a.size() == kClient; });
    QVERIFY2(alive(), "restoring ended the program");
    QVERIFY2(restored, "restored, the client area is not its fixed size");
    area_ = *restored;
    QVERIFY2(game_->falls(area_), "restored, the asteroid does not fall");
}

// Start has disabled itself and nothing has the focus: Tab reaches the asteroid's speed. A
// letter there fails at the asteroid's next tick and opens the report, a toplevel of its own
// whose parent is the main window's.
void tst_wayland::reportOpensAndCloses()
{
    QVERIFY(alive());
    game_->x().key("Tab");
    game_->x().key("a");
    QRegularExpressionMatch opened;
    QVERIFY2(Fixture::waitFor([&] { return (opened = game_->find(reportMade)).hasMatch(); }),
             "no report of the letter");
    const QString report = game_->surfaceOf(opened.captured(1), opened.capturedStart());
    QVERIFY(!report.isEmpty());
    const QString main = game_->find(mainSurface).captured(1);

    // Return goes to the report once weston has given it the keyboard.
    QVERIFY2(
        Fixture::waitFor([&] { return game_->find(keyboardEnter(report), opened.capturedEnd()).hasMatch(); }),
        "the report does not get the keyboard");
    game_->x().key("Return");
    QRegularExpressionMatch closed;
    QVERIFY2(Fixture::waitFor([&] {
                 return (closed = game_->find(object("xdg_toplevel", opened.captured(1)) + "\\.destroy\\(\\)",
                                              opened.capturedEnd()))
                     .hasMatch();
             }),
             "Return does not close the report");
    // weston gives the keyboard back to the window once the report has faded out, and the
    // program makes the window active again.
    QRegularExpressionMatch back;
    QVERIFY2(Fixture::waitFor(
                 [&] { return (back = game_->find(keyboardEnter(main), closed.capturedEnd())).hasMatch(); }),
             "the window does not get the keyboard back");
    QVERIFY2(Fixture::waitFor([&] { return game_->activatedAfter(back.capturedEnd()); }),
             "the window is not made active again");
    QVERIFY2(!game_->find("set_parent", opened.capturedEnd()).hasMatch(), "the fault was reported again");
}

void tst_wayland::ctrlXEnds()
{
    QVERIFY(alive());
    game_->x().key("ctrl+x");
    const int status = game_->waitForExit();
    if (status != 0)
        qWarning("Ctrl+X did not end the program with 0; it said:\n%s", game_->said().constData());
    QCOMPARE(status, 0);
}

// A compositor that makes the window full screen by itself, before the window heard of it, has
// its size cut down to the fixed one by Qt: the window grows in the form's colour all the same,
// as maximised, and plays.
void tst_wayland::fullScreenByTheCompositor()
{
    const std::unique_ptr<xsession::Session> session = newSession(kScreen);
    QVERIFY(session);
    WaylandGame game(*session);
    QVERIFY2(game.startWeston(true), "weston's kiosk shell did not start");
    QVERIFY(game.startKrellum());
    const auto area = game.waitForArea(
        [](const QRect& a) { return a.width() == kOutput.width() && a.bottom() == kOutput.height() - 1; });
    QVERIFY2(area, "full screen, the window does not fill the output in the form's colour");
    // The size is freed at once, not by leaving full screen and asking again.
    QVERIFY2(!game.find(object("xdg_toplevel") + "\\.unset_fullscreen\\(").hasMatch(),
             "the program left the full screen it was given to ask for it again");
    game.click(area->topLeft() + QPoint(40, 22));
    QVERIFY2(game.falls(*area), "full screen, no asteroid falls after Start");
    game.x().key("ctrl+x");
    QCOMPARE(game.waitForExit(), 0);
}

// GNOME's compositor leaves the title bar to the program. There the window opens at its size
// and plays; after a click on the window behind a report, the keys still reach the report,
// whose Return closes it; Qt's title bar maximises and restores the window; Ctrl+X ends the
// program. Told that the report is modal (xdg_dialog_v1, which Qt sends from 6.8 on where the
// compositor offers it), mutter sends the window behind no click and keeps the keyboard with
// the report; not told, as with Qt 6.4 or with the protocol hidden from Qt, it gives the
// keyboard to the window that is clicked, and the program shows the report anew to take it back.
void tst_wayland::underGnome_data()
{
    QTest::addColumn<bool>("toldModal");
    QTest::addColumn<QStringList>("variables");
    QTest::newRow("report modal to the compositor") << true << QStringList();
    QTest::newRow("report modal to the program alone")
        << false << QStringList{"QT_WAYLAND_DISABLED_INTERFACES=xdg_wm_dialog_v1"};
}

void tst_wayland::underGnome()
{
    QFETCH(bool, toldModal);
    QFETCH(QStringList, variables);
    if (toldModal && QLibraryInfo::version() < QVersionNumber(6, 8))
        QSKIP("Qt before 6.8 does not tell the compositor that a window is modal");
    constexpr QSize output(1000, 740);
    const std::unique_ptr<xsession::Session> session = newSession("1200x900x24");
    QVERIFY(session);
    WaylandGame game(*session);
    QVERIFY2(game.startMutter(output), "mutter did not start");
    QVERIFY(game.startKrellum(variables));
    auto area = game.waitForArea([](const QRect& a) { return a.size() == kClient; });
    QVERIFY2(area, "no window of the client area's size appeared");
    if (toldModal && !game.find("global\\(\\d+, \"xdg_wm_dialog_v1\"").hasMatch())
        QSKIP("this mutter offers no xdg_wm_dialog_v1, through which a window is told modal");
    game.click(area->topLeft() + QPoint(40, 22));
    QVERIFY2(game.falls(*area), "no asteroid falls after Start");

    game.x().key("Tab");
    game.x().key("a");
    QRegularExpressionMatch opened;
    QVERIFY2(Fixture::waitFor([&] { return (opened = game.find(reportMade)).hasMatch(); }),
             "no report of the letter");
    const QString report = game.surfaceOf(opened.captured(1), opened.capturedStart());
    const QString main = game.find(mainSurface).captured(1);
    QVERIFY2(
        Fixture::waitFor([&] { return game.find(keyboardEnter(report), opened.capturedEnd()).hasMatch(); }),
        "the report does not get the keyboard");
    // Whether Qt told mutter so: a dialog made for the report's toplevel, and made modal.
    const QRegularExpressionMatch dialog =
        game.find("get_xdg_dialog\\(new id " + object("xdg_dialog_v1", "(\\d+)") + ", " +
                  object("xdg_toplevel", opened.captured(1)) + "\\)");
    const bool told =
        dialog.hasMatch() &&
        game.find(object("xdg_dialog_v1", dialog.captured(1)) + "\\.set_modal\\(", dialog.capturedEnd())
            .hasMatch();
    QCOMPARE(told, toldModal);
    // The report's title bar is its own, a classic one with a close button only, and Qt's,
    // which would offer to minimise and maximise it, is not above it: there the screen shows
    // something other than the report's face.
    std::optional<QRect> title;
    QVERIFY2(Fixture::waitFor([&] { return (title = game.areaOf(kReportTitle)) && title->width() > 100; }),
             "the report has no title bar of its own");
    const xsession::Rgb face = game.x().pixel(title->left() + 4, title->bottom() + 12);
    QVERIFY2(game.x().pixel(title->left() + 4, title->top() - 12) != face,
             "Qt's title bar is above the report's");

    // A click on the field behind the report, beside the objects' lanes.
    const qsizetype beforeClick = game.protocol().size();
    game.click(area->topLeft() + QPoint(Fixture::kBetweenLanes, 60));
    const QString press = object("wl_pointer") + "\\.button\\(\\d+, \\d+, 272, 1\\)";
    const auto lastKeyboardEnter = [&] {
        QRegularExpressionMatch last, next = game.find(keyboardEnter("(\\d+)"), opened.capturedEnd());
        for (; next.hasMatch(); next = game.find(keyboardEnter("(\\d+)"), next.capturedEnd()))
            last = next;
        return last.captured(1);
    };
    const auto reshown = [&] {
        int count = 0;
        for (QRegularExpressionMatch next = game.find(reportMade, beforeClick); next.hasMatch();
             next = game.find(reportMade, next.capturedEnd()))
            ++count;
        return count;
    };
    if (toldModal) {
        // Refused by mutter: no press reaches the program, the keyboard stays with the report,
        // and the program has no cause to show it anew.
        QVERIFY2(Fixture::holdsFor(
                     [&] {
                         return !game.find(press, beforeClick).hasMatch() && lastKeyboardEnter() == report &&
                                reshown() == 0;
                     },
                     1000),
                 "the click behind a report mutter knows is modal reached the window, moved the "
                 "keyboard, or showed the report anew");
    } else {
        // Refused by the program: mutter gives the window behind the keyboard before it sends
        // the press, and the keyboard comes back to a report, the same one or one shown anew.
        QVERIFY2(Fixture::waitFor([&] { return game.find(press, beforeClick).hasMatch(); }),
                 "the click did not reach the program");
        QVERIFY2(
            Fixture::waitFor([&] { return game.find(keyboardEnter(main), opened.capturedEnd()).hasMatch(); }),
            "the click behind the report did not give the window the keyboard");
        QVERIFY2(Fixture::waitFor([&] { return lastKeyboardEnter() != main; }),
                 "after a click behind the report, the keyboard does not come back to it");
        // Shown anew once, not over and over.
        QVERIFY2(Fixture::holdsFor([&] { return reshown() <= 1 && lastKeyboardEnter() != main; }, 1000),
                 "the report is shown again and again, or loses the keyboard");
    }
    QRegularExpressionMatch shown = opened;
    for (QRegularExpressionMatch next = shown; next.hasMatch();
         next = game.find(reportMade, next.capturedEnd()))
        shown = next;
    game.x().key("Return");
    QVERIFY2(Fixture::waitFor([&] {
                 return game
                     .find(object("xdg_toplevel", shown.captured(1)) + "\\.destroy\\(\\)",
                           shown.capturedEnd())
                     .hasMatch();
             }),
             "Return does not close the report");

    // Qt's title bar: maximise fills the output, restore brings the fixed size back.
    const auto button = [](const QRect& a) { return QPoint(a.right() + 1 - 37, a.top() - 33); };
    game.click(button(*area));
    const auto grown = game.waitForArea(
        [&](const QRect& a) { return a.width() > output.width() - 20 && a.height() > output.height() - 80; });
    QVERIFY2(grown, "the maximise button does not fill the output");
    game.click(button(*grown));
    QVERIFY2(game.waitForArea([](const QRect& a) { return a.size() == kClient; }),
             "restored, the client area is not its fixed size");

    game.x().key("ctrl+x");
    QCOMPARE(game.waitForExit(), 0);
}

// On Wayland the keymap is the compositor's: under a Russian one alone, Ctrl and the key where
// X stands on a US keyboard end the program all the same.
void tst_wayland::shortcutUnderRussianLayout()
{
    const std::unique_ptr<xsession::Session> session = newSession(kScreen);
    QVERIFY(session);
    // weston's X11 back end takes the X server's keymap, whatever its settings say.
    const pid_t set = xsession::spawn({"setxkbmap", "-layout", "ru"}, session->environment());
    QCOMPARE(xsession::waitForExit(set, 10000), 0);
    WaylandGame game(*session);
    QVERIFY2(game.startWeston(), "weston did not start");
    QVERIFY(game.startKrellum());
    QVERIFY2(game.waitForArea([](const QRect& a) { return a.size() == kClient; }), "no window appeared");
    QRegularExpressionMatch entered;
    QVERIFY2(Fixture::waitFor(
                 [&] { return (entered = game.find(object("wl_keyboard") + "\\.enter\\(")).hasMatch(); }),
             "the window does not get the keyboard");
    QVERIFY2(Fixture::waitFor([&] { return game.activatedAfter(entered.capturedEnd()); }),
             "the window is not made active");
    game.x().key("ctrl+#53");
    QCOMPARE(game.waitForExit(), 0);
}

// At 150 % under GNOME, Qt from 6.5 on is told the scale through wp_fractional_scale_v1 and draws
// the window at it: a buffer of one and a half times the window's size, which wp_viewporter
// shows at the window's size. Nested, mutter shows its desktop in the X window at the desktop's
// size, the frame drawn at the scale brought down to it: there the client area has its own size,
// which a buffer shown without the viewport, at one and a half times, would not have.
void tst_wayland::fractionalScaleUnderGnome()
{
    if (QLibraryInfo::version() < QVersionNumber(6, 5))
        QSKIP("Qt before 6.5 does not speak wp_fractional_scale_v1, and draws at a whole scale only");
    constexpr QSize output(1000, 740);
    const std::unique_ptr<xsession::Session> session = newSession("1200x900x24");
    QVERIFY(session);
    WaylandGame game(*session);
    QVERIFY2(game.startMutter(output, "1.5"), "mutter did not start");
    QVERIFY(game.startKrellum());
    // Brought down, the field's edge pixels are shades of it.
    const auto near = [](int wanted, int shown) { return std::abs(wanted - shown) <= 2; };
    QVERIFY2(game.waitForArea([&](const QRect& a) {
        return near(kClient.width(), a.width()) && near(kClient.height(), a.height());
    }),
             "the client area is not shown at its size");
    // The scale is given in 120ths.
    QVERIFY2(
        Fixture::waitFor([&] {
            return game.find(object("wp_fractional_scale_v1") + "\\.preferred_scale\\(180\\)").hasMatch();
        }),
        "the program was not told the fractional scale");

    // The buffer last put on the window's surface, as made, and the size last given before it
    // to the surface's viewport: the window's.
    const QString main = game.find(mainSurface).captured(1);
    const QRegularExpressionMatch viewport =
        game.find("get_viewport\\(new id " + object("wp_viewport", "(\\d+)") + ", " +
                  object("wl_surface", main) + "\\)");
    QVERIFY2(viewport.hasMatch(), "the window's surface has no viewport");
    QSize window, buffer;
    const auto drawn = [&] {
        const QString log = QString::fromUtf8(game.protocol());
        const QRegularExpressionMatch attached =
            lastMatch(log, object("wl_surface", main) + "\\.attach\\(" + object("wl_buffer", "(\\d+)"));
        if (!attached.hasMatch())
            return false;
        const QString before = log.left(attached.capturedStart());
        const QRegularExpressionMatch made =
            lastMatch(before, "create_buffer\\(new id " + object("wl_buffer", attached.captured(1)) +
                                  ", \\d+, (\\d+), (\\d+),");
        const QRegularExpressionMatch size = lastMatch(before, object("wp_viewport", viewport.captured(1)) +
                                                                   "\\.set_destination\\((\\d+), (\\d+)\\)");
        if (!made.hasMatch() || !size.hasMatch())
            return false;
        window = QSize(size.captured(1).toInt(), size.captured(2).toInt());
        buffer = QSize(made.captured(1).toInt(), made.captured(2).toInt());
        const auto scaled = [](int logical, int pixels) { return std::abs(logical * 1.5 - pixels) <= 1; };
        return scaled(window.width(), buffer.width()) && scaled(window.height(), buffer.height());
    };
    QVERIFY2(Fixture::waitFor(drawn),
             qPrintable(QString("the window is drawn in a %1x%2 buffer for its %3x%4")
                            .arg(buffer.width())
                            .arg(buffer.height())
                            .arg(window.width())
                            .arg(window.height())));
}

void tst_wayland::cleanupTestCase()
{
    game_.reset();
    session_.reset();
}

QTEST_GUILESS_MAIN(tst_wayland)
#include "tst_wayland.moc"
