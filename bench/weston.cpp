/*
 * Runs a weston compositor as a window inside an X session of its own, so that Wayland programs
 * can be watched and clicked through X. The constructor writes the configuration, starts weston
 * and returns only once it is ready, or throws. Programs started with the client environment then
 * connect to its socket, while screen grabs find their windows by colour and X pointer events
 * click them.
 */
#include "weston.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// weston's output, in a window at the top left of a larger X screen: the pointer can leave it.
constexpr int kOutputWidth = 800, kOutputHeight = 600;
// Weston's command line, the readiness check and the clients' environment must all use this same
// name.
const char* const kSocket = "krellum-bench";

// Leaves 100 pixels free to the right of the output and below it.
xsession::Options screenOptions()
{
    xsession::Options options;
    options.screen = "900x700x24";
    return options;
}

// Tests the condition before the clock, so one that already holds succeeds at once.
bool waitFor(auto condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

Weston::Weston() : session_(screenOptions()), screen_(session_.display())
{
    // No panel, no screen lock or blanking, and a background unlike anything the programs draw.
    const std::string config = session_.folder() + "/weston.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // weston reads it.
    std::ofstream(config) << "[core]\nidle-time=0\n[shell]\npanel-position=none\n"
                             "background-color=0xff202020\nlocking=false\n[keyboard]\nkeymap_layout=us\n";
    const bool started = weston_.start(
        {"weston", "--backend=x11-backend.so", "--use-pixman", "--config=" + config,
         "--shell=desktop-shell.so", std::string("--socket=") + kSocket,
         "--width=" + std::to_string(kOutputWidth), "--height=" + std::to_string(kOutputHeight)},
        session_.environment(), session_.folder() + "/weston.log");
    // The desktop shell is up once its client runs.
    if (!started || !waitFor(
                        [&] {
                            // The socket alone is not enough: the log must also name the shell
                            // client.
                            return std::filesystem::exists(session_.runtime() + "/" + kSocket) &&
                                   log().find("weston-desktop-shell") != std::string::npos;
                        },
                        20000))
        throw std::runtime_error("weston did not come up:\n" + log());
}

std::string Weston::log() const
{
    std::ifstream in(session_.folder() + "/weston.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Weston::clientEnvironment() const
{
    std::vector<std::string> env = session_.environment();
    // Without DISPLAY a client can't end up on the X server by mistake.
    std::erase_if(env, [](const std::string& kv) { return kv.starts_with("DISPLAY="); });
    env.insert(env.end(), {std::string("WAYLAND_DISPLAY=") + kSocket, "QT_QPA_PLATFORM=wayland"});
    return env;
}

std::optional<xsession::Rect> Weston::areaOf(xsession::Rgb colour) const
{
    return screen_.grab({0, 0, kOutputWidth, kOutputHeight}).boundsOf(colour);
}

void Weston::click(int x, int y) const
{
    const xsession::Rect around{x - 2, y - 2, 16, 22};
    // Parks the pointer outside weston's output, so that the first grab shows the spot without a
    // cursor. A change in the pixels there then tells that the pointer's arrival has been drawn.
    // After 5 s without one the click is made anyway.
    screen_.moveMouse(screen_.width() - 10, screen_.height() - 10);
    screen_.sync();
    const xsession::Image before = screen_.grab(around);
    screen_.moveMouse(x, y);
    waitFor([&] { return screen_.grab(around).pixels != before.pixels; }, 5000);
    screen_.click(x, y);
}
