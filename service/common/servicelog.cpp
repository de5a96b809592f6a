/*
 * Forwards a printf-style line and its arguments to vsyslog unchanged.
 */
#include "servicelog.h"

#include <cstdarg>

void service_log(int priority, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsyslog(priority, format, args);
    va_end(args);
}
