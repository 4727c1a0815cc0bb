// The file read ahead on a thread of its own: every byte once and in order, whatever the reads
// deliver; it reads no further ahead than its buffers; a read error ends it, and so does its own
// end; the reading thread takes no interrupts.
#include "verify/readahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#include <csignal>
#endif

namespace rvk {
namespace {

constexpr std::size_t piece = readahead::piecesize;

std::string noise(std::size_t n) {
    std::mt19937 gen(7);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

// A file that delivers at most most bytes a read (a pipe or a network file may deliver fewer than
// asked), fails with -1 from the byte failat on, and notes its reads and the threads they come from.
class notedfile final : public inputfile {
public:
    explicit notedfile(std::string bytes, std::size_t most = piece, std::size_t failat = std::string::npos)
        : bytes_(std::move(bytes)), most_(most), failat_(failat) {}
    std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t read(void* data, std::size_t n) override {
        ++reads;
        if (std::this_thread::get_id() == caller) ++onthecaller;
        if (onread) onread();
        if (at_ >= failat_) return -1;
        n = std::min({n, most_, bytes_.size() - at_, failat_ - at_});
        std::memcpy(data, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    std::atomic<int> reads{0};
    std::atomic<int> onthecaller{0};
    std::thread::id caller = std::this_thread::get_id();
    std::function<void()> onread;

private:
    std::string bytes_;
    std::size_t most_, failat_, at_ = 0;
};

// Everything next hands out up to the end, and the value that ended it.
std::string readall(readahead& r, std::int64_t& last) {
    std::string all;
    const unsigned char* data = nullptr;
    while ((last = r.next(data)) > 0) all.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(last));
    return all;
}

TEST(readahead, HandsOutEveryByteOnceAndInOrder) {
    const struct {
        std::size_t size, most;
    } cases[] = {
        {0, piece},
        {1, piece},
        {piece - 1, piece},
        {piece, piece},
        {piece + 1, piece},
        {readahead::pieces * piece, piece},  // every buffer full at once
        {readahead::pieces * piece + 1, piece},
        {10 * piece + 17, piece},
        {3 * piece + 5, 100'000},  // short reads: pieces shorter than a buffer
        {70'000, 1},
    };
    for (const auto& c : cases) {
        const std::string bytes = noise(c.size);
        notedfile file(bytes, c.most);
        readahead r(file);
        std::int64_t last = 1;
        EXPECT_EQ(readall(r, last), bytes) << c.size << " bytes, reads of at most " << c.most;
        EXPECT_EQ(last, 0) << c.size;
        const unsigned char* data = nullptr;
        EXPECT_EQ(r.next(data), 0) << c.size << ": the end stays the end";
        EXPECT_EQ(file.onthecaller, 0) << c.size << ": the caller's thread read";
    }
}

// The bytes before the failure are handed out, then -1 at every call, and the file is not asked
// again.
TEST(readahead, ReadErrorEndsTheReading) {
    for (std::size_t failat : {std::size_t{0}, std::size_t{1000}, piece, 5 * piece + 3}) {
        const std::string bytes = noise(8 * piece);
        notedfile file(bytes, piece, failat);
        int reads = 0;
        {
            readahead r(file);
            std::int64_t last = 1;
            EXPECT_EQ(readall(r, last), bytes.substr(0, failat)) << failat;
            EXPECT_EQ(last, -1) << failat;
            reads = file.reads;
            const unsigned char* data = nullptr;
            EXPECT_EQ(r.next(data), -1) << failat;
        }
        EXPECT_EQ(file.reads, reads) << failat << ": read again after the error";
    }
}

// Ended after one piece: no more than the buffers hold has been read, and its end waits for the
// reading thread, whatever it was doing (waiting for a buffer), so the file is read no more.
TEST(readahead, ReadsNoFurtherAheadThanItsBuffersAndNothingAfterItsEnd) {
    const std::string bytes = noise(20 * piece + 99);
    notedfile file(bytes);
    {
        readahead r(file);
        const unsigned char* data = nullptr;
        ASSERT_EQ(r.next(data), static_cast<std::int64_t>(piece));
        // The reader is given the time to run ahead as far as it may.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_LE(file.reads, static_cast<int>(readahead::pieces)) << "read further ahead than the buffers hold";
    }
    const int reads = file.reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(file.reads, reads) << "read after its end";
}

// While the caller holds a piece, the reader never writes into it, however far it runs ahead.
TEST(readahead, PieceHandedOutStaysAsReadUntilTheNextCall) {
    const std::string bytes = noise(12 * piece);
    notedfile file(bytes);
    readahead r(file);
    const unsigned char* data = nullptr;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        ASSERT_EQ(r.next(data), static_cast<std::int64_t>(piece));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the reader fills the others meanwhile
        ASSERT_EQ(std::memcmp(data, bytes.data() + at, piece), 0) << "piece at " << at;
    }
}

// The reading thread is one that takes no interrupt: the signals that end the run stay blocked
// in it, and the caller's thread keeps its own mask.
TEST(readahead, ReadingThreadsTakeNoInterrupts) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows hands its interrupts to a thread of its own: no thread here takes one";
#else
    const auto blockedhere = [](int sig) {
        sigset_t now;
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        return sigismember(&now, sig) == 1;
    };
    notedfile file(noise(10 * piece));
    std::atomic<int> unblocked{0};
    file.onread = [&] {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
            if (!blockedhere(sig)) ++unblocked;
    };
    readahead r(file);
    std::int64_t last = 1;
    readall(r, last);
    ASSERT_EQ(last, 0);
    EXPECT_EQ(file.onthecaller, 0);
    EXPECT_EQ(unblocked, 0) << "a read ran on a thread that takes interrupts";
    EXPECT_FALSE(blockedhere(SIGINT)) << "the caller's thread was left blocking them";
#endif
}

}  // namespace
}  // namespace rvk
