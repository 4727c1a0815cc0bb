// The one way the system starts a thread: the body runs on a thread of its own, which its owner
// waits for at join or at its end, or lets go to run on alone; a thread let go as it ends never
// takes another's body; and none of them takes an interrupt.
#include "platform/quietthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#include <csignal>
#endif

namespace rvk {
namespace {

using namespace std::chrono_literals;

// Opened once; those that wait at it go on then.
class gate {
public:
    void open() {
        const std::lock_guard lock(m_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(quietthread, JoinAndTheOwnersEndWaitForTheBody) {
    for (bool byjoin : {true, false}) {
        std::atomic<bool> done{false};
        std::thread::id ran;
        {
            quietthread t = startthread([&] {
                std::this_thread::sleep_for(20ms);
                ran = std::this_thread::get_id();
                done = true;
            });
            ASSERT_TRUE(t.joinable());
            if (byjoin) {
                t.join();
                EXPECT_TRUE(done) << "join returned before the body ended";
                EXPECT_FALSE(t.joinable()) << "a joined thread is still held";
                t.join();  // nothing held: nothing to wait for
            }
        }
        EXPECT_TRUE(done) << (byjoin ? "join" : "the owner's end") << " did not wait for the body";
        EXPECT_NE(ran, std::this_thread::get_id()) << "the body ran on the caller's thread";
    }
}

// A thread taken over by another owner is the new owner's to wait for; the one it held before is
// waited for first. The taken thread waits at a gate opened only after the assignment: at that
// point the first has ended and the second cannot have.
TEST(quietthread, MovedThreadIsTheNewOwnersAndTheOneHeldBeforeIsWaitedFor) {
    std::atomic<bool> firstended{false}, secondended{false};
    gate second;
    quietthread a = startthread([&] {
        std::this_thread::sleep_for(20ms);
        firstended = true;
    });
    quietthread b = startthread([&] {
        second.wait();
        secondended = true;
    });
    a = std::move(b);
    EXPECT_TRUE(firstended) << "the thread held before was not waited for";
    EXPECT_FALSE(secondended) << "the taken thread ended before its gate was opened";
    EXPECT_TRUE(a.joinable());
    EXPECT_FALSE(b.joinable());  // NOLINT(bugprone-use-after-move): moved from, so it holds none
    second.open();
    a.join();
    EXPECT_TRUE(secondended) << "join did not wait for the taken thread";
    EXPECT_FALSE(a.joinable());
}

// A thread let go runs on after its owner has gone, and is waited for by nobody: the caller goes
// on while the body still waits.
TEST(quietthread, ThreadLetGoRunsOnAlone) {
    gate go;
    std::atomic<bool> done{false};
    {
        quietthread t = startthread([&] {
            go.wait();
            done = true;
        });
        EXPECT_TRUE(t.letgo());
        EXPECT_FALSE(t.joinable());
        EXPECT_FALSE(t.letgo()) << "a thread let go twice";
    }
    EXPECT_FALSE(done);
    go.open();
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(done) << "the thread let go never ran to its end";
    EXPECT_FALSE(quietthread().letgo()) << "an owner of no thread let one go";
}

// Threads let go as they end while others are started, as the search's looks are: every body runs
// once, none twice and none lost. (MinGW's POSIX threads, detached so, now and then run one
// thread's body on two threads, or lose it.)
TEST(quietthread, ThreadsLetGoAsTheyEndRunEveryBodyOnce) {
    constexpr int threads = 400;
    std::vector<std::atomic<int>> runs(threads);
    std::atomic<int> ended{0};
    for (int i = 0; i < threads; ++i) {
        ASSERT_TRUE(startthread([&runs, &ended, i] {
                        ++runs[static_cast<std::size_t>(i)];
                        ++ended;
                    }).letgo())
            << i;
    }
    for (int i = 0; i < 3000 && ended < threads; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(ended, threads);
    for (int i = 0; i < threads; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)], 1) << "body " << i;
}

TEST(quietthread, TakesNoInterrupt) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows hands its interrupts to a thread of its own: no thread here takes one";
#else
    const auto blocked = [] {
        sigset_t now;
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        return now;
    };
    // The caller's thread takes what it takes, whatever the threads it starts do.
    const sigset_t callers = blocked();
    sigset_t inthread;
    sigemptyset(&inthread);
    startthread([&] { inthread = blocked(); }).join();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGRTMIN, SIGRTMAX})
        EXPECT_EQ(sigismember(&inthread, sig), 1) << "signal " << sig << " is not blocked in the thread";
    // A fault is the thread's own: blocked, it would end the process without its handler.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        EXPECT_EQ(sigismember(&inthread, sig), 0) << "fault " << sig << " is blocked in the thread";
    const sigset_t after = blocked();
    for (int sig = 1; sig < NSIG; ++sig)
        EXPECT_EQ(sigismember(&after, sig), sigismember(&callers, sig))
            << "the start changed the caller's mask: " << sig;
#endif
}

}  // namespace
}  // namespace rvk
