/*
 * Recognises --help and --version by exact comparison with each argument, before any application
 * object exists, and prints the answer. A null argv entry also ends the scan.
 */
#include "program_options.h"

#include <cstdio>
#include <cstring>

ProgramOption programOption(int argc, const char* const* argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0)
            return ProgramOption::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return ProgramOption::Version;
    }
    return ProgramOption::Run;
}

const char* projectVersion()
{
    return MORVIK_VERSION;
}

int answerProgramOption(ProgramOption option, const char* program, const char* usage)
{
    switch (option) {
    case ProgramOption::Run:
        return -1;
    case ProgramOption::Help:
        std::fputs(usage, stdout);
        break;
    case ProgramOption::Version:
        std::printf("%s %s\n", program, projectVersion());
        break;
    }
    // Help and Version both reach this line; if the flush fails, for example because stdout is
    // closed, the exit code is 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
