// Runs a command on a private X server, as xvfb-run does, optionally under a window manager
// that is up before the command starts. Ends with the command's exit status; the server
// and the window manager end with it. SIGINT, SIGTERM and SIGHUP are passed on to the command.
//   xsession [--wm NAME [--wm-arg ARG]...] [--screen WxHxD] -- command args...
#include "Session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

volatile sig_atomic_t child = 0;

void passOn(int signal)
{
    if (child > 0)
        kill(child, signal);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: xsession [--wm NAME [--wm-arg ARG]...] [--screen WxHxD] -- command args...\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    xsession::Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (option == "--wm")
            options.wm.program = argv[++i];
        else if (option == "--wm-arg")
            options.wm.args.emplace_back(argv[++i]);
        else if (option == "--screen")
            options.screen = argv[++i];
        else
            return usage();
    }
    if (i + 1 >= argc)
        return usage();
    const std::vector<std::string> command(argv + i + 1, argv + argc);

    try {
        xsession::Session session(options);
        struct sigaction action = {};
        action.sa_handler = passOn;
        sigset_t passed, before;
        sigemptyset(&passed);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            sigaction(s, &action, nullptr);
            sigaddset(&passed, s);
        }
        // The signals wait while the command starts: one that came before its process is
        // known here would find nothing to pass on to and be lost, leaving the command to run
        // on. (The command itself starts with none of them blocked.)
        sigprocmask(SIG_BLOCK, &passed, &before);
        const pid_t pid = xsession::spawn(command, session.environment());
        child = pid;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (pid <= 0) {
            std::fprintf(stderr, "xsession: cannot start %s\n", command[0].c_str());
            return 127;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        child = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xsession: %s\n", e.what());
        return 1;
    }
}
