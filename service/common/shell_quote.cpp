/*
 * Builds the word in one pass: empty text gives '' and a'b gives 'a'\''b'.
 */
#include "shell_quote.h"

std::string shell_quoted(const std::string& text)
{
    std::string quoted("'");
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
