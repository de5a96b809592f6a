#pragma once

// Whether polkit lets this process use the service's read action
// ("com.velta.morvik.read"), asked without interaction. The service asks the
// same question for each read, so a refusal here explains an empty disk list.
enum class ReadAccess {
    Allowed,
    Refused,
    Unknown, // no answer: polkit is not on the system bus, or the reply was malformed
};

// Asks org.freedesktop.PolicyKit1 on the system bus for this process (its pid,
// start time and uid). Blocks until polkit answers: never on the GUI thread.
ReadAccess readAccess();

// The process start time polkit identifies a process by: field 22 of
// /proc/<pid>/stat, in clock ticks since boot. 0 when the line cannot be read.
// `statLine` is the whole line; the command name in parentheses may itself
// hold spaces and parentheses.
unsigned long long processStartTime(const char* statLine);
