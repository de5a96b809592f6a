/* Preloaded into the service by the rig in sanitized builds only.
 *
 * The service has no SIGTERM handler: the rig's terminate() ends it at once,
 * and LeakSanitizer's check at exit never runs. This library turns SIGTERM
 * into a leak check of the running service, then ends it: exit status 0 when
 * nothing leaked, 23 after a leak report. The signal handler only writes to a
 * pipe; a thread of this library does the check (LeakSanitizer stops the other
 * threads while it looks) and _exit()s. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

int __lsan_do_recoverable_leak_check(void) __attribute__((weak));

static int wake[2] = {-1, -1};

static void on_sigterm(int sig)
{
    (void)sig;
    char byte = 0;
    ssize_t written = write(wake[1], &byte, 1);
    (void)written;
}

static void* checker(void* unused)
{
    (void)unused;
    char byte;
    while (read(wake[0], &byte, 1) != 1) {}
    _exit(__lsan_do_recoverable_leak_check() ? 23 : 0);
    return NULL;
}

__attribute__((constructor)) static void install(void)
{
    /* The service's children (lsblk, fdisk, ...) inherit the preload; they
     * have no sanitizer and get nothing from it. */
    if (!__lsan_do_recoverable_leak_check || pipe2(wake, O_CLOEXEC) != 0)
        return;
    /* The checker thread takes no signals: SIGTERM reaches the service's
     * threads, whose handler wakes it. */
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    int started = pthread_create(&thread, NULL, checker, NULL) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, NULL);
    if (!started)
        return;
    pthread_detach(thread);
    struct sigaction action = {0};
    action.sa_handler = on_sigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, NULL);
}
