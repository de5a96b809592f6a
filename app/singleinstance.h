#pragma once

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
