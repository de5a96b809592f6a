// A minimal system-log receiver for machines that have none: binds /dev/log,
// appends every datagram as one line to a file, and removes the socket when
// told to stop. Used as a test fixture so the service's log lines can be read.
//
//   morvik-test-syslog start LOGFILE PIDFILE
//   morvik-test-syslog stop PIDFILE
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char kSocketPath[] = "/dev/log";
volatile sig_atomic_t g_stop = 0;

void on_term(int)
{
    g_stop = 1;
}

// True when a live logger answers on /dev/log. A socket left behind by a
// logger that died is removed so it can be bound again.
bool socket_in_use()
{
    struct stat st;
    if (lstat(kSocketPath, &st) != 0)
        return false;
    if (!S_ISSOCK(st.st_mode))
        return true;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, kSocketPath, sizeof(addr.sun_path) - 1);
    const bool alive = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    if (!alive)
        unlink(kSocketPath);
    return alive;
}

int bind_log_socket()
{
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, kSocketPath, sizeof(addr.sun_path) - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    chmod(kSocketPath, 0666);
    return fd;
}

void receive_loop(int fd, FILE* out)
{
    char buffer[8192];
    while (!g_stop) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer) - 1, 0);
        if (n <= 0)
            continue;
        size_t len = static_cast<size_t>(n);
        while (len > 0 && (buffer[len - 1] == '\n' || buffer[len - 1] == '\0'))
            --len;
        fwrite(buffer, 1, len, out);
        fputc('\n', out);
        fflush(out);
    }
}

int start(const char* log_path, const char* pid_path)
{
    FILE* out = fopen(log_path, "w");
    if (!out)
        return 1;
    if (socket_in_use()) {
        // Another logger owns the socket; say so in the file so readers know
        // that the lines are not captured here.
        fputs("# morvik-test-syslog: foreign\n", out);
        fclose(out);
        return 0;
    }
    const int fd = bind_log_socket();
    if (fd < 0) {
        perror("morvik-test-syslog: bind /dev/log");
        fclose(out);
        return 1;
    }
    fputs("# morvik-test-syslog: capturing\n", out);
    fflush(out);
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child > 0) {
        FILE* pid_file = fopen(pid_path, "w");
        if (pid_file) {
            fprintf(pid_file, "%d\n", static_cast<int>(child));
            fclose(pid_file);
        }
        return 0;
    }
    setsid();
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    struct sigaction sa {};
    sa.sa_handler = on_term;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    receive_loop(fd, out);
    unlink(kSocketPath);
    fclose(out);
    _exit(0);
}

int stop(const char* pid_path)
{
    FILE* pid_file = fopen(pid_path, "r");
    if (!pid_file)
        return 0; // nothing was started
    int pid = 0;
    const int got = fscanf(pid_file, "%d", &pid);
    fclose(pid_file);
    unlink(pid_path);
    if (got != 1 || pid <= 0)
        return 1;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i)
        usleep(20000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "start") == 0)
        return start(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "stop") == 0)
        return stop(argv[2]);
    fprintf(stderr, "usage: %s start LOGFILE PIDFILE | stop PIDFILE\n", argv[0]);
    return 2;
}
