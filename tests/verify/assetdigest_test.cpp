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
    return d.finish();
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

}  // namespace
}  // namespace rvk
