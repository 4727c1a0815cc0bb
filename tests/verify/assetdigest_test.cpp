// The digest of the held asset file, taken in pieces before and after the menu choice.
#include "verify/assetdigest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/digestof.h"
#include "support/fakeinterrupts.h"
#include "support/fakes.h"
#include "support/memoryfs.h"

namespace rvk {
namespace {

using test::digestof;

std::string wholedigest(memoryfs& fs, const std::string& name) {
    auto file = fs.openupdate(name);
    test::fakeinterrupts intr;
    assetdigest d(*file, intr);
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

// What was read before counts while the file is unchanged; a change since is read again whole.
TEST(assetdigest, PartReadEarlyCountsOnlyWhileTheFileIsUnchanged) {
    for (bool changed : {false, true}) {
        memoryfs fs;
        std::string bytes(3 << 20, 'x');
        fs.put("f", bytes);
        auto file = fs.openupdate("f");
        test::fakeinterrupts intr;
        assetdigest d(*file, intr);
        test::fakeclock clk;
        clk.perlook = 1;
        d.advance(clk, clk.ms() + 2);  // a piece or so before the deadline
        ASSERT_GT(d.done(), 0);
        ASSERT_LT(d.done(), static_cast<std::int64_t>(bytes.size()));
        if (changed) {
            bytes[0] = 'y';
            fs.bytes("f").write(0, "y", 1);
            fs.touch("f");
        }
        EXPECT_EQ(d.finish(), digestof(bytes)) << changed;
    }
}

// At the deadline the reading stops with the hashing: while the player sits at the menu the file
// is read no further, and no more was read ahead than the reader's buffers hold.
TEST(assetdigest, ReadingStopsAtTheDeadline) {
    memoryfs fs;
    const std::string bytes(30 << 20, 'z');
    fs.put("f", bytes);
    std::atomic<std::int64_t> read{0};
    fs.fault("f").afterread = [&](std::int64_t, std::size_t n) { read += static_cast<std::int64_t>(n); };
    auto file = fs.openupdate("f");
    test::fakeinterrupts intr;
    assetdigest d(*file, intr);
    test::fakeclock clk;
    clk.perlook = 1;
    d.advance(clk, clk.ms() + 3);
    const std::int64_t atdeadline = read;
    EXPECT_GT(d.done(), 0);
    EXPECT_LE(atdeadline - d.done(), static_cast<std::int64_t>(readahead::pieces * readahead::piecesize));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read, atdeadline) << "the file was read after the deadline";
    EXPECT_EQ(intr.events, (std::vector<std::string>{"beforethread", "afterthread"}));
    EXPECT_EQ(d.finish(), digestof(bytes));
    EXPECT_EQ(read, static_cast<std::int64_t>(bytes.size())) << "what was read before is not read again";
}

// A read that fails, or reads that end before the file's length, leave part of the file
// undigested: no digest at all, rather than one of part of the file, and the system's error.
// Wherever it happens: in the first piece, in the middle, in the last piece; and whether the part
// before it was read while the dedication was shown or all of it after the choice.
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
        for (bool early : {false, true}) {
            memoryfs fs;
            fs.sparse("f", length, "data", 77777);
            fs.fault("f").failat = c.failat;
            fs.fault("f").endat = c.endat;
            fs.fault("f").readerror = c.readerror;
            auto file = fs.openupdate("f");
            test::fakeinterrupts intr;
            assetdigest d(*file, intr);
            if (early) {
                test::fakeclock clk;
                clk.perlook = 1;
                d.advance(clk, clk.ms() + 2);
            }
            EXPECT_EQ(d.finish(), std::nullopt) << c.name << early;
            EXPECT_EQ(d.readerror(), c.readerror) << c.name << early;
            EXPECT_LE(d.done(), c.failat >= 0 ? c.failat : c.endat) << c.name << early;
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
    test::fakeinterrupts intr;
    assetdigest d(*file, intr);
    EXPECT_EQ(d.finish(), std::nullopt);
    EXPECT_EQ(d.finish(), std::nullopt) << "the same file, still unread";
    fs.fault("f").failat = -1;
    fs.touch("f");
    EXPECT_EQ(d.finish(), digestof(bytes));
    EXPECT_EQ(d.readerror(), 0);
}

}  // namespace
}  // namespace rvk
