// Sends one uevent-style message to the udev daemon's netlink group (2): the
// arguments, each followed by its terminating zero. Exits 0 when the kernel
// took the message, 1 when it refused it.
//
//   morvik-test-uevent-send KEY=value...
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    char message[4096];
    size_t length = 0;
    for (int i = 1; i < argc; ++i) {
        const size_t part = strlen(argv[i]) + 1;
        if (part > sizeof(message) - length) {
            fprintf(stderr, "message longer than %zu bytes\n", sizeof(message));
            return 2;
        }
        memcpy(message + length, argv[i], part);
        length += part;
    }
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        perror("socket");
        return 1;
    }
    sockaddr_nl to;
    memset(&to, 0, sizeof(to));
    to.nl_family = AF_NETLINK;
    to.nl_groups = 2;
    const ssize_t sent = sendto(fd, message, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    if (sent != static_cast<ssize_t>(length)) {
        perror("sendto");
        close(fd);
        return 1;
    }
    close(fd);
    return 0;
}
