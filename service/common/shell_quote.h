#pragma once

#include <string>

// text as one word of a POSIX shell command line, whatever it holds: in
// single quotes, each single quote of it written as '\'' (end the quotes,
// an escaped quote, quote again). The shell expands nothing inside.
std::string shell_quoted(const std::string& text);
