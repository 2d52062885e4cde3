#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace xsession {

// A window manager to run on the X server: the program and its arguments.
struct WindowManager {
    std::string program;
    std::vector<std::string> args;
};

struct Options {
    // The screen's width, height and depth, as Xvfb takes them.
    std::string screen = "800x600x24";
    // None when the program is empty: the windows are then on their own.
    WindowManager wm;
    // How long the X server and the window manager may take to come up.
    int startSeconds = 30;
};

// A private X server (Xvfb, on the first free display number, reached only through its local
// socket) with an optional window manager, both up when the constructor returns and both
// ended when the session is destroyed. Everything it starts, and every program started with its
// environment(), sees none of the caller's desktop: not its display, compositor, runtime
// folder, session bus, input method, locale or Qt settings. They are also ended when the process that started
// them dies (strictly, the thread: make sessions on a thread that outlives them, such as the
// main one). Failing to start throws std::runtime_error with what the servers said.
class Session {
public:
    explicit Session(const Options& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /** The display name, ":N". */
    const std::string& display() const { return display_; }
    /** The X server's process, -1 once it has been ended. */
    pid_t serverPid() const { return serverPid_; }
    /** Whether a window manager runs on it. */
    bool hasWindowManager() const { return wmPid_ > 0; }
    /** A folder of the session's own in TMPDIR (else /tmp), removed with it: the logs, and the
        home and runtime folder of the programs run in the session. */
    const std::string& folder() const { return folder_; }
    /** The session's home, for the window manager and the programs run in it. */
    std::string home() const { return folder_ + "/home"; }
    /** The session's XDG_RUNTIME_DIR, private to this user, where a compositor puts its socket. */
    std::string runtime() const { return folder_ + "/runtime"; }
    /** What the X server and the window manager have written so far. */
    std::string log() const;
    /** Ends the X server now, as a logout does: its clients lose their connection. The window
        manager ends with it. */
    void endServer();
    /** The environment for a program on this display: cleanEnvironment() with DISPLAY, and the
        session's home and runtime folder. No WAYLAND_DISPLAY or session type: toolkits take the
        X server. */
    std::vector<std::string> environment() const;

private:
    void startServer(const Options& options);
    void startWindowManager(const Options& options);
    void stop();

    std::string folder_;
    std::string display_;
    pid_t serverPid_ = -1;
    pid_t wmPid_ = -1;
};

/** What a program needs from this process's environment, and nothing of the desktop around it:
    PATH, the user's name, TMPDIR, the sanitizers' options, each if set, and English in UTF-8
    (LANG=C.UTF-8), so that what programs say is what tests read. */
std::vector<std::string> cleanEnvironment();

/** TMPDIR if set, else /tmp: where a run makes its folders. */
std::string tempFolder();

/** Starts a program with the given environment, ended (SIGTERM) when the calling thread dies;
    -1 if it could not be started. Its standard output and error go to `log` when given. */
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& log = {});

/** Waits up to `ms` milliseconds for the process to end: its exit status (128 + signal if a
    signal ended it), or -1 if it is still running. */
int waitForExit(pid_t pid, int ms);

/** Asks the process to end (SIGTERM), waits up to `ms` milliseconds, then kills it. */
void terminate(pid_t pid, int ms = 5000);

/** A program started for a test, whose exit status is kept once it is known (a process is
    waited for only once); ended by terminate() when it still runs as this goes. */
class Program {
public:
    Program() = default;
    ~Program()
    {
        if (running())
            terminate(pid_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /** Starts it as spawn() does; false if it could not be started. */
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& log = {})
    {
        pid_ = spawn(argv, environment, log);
        status_ = -1;
        return pid_ > 0;
    }
    bool running()
    {
        if (pid_ > 0 && status_ < 0)
            status_ = xsession::waitForExit(pid_, 0);
        return pid_ > 0 && status_ < 0;
    }
    /** Waits up to `ms` for it to end: its exit status, or -1 if it goes on. */
    int waitForExit(int ms = 10000)
    {
        if (pid_ > 0 && status_ < 0)
            status_ = xsession::waitForExit(pid_, ms);
        return status_;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

} // namespace xsession
