/*
 * Runs a private X session: a temporary folder, an Xvfb server and, if asked for, a window
 * manager, all set up by the Session constructor and taken down by its destructor. The server must
 * come first, because the display number it reports goes into the environment that the window
 * manager is started with. Both programs go through one fork-and-exec helper and write logs in the
 * folder, which are quoted when a start fails. Process ids are set to -1 once ended, which makes a
 * repeated stop harmless.
 */
#include "Session.h"

#include "Desktop.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace xsession {

namespace {

using Clock = std::chrono::steady_clock;

// The result borrows the strings' storage, so they must outlive it unchanged. The closing null is
// what exec needs to find the end.
std::vector<char*> pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (const std::string& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Everything the child needs is prepared before the fork: between fork and exec only
// async-signal-safe calls are made.
pid_t spawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                const std::string& log, int passFd)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args = pointers(argv), env = pointers(environment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would come; a changed parent id
    // reveals that, and the child leaves at once.
    if (getppid() != parent)
        _exit(127);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0)
        dup2(null, 0);
    if (!log.empty()) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
    }
    if (passFd >= 0)
        dup2(passFd, 3);
    // A signal mask or dispositions the parent set up are not the child's business.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals stay ignored across exec, unlike handlers, which are reset.
    signal(SIGPIPE, SIG_DFL);
    execvpe(args[0], args.data(), env.data());
    // Reached only when exec fails. _exit skips the parent's exit handlers and buffered output,
    // which fork copied.
    const char message[] = "cannot run the program\n";
    [[maybe_unused]] const auto written = write(2, message, sizeof message - 1);
    _exit(127);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// An allow list: variables not named here, HOME and DISPLAY among them, do not reach the programs
// unless the caller adds them.
std::vector<std::string> cleanEnvironment()
{
    std::vector<std::string> env;
    for (const char* name :
         {"PATH", "USER", "LOGNAME", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    env.emplace_back("LANG=C.UTF-8");
    return env;
}

std::string tempFolder()
{
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& log)
{
    return spawnWith(argv, environment, log, -1);
}

// Polls every 5 ms and reaps the child. Returns its exit code, 128 plus the signal (137 for
// SIGKILL, which is 9), 255 if it cannot be waited for, or -1 if it still runs at the deadline.
int waitForExit(pid_t pid, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 && errno != EINTR)
            return 255;
        if (Clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void terminate(pid_t pid, int ms)
{
    // To kill, 0 and negative ids mean whole groups of processes, so they must not get through.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (waitForExit(pid, ms) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

Session::Session(const Options& options)
{
    std::string folder = tempFolder() + "/xsession-XXXXXX";
    if (!mkdtemp(folder.data()))
        throw std::runtime_error(std::string("cannot make a session folder: ") + std::strerror(errno));
    folder_ = folder;
    try {
        // A runtime folder is the user's alone, or toolkits and compositors refuse it.
        std::filesystem::create_directories(home() + "/.config");
        std::filesystem::create_directory(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
        startServer(options);
        if (!options.wm.program.empty())
            startWindowManager(options);
    } catch (...) {
        // A constructor that throws gets no destructor call, so whatever has started is ended
        // here.
        stop();
        throw;
    }
}

Session::~Session()
{
    stop();
}

void Session::startServer(const Options& options)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    const std::vector<std::string> env = cleanEnvironment();
    // The server writes its display number to file descriptor 3 once it takes connections.
    serverPid_ =
        spawnWith({"Xvfb", "-displayfd", "3", "-screen", "0", options.screen, "-nolisten", "tcp", "-noreset"},
                  env, folder_ + "/xvfb.log", fds[1]);
    // With the parent's write end closed, a server that dies early gives end of file instead of a
    // wait until the deadline.
    close(fds[1]);
    std::string number;
    const auto end = Clock::now() + std::chrono::seconds(options.startSeconds);
    // The newline proves the number is complete: "57\n" becomes display ":57", while a bare "5" at
    // the deadline counts as failure.
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        char c;
        if (left <= 0 || poll(&p, 1, int(left)) <= 0 || read(fds[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty() || number.back() != '\n')
        throw std::runtime_error("the X server did not start:\n" + log());
    number.pop_back();
    display_ = ":" + number;
}

void Session::startWindowManager(const Options& options)
{
    // The window manager reads and writes its settings in the session's home, not the user's.
    const std::vector<std::string> env = environment();
    std::vector<std::string> argv{options.wm.program};
    argv.insert(argv.end(), options.wm.args.begin(), options.wm.args.end());
    wmPid_ = spawn(argv, env, folder_ + "/wm.log");
    if (wmPid_ <= 0)
        throw std::runtime_error("cannot start " + options.wm.program);

    const Desktop desktop(display_);
    const auto end = Clock::now() + std::chrono::seconds(options.startSeconds);
    bool up = false, ended = false;
    while (!(up = desktop.windowManagerRunning()) && Clock::now() < end) {
        if (waitpid(wmPid_, nullptr, WNOHANG) == wmPid_) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The waitpid above has reaped it, and the system may reuse the id, so stop must not signal
    // it.
    if (ended)
        wmPid_ = -1;
    if (!up)
        throw std::runtime_error(options.wm.program + (ended ? " ended at start:\n" : " did not come up:\n") +
                                 log());
}

void Session::stop()
{
    // A window manager still starting up may hold its signals until it is done (fluxbox
    // does); it has nothing to save.
    terminate(wmPid_, 1000);
    wmPid_ = -1;
    terminate(serverPid_);
    serverPid_ = -1;
    // The logs go with the folder, so start failures read them into the exception before stop
    // runs.
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

// Takes the server away first, while the window manager is still connected, and keeps the folder
// so that the logs can still be read.
void Session::endServer()
{
    terminate(serverPid_);
    serverPid_ = -1;
    terminate(wmPid_, 1000);
    wmPid_ = -1;
}

std::string Session::log() const
{
    return readFile(folder_ + "/xvfb.log") + readFile(folder_ + "/wm.log");
}

std::vector<std::string> Session::environment() const
{
    std::vector<std::string> env = cleanEnvironment();
    env.insert(env.end(), {"DISPLAY=" + display_, "HOME=" + home(), "XDG_RUNTIME_DIR=" + runtime()});
    return env;
}

} // namespace xsession
