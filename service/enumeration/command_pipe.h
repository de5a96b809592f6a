#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Longest command line the enumeration builds, and longest output line it
// reads, in characters.
#define COMMAND_LINE_MAX 255

// A shell command whose output is read through a pipe. The pipe is closed
// by close() or, at the latest, by the destructor, which waits for the command.
class CommandPipe
{
public:
    CommandPipe() = default;
    ~CommandPipe();
    CommandPipe(const CommandPipe&) = delete;
    CommandPipe& operator=(const CommandPipe&) = delete;

    // Starts the command; false when the pipe cannot be opened (errno is set).
    bool open(const std::string& command);
    // Reads the next output line, at most maxChars characters of it with its
    // newline; the rest of a longer line is skipped. False at the end.
    bool readLine(std::string& line, size_t maxChars);
    // Waits for the command; answers the wait status, or -1 when the pipe was
    // not open or the wait failed.
    int close();

private:
    FILE* m_pipe = nullptr;
};

// The command line for a format with one "%s" (or two for formats that name
// the argument twice) filled with the kernel's path of the block device that
// the device name arg reaches (resolve_device_name), quoted for the shell.
// Empty when the name is refused or the line would be longer than
// COMMAND_LINE_MAX characters.
std::string device_command(const char* format, const std::string& arg);

// The command line for such a format filled with word as it is; empty when it
// would be longer than COMMAND_LINE_MAX characters.
std::string fill_command(const char* format, const std::string& word);

// The first output line of a command, with its trailing newline removed.
// False when the pipe cannot be opened; line is empty when nothing was printed.
bool first_output_line(const std::string& command, size_t maxChars, std::string& line);
