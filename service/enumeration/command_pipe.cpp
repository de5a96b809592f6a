/*
 * Runs shell commands through a read-only pipe and reads their output line by line. device_command
 * and fill_command build the command lines, and first_output_line opens a pipe, takes one line and
 * closes it. A CommandPipe holds one command at a time: open closes any earlier one first.
 */
#include "command_pipe.h"

#include "device_name.h"
#include "shell_quote.h"
#include "tool_text.h"

CommandPipe::~CommandPipe()
{
    close();
}

bool CommandPipe::open(const std::string& command)
{
    close();
    m_pipe = popen(command.c_str(), "r");
    return m_pipe != nullptr;
}

bool CommandPipe::readLine(std::string& line, size_t maxChars)
{
    line.clear();
    if (!m_pipe)
        return false;
    int c = 0;
    // Past maxChars it keeps reading up to the newline, so the next call starts at the next line.
    while ((c = fgetc(m_pipe)) != EOF) {
        if (line.size() < maxChars)
            line.push_back(static_cast<char>(c));
        if (c == '\n')
            return true;
    }
    return !line.empty();
}

int CommandPipe::close()
{
    if (!m_pipe)
        return -1;
    const int status = pclose(m_pipe);
    m_pipe = nullptr;
    return status;
}

std::string device_command(const char* format, const std::string& arg)
{
    const std::string device = resolve_device_name(arg);
    if (device.empty())
        return std::string();
    return fill_command(format, shell_quoted(device));
}

std::string fill_command(const char* format, const std::string& word)
{
    char line[COMMAND_LINE_MAX + 1];
    // The word is passed twice, so a format with two %s fills both and one with a single %s
    // ignores the second; with COMMAND_LINE_MAX 255, a 256-character line is refused, not cut.
    const int length = snprintf(line, sizeof(line), format, word.c_str(), word.c_str());
    if (length < 0 || length > COMMAND_LINE_MAX)
        return std::string();
    return std::string(line, static_cast<size_t>(length));
}

bool first_output_line(const std::string& command, size_t maxChars, std::string& line)
{
    line.clear();
    if (command.empty())
        return false;
    CommandPipe pipe;
    if (!pipe.open(command))
        return false;
    pipe.readLine(line, maxChars);
    line = without_newline(line);
    pipe.close();
    return true;
}
