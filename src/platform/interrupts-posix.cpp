// Interrupts on POSIX systems: every signal whose default action ends the process and that can
// be caught. The handler ends the process itself, with the signal's default action, so the exit
// status is the usual 128 + signal; while the write holds interrupts it only notes the signal,
// and the end of the hold acts on it.
//
// Two kinds are met. Those sent from outside (a terminal's Ctrl-C and Ctrl-\, kill, a closed
// terminal, a timer, a CPU limit, real-time signals) are held. Those that are the process's own
// failure (a fault, abort) cannot wait: returning from the handler would only fail again, so they
// end the run at once, with the same undo; sent by another process, they are held like the rest.
// SIGPIPE and SIGXFSZ are ignored from the start (see startprocess), so a write fails instead.
#include "platform/interrupts.h"

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <csignal>

#include "platform/interrupts-undo.h"

namespace rvk {
namespace {

constexpr int fromoutside[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
constexpr int failures[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

std::atomic<int> holds{0};
std::atomic<int> pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free counter");

[[noreturn]] void endwith(int sig) {
    runundos();
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the default action of each of these signals ends the process
}

// A fault of the process's own, or a signal it sent itself to fail (abort, raise): not one that
// can wait for the write to end.
bool ownfailure(int sig, const siginfo_t* info) {
    for (int f : failures)
        if (f == sig) return !info || info->si_code > 0 || info->si_pid == getpid();
    return false;
}

extern "C" void onsignal(int sig, siginfo_t* info, void*) {
    if (holds.load() > 0 && !ownfailure(sig, info)) {
        int none = 0;
        pending.compare_exchange_strong(none, sig);
        return;
    }
    endwith(sig);
}

// The signals from outside, the real-time ones among them; with failures, those a fault raises.
sigset_t signalset(bool withfailures) {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : fromoutside) sigaddset(&s, sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&s, sig);
#endif
    if (withfailures)
        for (int sig : failures) sigaddset(&s, sig);
    return s;
}

class posixinterrupts final : public interrupts {
public:
    posixinterrupts() {
        struct sigaction sa {};
        sa.sa_sigaction = onsignal;
        sa.sa_mask = signalset(true);           // one at a time
        sa.sa_flags = SA_SIGINFO | SA_RESTART;  // a held signal lets the write go on where it was
        const sigset_t all = signalset(true);
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sigismember(&all, sig) != 1) continue;
            struct sigaction old {};
            // Only a signal that still has its default action is taken: one that the starting
            // shell set to be ignored (nohup) stays ignored, and one that a runtime took before
            // main (a sanitizer's fault report) keeps its handler.
            if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
                continue;
            sigaction(sig, &sa, nullptr);
        }
    }
    void hold() override { holds.fetch_add(1); }
    void release() override {
        if (holds.fetch_sub(1) != 1) return;
        if (int sig = pending.exchange(0)) endwith(sig);
    }
};

}  // namespace

interrupts& interrupts::system() {
    static posixinterrupts i;
    return i;
}

}  // namespace rvk
