/* Linked into the thread-sanitizer build only (scripts/sanitize passes it to the linker).
 *
 * Qt 6.4 starts every child process (QProcess) with clone(CLONE_VM | CLONE_VFORK |
 * CLONE_PIDFD): the child borrows the parent's memory until it calls exec. The clang 14
 * thread-sanitizer runtime intercepts clone() and runs its fork bookkeeping in that
 * child, on the parent's own sanitizer state, and the parent then stops at an internal
 * CHECK (tsan_rtl.cpp:234, "!thr->slot") in every process that starts a child. The
 * runtime already turns vfork() into fork() for this reason; this does the same for a
 * vfork-like clone(): the child runs in a forked copy (through the sanitizer's fork
 * interceptor) and the pidfd the caller asked for is opened afterwards. Every other
 * clone() goes to the sanitizer's interceptor unchanged.
 *
 * A strong definition in the executable takes the place of the runtime's weak alias. */
#define _GNU_SOURCE
#include <errno.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif

extern int __interceptor_clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
    __attribute__((weak));

int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) {
    va_list ap;
    va_start(ap, arg);
    pid_t *parent_tid = va_arg(ap, pid_t *);
    void *tls = va_arg(ap, void *);
    pid_t *child_tid = va_arg(ap, pid_t *);
    va_end(ap);

    if ((flags & CLONE_VM) && !(flags & CLONE_THREAD)) {
        const pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) _exit(fn(arg));
        if ((flags & CLONE_PIDFD) && parent_tid) {
            const long pidfd = syscall(SYS_pidfd_open, pid, 0);
            if (pidfd < 0) return -1;
            *(int *)parent_tid = (int)pidfd;
        }
        return pid;
    }
    if (__interceptor_clone) return __interceptor_clone(fn, stack, flags, arg, parent_tid, tls, child_tid);
    errno = ENOSYS;
    return -1;
}
