// The digest of the held asset file, taken in pieces before and after the menu choice.
#include "verify/assetdigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#include <csignal>
#include <cstring>
#endif

#include "support/digestof.h"
#include "support/fakes.h"
#include "support/memoryfs.h"

namespace rvk {
namespace {

using test::digestof;

std::string wholedigest(memoryfs& fs, const std::string& name) {
    auto file = fs.openupdate(name);
    assetdigest d(*file);
    return d.finish().value_or("unreadable");
}

// A file of more than one read, not a whole number of reads, with a well-known digest.
TEST(assetdigest, LargeFileHasItsKnownDigest) {
    memoryfs fs;
    fs.put("f", std::string(1'000'000, 'a'));
    EXPECT_EQ(wholedigest(fs, "f"), "7707D6AE4E027C70EEA2A935C2296F21");
}

// Line ends and the DOS end-of-file byte: the file must be read as raw bytes.
TEST(assetdigest, FileIsReadAsRawBytes) {
    memoryfs fs;
    const std::string bytes = "\r\n\x1a\r\r\n\n\x1a" + std::string(2000, '\r') + "\x1a\n";
    fs.put("f", bytes);
    EXPECT_EQ(wholedigest(fs, "f"), digestof(bytes));
}

// The digest goes on by itself from the moment the file is held, through the dedication and the
// menu, to the file's end: asked for afterwards, it is there without another read.
TEST(assetdigest, ReadsTheWholeFileWithoutWaitingToBeAsked) {
    memoryfs fs;
    const std::string bytes(5 << 20, 'z');
    fs.put("f", bytes);
    std::atomic<std::int64_t> read{0};
    fs.fault("f").afterread = [&](std::int64_t, std::size_t n) { read += static_cast<std::int64_t>(n); };
    auto file = fs.openupdate("f");
    assetdigest d(*file);
    for (int i = 0; i < 1000 && d.done() < static_cast<std::int64_t>(bytes.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(d.done(), static_cast<std::int64_t>(bytes.size())) << "the digest stopped before the file's end";
    int waits = 0;
    EXPECT_EQ(d.finish([&](std::int64_t, std::int64_t) { ++waits; }), digestof(bytes));
    EXPECT_EQ(waits, 0) << "a digest already done was waited for";
    EXPECT_EQ(read, static_cast<std::int64_t>(bytes.size())) << "what was read before is read again";
}

#if !defined(_WIN32)
// A file of bytes in memory that notes each call made on the caller's own thread, and each made on
// another that takes interrupts (one where SIGINT is not blocked).
class maskedfile final : public updatefile {
public:
    explicit maskedfile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t read(void* data, std::size_t n) override {
        note();
        n = std::min(n, bytes_.size() - at_);
        std::memcpy(data, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    filestamp stamp() override {
        note();
        return {1, 2, length(), 3, 4};
    }
    bool seek(std::int64_t offset) override {
        note();
        at_ = static_cast<std::size_t>(offset);
        return true;
    }
    bool startwrite() override { return false; }
    std::size_t write(const void*, std::size_t) override { return 0; }
    bool flush() override { return true; }
    bool close() override { return true; }

    std::atomic<int> interruptible{0}, onthecaller{0};

private:
    void note() {
        sigset_t now;
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        if (std::this_thread::get_id() == caller_)
            ++onthecaller;
        else if (sigismember(&now, SIGINT) != 1)
            ++interruptible;
    }
    std::string bytes_;
    std::size_t at_ = 0;
    std::thread::id caller_ = std::this_thread::get_id();
};
#endif

// The digest's thread (which takes the stamp and goes to the start) and its reader's (which reads)
// take no interrupt: those are the main thread's, which holds them during the write.
TEST(assetdigest, ItsThreadsTakeNoInterrupt) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows hands its interrupts to a thread of its own: no thread here takes one";
#else
    const std::string bytes(3 << 20, 'q');
    maskedfile file(bytes);
    assetdigest d(file);
    for (int i = 0; i < 1000 && d.done() < static_cast<std::int64_t>(bytes.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(file.onthecaller, 0) << "the digest called on the file on the caller's thread";
    EXPECT_EQ(d.finish(), digestof(bytes));
    EXPECT_EQ(file.interruptible, 0) << "a call on the file ran on a thread that takes interrupts";
#endif
}

// What was read counts while the file is unchanged: a change another program makes while it is
// read (here, halfway through) has the file read again whole, and the digest is the new bytes'.
TEST(assetdigest, FileChangedWhileItIsReadIsReadAgain) {
    for (bool changed : {false, true}) {
        memoryfs fs;
        std::string bytes(3 << 20, 'x');
        fs.put("f", bytes);
        std::int64_t read = 0;  // on the reading thread alone until the digest is done
        bool once = false;
        fs.fault("f").afterread = [&](std::int64_t at, std::size_t n) {
            read += static_cast<std::int64_t>(n);
            if (!changed || once || at < (1 << 20)) return;
            once = true;
            fs.bytes("f").write(0, "y", 1);
            fs.touch("f");
        };
        if (changed) bytes[0] = 'y';
        auto file = fs.openupdate("f");
        assetdigest d(*file);
        EXPECT_EQ(d.finish(), digestof(bytes)) << changed;
        EXPECT_EQ(read, static_cast<std::int64_t>(bytes.size()) * (changed ? 2 : 1)) << changed;
        EXPECT_EQ(d.stamp(), file->stamp()) << changed << ": the digest's stamp is not the file's now";
    }
}

// While the caller waits for the rest, it hears how far the digest has come, often; a digest that
// is done the moment it is asked for says nothing.
TEST(assetdigest, WaitHearsHowFarTheDigestHasCome) {
    memoryfs fs;
    const std::string bytes(8 << 20, 'w');
    fs.put("f", bytes);
    // Each read after the first waits (a few seconds at most) until the waiter has been told
    // once more, so that a loaded machine's scheduling cannot let the digest finish unheard.
    std::atomic<int> told{0};
    int reads = 0;
    fs.fault("f").afterread = [&](std::int64_t, std::size_t) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (told < reads && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++reads;
    };
    auto file = fs.openupdate("f");
    assetdigest d(*file);
    std::vector<std::int64_t> heard;
    EXPECT_EQ(d.finish(
                  [&](std::int64_t done, std::int64_t length) {
                      EXPECT_EQ(length, static_cast<std::int64_t>(bytes.size()));
                      heard.push_back(done);
                      ++told;
                  },
                  std::chrono::milliseconds(2)),
              digestof(bytes));
    ASSERT_GE(heard.size(), 2u);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_LE(heard.back(), static_cast<std::int64_t>(bytes.size()));
}

// A run that ends before the digest is asked for (the input ended at the menu, say) does not
// wait for the whole file: the reading stops after the piece under way.
TEST(assetdigest, EndingStopsTheReading) {
    memoryfs fs;
    const std::string bytes(64 << 20, 'v');
    fs.put("f", bytes);
    std::atomic<std::int64_t> read{0};
    fs.fault("f").afterread = [&](std::int64_t, std::size_t n) {
        read += static_cast<std::int64_t>(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    auto file = fs.openupdate("f");
    {
        assetdigest d(*file);
        while (read == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::int64_t atend = read;
    EXPECT_LT(atend, static_cast<std::int64_t>(bytes.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read, atend) << "the file was read after the digest's end";
}

// A read that fails, or reads that end before the file's length, leave part of the file
// undigested: no digest at all, rather than one of part of the file, and the system's error.
// Wherever it happens: in the first piece, in the middle, in the last piece; and whether the
// digest was asked for at once or once its reading had ended.
TEST(assetdigest, FileThatCannotBeReadWholeHasNoDigest) {
    const std::int64_t length = (5 << 20) + 1000;  // five pieces of the reader and a bit
    const struct {
        const char* name;
        std::int64_t failat, endat;
        std::int64_t readerror;
    } cases[] = {
        {"the first read fails", 0, -1, 5},
        {"a read in the first piece fails", 4096, -1, 5},
        {"a read in the middle fails", length / 2, -1, 5},
        {"the last piece fails", length - 1, -1, 5},
        {"a read fails without a number", length / 2, -1, 0},
        {"the reads end at the start", -1, 0, 0},
        {"the reads end in the middle", -1, length / 2, 0},
        {"the reads end one byte short", -1, length - 1, 0},
    };
    for (const auto& c : cases) {
        for (bool later : {false, true}) {
            memoryfs fs;
            fs.sparse("f", length, "data", 77777);
            fs.fault("f").failat = c.failat;
            fs.fault("f").endat = c.endat;
            fs.fault("f").readerror = c.readerror;
            auto file = fs.openupdate("f");
            assetdigest d(*file);
            if (later) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(d.finish(), std::nullopt) << c.name << later;
            EXPECT_EQ(d.readerror(), c.readerror) << c.name << later;
            EXPECT_LE(d.done(), c.failat >= 0 ? c.failat : c.endat) << c.name << later;
        }
    }
    // The same file read whole has its digest: the fault, not the size, made the difference.
    memoryfs fs;
    fs.sparse("f", length, "data", 77777);
    std::string whole(static_cast<std::size_t>(length), '\0');
    whole.replace(77777, 4, "data");
    EXPECT_EQ(wholedigest(fs, "f"), digestof(whole));
}

// A file changed after a failed read is read again, and counts once it reads whole.
TEST(assetdigest, FailedReadCountsUntilTheFileIsReadAgain) {
    memoryfs fs;
    const std::string bytes(3 << 20, 'q');
    fs.put("f", bytes);
    fs.fault("f").failat = 1 << 20;
    auto file = fs.openupdate("f");
    assetdigest d(*file);
    EXPECT_EQ(d.finish(), std::nullopt);
    EXPECT_EQ(d.finish(), std::nullopt) << "the same file, still unread";
    fs.fault("f").failat = -1;
    fs.touch("f");
    EXPECT_EQ(d.finish(), digestof(bytes));
    EXPECT_EQ(d.readerror(), 0);
}

}  // namespace
}  // namespace rvk
