// SPDX-License-Identifier: GPL-3.0-or-later
// zvconfig's own command line: --help and --version. The options of the window system
// (-platform, -display, -style, ...) pass through to the application; any other option
// prints the usage and ends the program with status 2.
#pragma once

#include <cstdio>
#include <optional>

// Reads argv before anything else runs. Returns the exit status when the program must end
// here (help or version printed, or a wrong option), nullopt to go on.
std::optional<int> HandleCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err);
