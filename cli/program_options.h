#pragma once

// --help and --version, read from argv before a program creates its
// application object, so they need neither the bus nor a display. Any other
// argument is left to the program, which ignores it as before.

enum class ProgramOption {
    Run,     // neither word: start as usual
    Help,    // --help: print the usage and end with 0
    Version, // --version: print the program's name and version and end with 0
};

// The first of --help and --version in argv[1..argc-1]; "--" ends the search.
ProgramOption programOption(int argc, const char* const* argv);

// The project's version, as CMake knows it.
const char* projectVersion();

// Prints the answer to `option` on stdout: `usage` for Help, "<program>
// <version>" for Version. Returns the exit code: 0, 1 when stdout cannot
// take the answer, or -1 for Run (nothing printed).
int answerProgramOption(ProgramOption option, const char* program, const char* usage);
