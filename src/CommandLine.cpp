/*
 * Scans the arguments from the left and answers the first of the two options it meets; with
 * neither there, the caller gets no status and goes on to start the window. The status of an
 * answer is that of writing it to standard output.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage = "Usage: krellum [--help] [--version] [Qt option...]\n"
                               "A small arcade game: click the falling asteroid and planet before "
                               "they reach the ground.\n"
                               "\n"
                               "  --help     print this help and exit\n"
                               "  --version  print the version and exit\n"
                               "\n"
                               "Any other argument is left to Qt (for instance -platform wayland).\n"
                               "See krellum(6) for how to play.\n";

// A reader that closed the pipe or a full disk is a failure, as it is for any tool.
int print(const char* text)
{
    // fputs may do no more than fill the buffer, so a write error may show only at the flush,
    // while the status can still tell of it.
    const bool ok = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    return ok ? 0 : 1;
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return print(kUsage);
        if (std::strcmp(argv[i], "--version") == 0)
            return print("krellum " KRELLUM_VERSION "\n");
    }
    return std::nullopt;
}
