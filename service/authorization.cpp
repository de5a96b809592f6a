#include "authorization.h"

#include <cstdarg>
#include <cstdio>

QByteArray refusal_line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    const int length = vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    QByteArray line;
    if (length > 0) {
        // QByteArray keeps room for a terminating zero after its size.
        line.resize(length);
        vsnprintf(line.data(), static_cast<size_t>(length) + 1, format, args);
    }
    va_end(args);
    return line;
}
