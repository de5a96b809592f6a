#pragma once

#include <sys/socket.h>

// A socket on the uevent netlink channel, bound to port id port and to
// groups 1 to 4 (the kernel's events and the udev daemon's re-broadcast),
// with sender credentials enabled. Returns the descriptor, or -1 with errno
// set; *bindFailed tells whether the socket was made but could not be bound.
int open_uevent_socket(unsigned port, bool* bindFailed);

// True when a received message comes from the kernel (port id 0) or from a
// process running as root, judged by the sender address and the
// SCM_CREDENTIALS of msg. Anything else may be forged by any process that
// can reach the socket and is not to be believed.
bool uevent_sender_trusted(const struct msghdr& msg);

// Receives one datagram into buf. Returns its length when its sender is
// trusted, 0 for an untrusted or empty datagram, -1 on a receive error.
int receive_trusted_uevent(int fd, char* buf, int size);
