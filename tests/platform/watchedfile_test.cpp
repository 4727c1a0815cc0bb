// The game file seen through a thread of its own: calls go through whole while the disk answers,
// and a disk that stops answering costs the caller the bound and no more, then every call fails
// at once; the call left behind finishes on its own thread when the disk answers at last.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#include <csignal>
#endif

#include "platform/watchedfile.h"

namespace rvk {
namespace {

using namespace std::chrono_literals;

// Long enough for a thread to start and answer on a loaded machine under the sanitizers.
constexpr auto bound = 500ms;

// A disk that stops answering from a moment on: every call that reaches it waits until the test
// lets it answer. Shared by the file and the test, which outlives nothing of the other's.
struct disk {
    std::mutex m;
    std::condition_variable changed;
    bool answering = true;
    bool closed = false;  // the file on it was closed
    std::string bytes = "0123456789abcdefghij";
    // 'r' for each read, 'k' for each seek, 's' for each stamp, in the order the disk answered them.
    std::string calls;

    int waiting = 0;  // calls waiting for the disk to answer

#if !defined(_WIN32)
    int interruptible = 0;  // calls that reached the disk on a thread that takes interrupts
#endif

    void wait() {
        std::unique_lock lock(m);
#if !defined(_WIN32)
        sigset_t now;
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        if (sigismember(&now, SIGINT) != 1) ++interruptible;
#endif
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return answering; });
        --waiting;
    }
    // Until a call waits for the disk (a while at most).
    void untilwaited() {
        std::unique_lock lock(m);
        changed.wait_for(lock, 10s, [&] { return waiting > 0; });
    }
    void set(bool on) {
        const std::lock_guard lock(m);
        answering = on;
        changed.notify_all();
    }
    // Waits (a while at most) for the file to be closed by whichever thread holds it.
    bool closedsoon() {
        std::unique_lock lock(m);
        return changed.wait_for(lock, 10s, [&] { return closed; });
    }
};

class diskfile final : public updatefile {
public:
    explicit diskfile(std::shared_ptr<disk> d) : d_(std::move(d)) {}
    ~diskfile() override {
        d_->wait();
        const std::lock_guard lock(d_->m);
        d_->closed = true;
        d_->changed.notify_all();
    }
    std::int64_t length() override {
        d_->wait();
        return static_cast<std::int64_t>(d_->bytes.size());
    }
    std::int64_t read(void* data, std::size_t n) override {
        d_->wait();
        note('r');
        if (at_ == 7) return readfailed(5);  // a bad block
        const std::size_t take = std::min(n, d_->bytes.size() - static_cast<std::size_t>(at_));
        std::memcpy(data, d_->bytes.data() + at_, take);
        at_ += static_cast<std::int64_t>(take);
        return static_cast<std::int64_t>(take);
    }
    filestamp stamp() override {
        d_->wait();
        note('s');
        return {1, 2, length(), 3, 4};
    }
    bool seek(std::int64_t offset) override {
        d_->wait();
        note('k');
        at_ = offset;
        return true;
    }
    bool startwrite() override {
        d_->wait();
        return true;
    }
    std::size_t write(const void* data, std::size_t n) override {
        d_->wait();
        d_->bytes.replace(static_cast<std::size_t>(at_), n, static_cast<const char*>(data), n);
        return n;
    }
    bool flush() override { return true; }
    bool close() override { return true; }

private:
    void note(char call) {
        const std::lock_guard lock(d_->m);
        d_->calls += call;
    }
    std::shared_ptr<disk> d_;
    std::int64_t at_ = 0;
};

std::unique_ptr<updatefile> openon(const std::shared_ptr<disk>& d, fileerror& why,
                                   std::chrono::milliseconds within = bound, turnswatch told = {}) {
    return openwatched(
        [d](fileerror&) {
            d->wait();
            return std::make_unique<diskfile>(d);
        },
        within, why, std::move(told));
}

TEST(watchedfile, CallsGoThroughWholeWhileTheDiskAnswers) {
    auto d = std::make_shared<disk>();
    fileerror why;
    auto f = openon(d, why);
    ASSERT_TRUE(f);
    EXPECT_EQ(why.cause, filecause::none);
    EXPECT_EQ(f->length(), 20);
    EXPECT_EQ(f->stamp(), (filestamp{1, 2, 20, 3, 4}));
    ASSERT_TRUE(f->seek(2));
    char got[5] = {};
    EXPECT_EQ(f->read(got, 5), 5);
    EXPECT_EQ(std::string(got, 5), "23456");
    // A read that fails keeps the system's number.
    EXPECT_EQ(f->read(got, 5), -1);
    EXPECT_EQ(f->lastreaderror(), 5);
    ASSERT_TRUE(f->startwrite());
    ASSERT_TRUE(f->seek(0));
    EXPECT_EQ(f->write("AB", 2), 2u);
    EXPECT_EQ(d->bytes.substr(0, 3), "AB2");
    EXPECT_FALSE(f->stalled());
    f.reset();
    // Let go as a file read directly is: closed by the time its owner is done with it.
    EXPECT_TRUE(d->closed);
#if !defined(_WIN32)
    // Every call reached the disk on the file's thread, which takes no interrupt: those are the
    // main thread's, which holds them during the write.
    EXPECT_EQ(d->interruptible, 0);
#endif
}

