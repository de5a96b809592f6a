#include "uevent_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/netlink.h>
#include <unistd.h>

namespace {

// Groups 1 to 4: the kernel sends on 1, the udev daemon re-broadcasts on 2.
const unsigned kUeventGroups = 0xF;

} // namespace

int open_uevent_socket(unsigned port, bool* bindFailed)
{
    *bindFailed = false;
    // Close-on-exec: the service runs shell commands, which must not inherit it.
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return -1;
    sockaddr_nl address;
    memset(&address, 0, sizeof(address));
    address.nl_family = AF_NETLINK;
    address.nl_pid = port;
    address.nl_groups = kUeventGroups;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        *bindFailed = true;
        return -1;
    }
    // Without credentials only the kernel's own messages are believed.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
    return fd;
}

bool uevent_sender_trusted(const struct msghdr& msg)
{
    // The family and the port id are what count; umockdev's stand-in for
    // the channel reports an address that ends after the port id.
    if (!msg.msg_name || msg.msg_namelen < offsetof(sockaddr_nl, nl_pid) + sizeof(sockaddr_nl::nl_pid))
        return false;
    sockaddr_nl sender;
    memset(&sender, 0, sizeof(sender));
    memcpy(&sender, msg.msg_name, std::min<size_t>(msg.msg_namelen, sizeof(sender)));
    if (sender.nl_family != AF_NETLINK)
        return false;
    if (sender.nl_pid == 0)
        return true; // only the kernel sends from port id 0
    if (msg.msg_flags & MSG_CTRUNC)
        return false;
    for (cmsghdr* cmsg = CMSG_FIRSTHDR(&msg); cmsg; cmsg = CMSG_NXTHDR(const_cast<msghdr*>(&msg), cmsg)) {
        if (cmsg->cmsg_level != SOL_SOCKET || cmsg->cmsg_type != SCM_CREDENTIALS
            || cmsg->cmsg_len < CMSG_LEN(sizeof(ucred)))
            continue;
        ucred credentials;
        memcpy(&credentials, CMSG_DATA(cmsg), sizeof(credentials));
        return credentials.uid == 0;
    }
    return false;
}

int receive_trusted_uevent(int fd, char* buf, int size)
{
    sockaddr_nl sender;
    memset(&sender, 0, sizeof(sender));
    iovec data = {buf, static_cast<size_t>(size)};
    union {
        cmsghdr align;
        char bytes[CMSG_SPACE(sizeof(ucred))];
    } control;
    memset(&control, 0, sizeof(control));

    msghdr msg;
    memset(&msg, 0, sizeof(msg));
    msg.msg_name = &sender;
    msg.msg_namelen = sizeof(sender);
    msg.msg_iov = &data;
    msg.msg_iovlen = 1;
    msg.msg_control = control.bytes;
    msg.msg_controllen = sizeof(control.bytes);

    const ssize_t received = recvmsg(fd, &msg, 0);
    if (received < 0)
        return -1;
    if (received == 0 || !uevent_sender_trusted(msg))
        return 0;
    // A longer datagram is cut to the buffer; only what fits is looked at.
    return received > size ? size : static_cast<int>(received);
}
