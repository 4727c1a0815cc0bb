// Threads on POSIX systems: std::thread started with every signal from outside blocked, which the
// new thread inherits; the caller's mask is as it was once the start returns.
#include "platform/quietthread.h"

#include <pthread.h>
#include <new>
#include <system_error>
#include <thread>

#include "platform/quietthread-posix.h"

namespace rvk {

outsideblocked::outsideblocked() {
    sigset_t s;
    sigfillset(&s);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&s, fault);
    pthread_sigmask(SIG_BLOCK, &s, &saved_);
}

outsideblocked::~outsideblocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

struct quietthread::running {
    std::thread thread;
};

void quietthread::join() {
    if (running_) running_->thread.join();
    running_.reset();
}

bool quietthread::letgo() {
    if (!running_) return false;
    running_->thread.detach();
    running_.reset();
    return true;
}

quietthread startthread(std::function<void()> body) {
    const outsideblocked blocked;
    // No thread to be had is the system saying no (std::system_error) or no memory for the
    // thread's record or its state (std::bad_alloc): either way no thread, and body not called.
    try {
        auto r = std::make_shared<quietthread::running>();
        r->thread = std::thread([body = std::move(body)]() noexcept { body(); });
        return quietthread(std::move(r));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {}
    return {};
}

}  // namespace rvk
