#pragma once

#include <syslog.h>

// Identity under which the service opens the system log at start-up.
#define MORVIK_LOG_IDENT "com.velta.morvik"

// printf-style line to the system log at the given priority.
void service_log(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