TEST(watchedfile, OpenThatFailsTellsWhy) {
    fileerror why;
    auto f = openwatched(
        [](fileerror& failed) {
            failed = {filecause::inuse, 32, "Tarvessa.exe"};
            return std::unique_ptr<updatefile>();
        },
        bound, why);
    EXPECT_FALSE(f);
    EXPECT_EQ(why, (fileerror{filecause::inuse, 32, "Tarvessa.exe"}));
}

// Each call that waits on a disk gone quiet costs the bound; from then on the file fails at once
// (the disk still not answering, any wait would never end), and the call left behind closes the
// file on its own thread once the disk answers.
TEST(watchedfile, DiskThatStopsAnsweringStallsTheFileForGood) {
    const struct {
        const char* name;
        std::function<void(updatefile&)> call;
    } calls[] = {
        {"read",
         [](updatefile& f) {
             char b[4];
             EXPECT_EQ(f.read(b, 4), -1);
         }},
        {"stamp", [](updatefile& f) { EXPECT_EQ(f.stamp(), filestamp{}); }},
        {"length", [](updatefile& f) { EXPECT_EQ(f.length(), -1); }},
        {"seek", [](updatefile& f) { EXPECT_FALSE(f.seek(3)); }},
        {"startwrite",
         [](updatefile& f) {
             EXPECT_FALSE(f.startwrite());
             EXPECT_EQ(f.lasterror().cause, filecause::stalled);
         }},
    };
    for (const auto& c : calls) {
        auto d = std::make_shared<disk>();
        fileerror why;
        auto f = openon(d, why);
        ASSERT_TRUE(f) << c.name;
        d->set(false);
        c.call(*f);
        EXPECT_TRUE(f->stalled()) << c.name;
        // Every call after it fails without waiting: the disk never answers while they are made.
        char b[4];
        EXPECT_EQ(f->read(b, 4), -1) << c.name;
        EXPECT_FALSE(f->seek(0)) << c.name;
        EXPECT_FALSE(f->startwrite()) << c.name;
        EXPECT_EQ(f->lasterror().cause, filecause::stalled) << c.name;
        EXPECT_EQ(f->write("x", 1), 0u) << c.name;
        f.reset();  // does not wait for the disk either
        EXPECT_FALSE(d->closed) << c.name;
        d->set(true);
        EXPECT_TRUE(d->closedsoon()) << c.name << ": the call left behind never closed the file";
    }
}

TEST(watchedfile, OpenThatStallsGivesNoFileAndClosesItWhenTheDiskAnswers) {
    auto d = std::make_shared<disk>();
    d->set(false);
    fileerror why;
    EXPECT_FALSE(openon(d, why));
    EXPECT_EQ(why.cause, filecause::stalled);
    d->set(true);
    EXPECT_TRUE(d->closedsoon());
}

// Callers on several threads take their turns as they come: the digest's reader, which asks again
// the moment its read is back, does not go before a call that was waiting for it (the look for
// the game's holders at the choice).
TEST(watchedfile, CallersTakeTurnsInTheOrderTheyCame) {
    auto d = std::make_shared<disk>();
    // How many callers hold or wait for a turn at the file, as the file tells it.
    struct {
        std::mutex m;
        std::condition_variable changed;
        std::uint64_t callers = 0;
    } queue;
    fileerror why;
    auto f = openon(d, why, std::chrono::seconds(30), [&](std::uint64_t callers) {
        const std::lock_guard lock(queue.m);
        queue.callers = callers;
        queue.changed.notify_all();
    });
    ASSERT_TRUE(f);
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        char b[4];
        while (reading) {
            f->seek(0);
            f->read(b, sizeof b);
        }
    });
    // The reader's next call waits on the disk; a stamp is asked for meanwhile and waits its turn.
    d->set(false);
    d->untilwaited();
    std::thread stamper([&] { EXPECT_EQ(f->stamp().index, 2u); });
    // The reader's call holds its turn; the stamp has come once a second caller waits for one.
    bool waiting = false;
    {
        std::unique_lock lock(queue.m);
        waiting = queue.changed.wait_for(lock, 10s, [&] { return queue.callers >= 2; });
    }
    EXPECT_TRUE(waiting) << "the stamp never came to wait for its turn";
    std::size_t before = 0;
    {
        const std::lock_guard lock(d->m);
        before = d->calls.size();
    }
    d->set(true);
    stamper.join();
    reading = false;
    reader.join();
    const std::string after = d->calls.substr(before);
    // The reader's call that waited on the disk, then the stamp, before any other call of the
    // reader's.
    ASSERT_GE(after.size(), 2u);
    EXPECT_NE(after[0], 's') << "the disk answered " << after.substr(0, 8);
    EXPECT_EQ(after[1], 's') << "the disk answered " << after.substr(0, 8);
}

// Once bytes are on their way, what the region holds is only known when they are through: a write
// waits as long as the disk takes.
TEST(watchedfile, WriteWaitsForASlowDisk) {
    auto d = std::make_shared<disk>();
    fileerror why;
    auto f = openon(d, why);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->startwrite());
    d->set(false);
    std::thread answer([d] {
        std::this_thread::sleep_for(bound * 2);
        d->set(true);
    });
    EXPECT_EQ(f->write("XYZ", 3), 3u);
    answer.join();
    EXPECT_FALSE(f->stalled());
    EXPECT_EQ(d->bytes.substr(0, 3), "XYZ");
}

}  // namespace
}  // namespace rvk
