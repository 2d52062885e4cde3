#pragma once

// The real program on a private X desktop, as a player meets it: the session (X server and
// window manager), the program as a process of its own, and what a player sees and does.

#include "Desktop.h"
#include "Session.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRegularExpression>
#include <QString>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <sys/types.h>

class KrellumOnDesktop {
public:
    using WindowId = xsession::WindowId;

    // Where the game draws, in client pixels: the play field's colour, the middle of each
    // object's lane, a column between the lanes that no object crosses, and the ground line.
    static constexpr xsession::Rgb kField{52, 126, 188};
    static constexpr int kAsteroidLane = 132, kPlanetLane = 232, kBetweenLanes = 182, kGround = 400;

    /** The X session started; throws std::runtime_error if it cannot be. */
    explicit KrellumOnDesktop(const xsession::Options& options) : session_(options), x_(session_.display()) {}
    ~KrellumOnDesktop()
    {
        // A failed check leaves the screen as it was, and what the program wrote, beside the test.
        if (QTest::currentTestFailed()) {
            const QString name = QString("%1-%2")
                                     .arg(QTest::currentTestFunction(), QTest::currentDataTag())
                                     .replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
            saveScreen(name + ".png");
            qWarning("screen saved as %s.png; the program wrote:\n%s", qPrintable(name), log().constData());
        }
    }
    KrellumOnDesktop(const KrellumOnDesktop&) = delete;
    KrellumOnDesktop& operator=(const KrellumOnDesktop&) = delete;

    xsession::Session& session() { return session_; }
    const xsession::Desktop& x() const { return x_; }

    /** The program under test: KRELLUM_PROGRAM if set, else the one built here. */
    static QString program()
    {
        const QString chosen = qEnvironmentVariable("KRELLUM_PROGRAM");
        return chosen.isEmpty() ? QStringLiteral(KRELLUM_EXECUTABLE) : chosen;
    }

    /** Starts the program on the session's display, with the session's environment and the
        variables given ("NAME=value", each in place of the session's own of that name); true
        once its one window is shown. */
    bool start(const std::vector<std::string>& variables = {})
    {
        std::vector<std::string> env = session_.environment();
        for (const std::string& variable : variables) {
            if (variable.find('=') == std::string::npos)
                continue;
            const std::string name = variable.substr(0, variable.find('=') + 1);
            std::erase_if(env, [&](const std::string& kv) { return kv.starts_with(name); });
            env.push_back(variable);
        }
        if (!program_.start({program().toStdString()}, env, logPath()))
            return false;
        // The window is in the tree from its creation, before its title and icon are set;
        // it is shown once it is mapped, or once the window manager has taken it (and
        // perhaps kept it minimised).
        const auto shown = [this] {
            const std::vector<WindowId> all = windows();
            return all.size() == 1 && (x_.viewable(all[0]) || !x_.values(all[0], "WM_STATE").empty());
        };
        if (!waitFor([&] { return shown() || !running(); }) || !running())
            return false;
        window_ = windows().front();
        return true;
    }

    /** The program's main window. */
    WindowId window() const { return window_; }
    /** The program's windows: the main window and, while one is open, the report. */
    std::vector<WindowId> windows() const { return x_.windowsOfClass("krellum"); }
    /** The program's window besides the main one, 0 if there is none. */
    WindowId report() const
    {
        for (WindowId w : windows())
            if (w != window_)
                return w;
        return 0;
    }
    bool isActive() const { return x_.activeWindow() == window_; }
    bool running() { return program_.running(); }

    /** Waits up to `ms` for the program to end: its exit status, or -1 if it goes on. */
    int waitForExit(int ms = 10000) { return program_.waitForExit(ms); }

    /** What the program wrote, for the message of a failed check. */
    QByteArray log() const
    {
        QFile file(QString::fromStdString(logPath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /** Waits for the client area to be drawn, below the menu bar: the first row of the
        form's colour at the window's left edge. False if it does not show. */
    bool findClientArea()
    {
        return waitFor([this] {
            const xsession::Rect w = x_.geometry(window_);
            const xsession::Image edge = x_.grab({w.x + 1, w.y, 1, std::min(w.height, 80)});
            for (int y = 0; y < edge.height; ++y)
                if (edge.at(0, y) == kField) {
                    client_ = QPoint(w.x, w.y + y);
                    return true;
                }
            return false;
        });
    }
    QPoint toScreen(int x, int y) const { return client_ + QPoint(x, y); }
    void clickClient(int x, int y) const { x_.click(client_.x() + x, client_.y() + y); }

    /** The top of the object in the lane whose middle is at client x: the first row above the
        ground not in the play field's colour, or -1 if the lane is empty. */
    int objectTop(int laneX) const
    {
        const xsession::Image lane = x_.grab({client_.x() + laneX, client_.y(), 1, kGround});
        for (int y = 0; y < lane.height; ++y)
            if (lane.at(0, y) != kField)
                return y;
        return -1;
    }
    /** Whether the field between the two lanes, where no object passes, shows the field's
        colour all the way down to the ground: nothing covers it, and it is drawn afresh. */
    bool fieldBetweenLanes() const
    {
        const xsession::Image gap = x_.grab({client_.x() + kBetweenLanes, client_.y(), 1, kGround});
        for (int y = 0; y < gap.height; ++y)
            if (gap.at(0, y) != kField)
                return false;
        return gap.height == kGround;
    }
    int asteroidTop() const { return objectTop(kAsteroidLane); }
    int planetTop() const { return objectTop(kPlanetLane); }

    /** The whole screen as a PNG file. */
    bool saveScreen(const QString& path) const
    {
        const xsession::Image screen = x_.grab({0, 0, x_.width(), x_.height()});
        QImage image(screen.width, screen.height, QImage::Format_RGB32);
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x) {
                const xsession::Rgb p = screen.at(x, y);
                image.setPixel(x, y, qRgb(p.red, p.green, p.blue));
            }
        return image.save(path);
    }

    /** Polls the condition until it holds, at most `ms`. */
    static bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    /** Whether the condition holds all along `ms`: only for what no picture can show the
        end of (a report that must not come while the window is minimised). */
    static bool holdsFor(const std::function<bool()>& condition, int ms)
    {
        return !QTest::qWaitFor([&] { return !condition(); }, ms);
    }

    /** The game's own clock: waits until the object in the lane has moved `moves` times,
        checking the condition at every look. False if the condition failed or the object
        did not move that often within `ms`. */
    bool whileMoving(int laneX, int moves, const std::function<bool()>& holds, int ms = 10000) const
    {
        int last = objectTop(laneX), seen = 0;
        bool held = true;
        waitFor(
            [&] {
                held = held && holds();
                const int now = objectTop(laneX);
                if (now != last) {
                    last = now;
                    ++seen;
                }
                return !held || seen >= moves;
            },
            ms);
        return held && seen >= moves;
    }

private:
    std::string logPath() const { return session_.folder() + "/krellum.log"; }

    xsession::Session session_;
    xsession::Desktop x_;
    xsession::Program program_;
    WindowId window_ = 0;
    QPoint client_;
};
