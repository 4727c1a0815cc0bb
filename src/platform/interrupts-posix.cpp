// Interrupts on POSIX systems: SIGINT, SIGTERM and SIGHUP. The handler ends the process itself,
// with the signal's default action, so the exit status is the usual 128 + signal; while the
// write holds interrupts it only notes the signal, and the end of the hold acts on it.
#include "platform/interrupts.h"

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <csignal>

#include "platform/interrupts-undo.h"

namespace rvk {
namespace {

constexpr int taken[] = {SIGINT, SIGTERM, SIGHUP};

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

extern "C" void onsignal(int sig) {
    if (holds.load() > 0) {
        int none = 0;
        pending.compare_exchange_strong(none, sig);
        return;
    }
    endwith(sig);
}

sigset_t takenset() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : taken) sigaddset(&s, sig);
    return s;
}

class posixinterrupts final : public interrupts {
public:
    posixinterrupts() {
        struct sigaction sa {};
        sa.sa_handler = onsignal;
        sa.sa_mask = takenset();   // one at a time
        sa.sa_flags = SA_RESTART;  // a held signal lets the write go on where it was
        for (int sig : taken) {
            struct sigaction old {};
            // A signal that the starting shell set to be ignored (nohup) stays ignored.
            if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            sigaction(sig, &sa, nullptr);
        }
    }
    void hold() override { holds.fetch_add(1); }
    void release() override {
        if (holds.fetch_sub(1) != 1) return;
        if (int sig = pending.exchange(0)) endwith(sig);
    }
    void beforethread() override {
        sigset_t s = takenset();
        pthread_sigmask(SIG_BLOCK, &s, &saved_);
    }
    void afterthread() override { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_{};
};

}  // namespace

interrupts& interrupts::system() {
    static posixinterrupts i;
    return i;
}

}  // namespace rvk
