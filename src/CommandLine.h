#pragma once

#include <optional>

// Answers --help and --version before anything of the window exists, so that neither needs a
// display. Returns the program's exit status when one of them was asked for, and nothing when
// the arguments are left to Qt.
std::optional<int> AnswerCommandLine(int argc, char* argv[]);
