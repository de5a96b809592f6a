#ifndef MORVIK_AUTHORIZATION_H
#define MORVIK_AUTHORIZATION_H

// Methods that change a disk or start work need an administrator;
// methods that only read the disk's data are open to the active session.
#define MORVIK_ACTION_MODIFY "com.velta.morvik"
#define MORVIK_ACTION_READ "com.velta.morvik.read"

#endif
