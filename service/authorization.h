#pragma once

#include <QByteArray>

// Methods that change a disk or start work need an administrator;
// methods that only read the disk's data are open to the active session.
#define MORVIK_ACTION_MODIFY "com.velta.morvik"
#define MORVIK_ACTION_READ "com.velta.morvik.read"

// Most refusal lines quote the authorization's answer, which is false (0)
// whenever they are written.
const int AUTHORIZATION_REFUSED_ANSWER = 0;

// The log line that a refused call writes, formatted like printf.
QByteArray refusal_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
