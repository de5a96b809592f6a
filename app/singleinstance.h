#pragma once

#include <QString>

// Outcome of trying to become the only running copy of the program.
enum class LockResult {
    Acquired,    // this process holds the lock until it ends
    HeldByOther, // another running copy holds it
    Failed,      // the lock file cannot be opened or locked for another reason
};

// Takes an exclusive lock on `lockFilePath` (created with mode 0644 when
// missing) and keeps the descriptor open for the life of the process. System
// errors are printed to standard error with the prefix "open lockfile" or
// "lock file error".
LockResult checkOnly(const char* lockFilePath);

// One copy of the program per user: the lock and the socket on which the
// running copy listens live in a folder of the user's own, so another user
// on the machine runs a copy of their own.
//
// That folder: the user's runtime folder as Qt's
// QStandardPaths::RuntimeLocation gives it ($XDG_RUNTIME_DIR, or, when that
// is unset or unusable, "runtime-<user>" in the temporary folder), used only
// when it is this user's and nobody else may enter it. Empty otherwise.
QString userRuntimeFolder();
// "morvik-gui-<uid>.lock" and "morvik-gui-<uid>.socket" in that folder;
// empty when there is none.
QString userLockFile();
QString userInstanceSocket();
