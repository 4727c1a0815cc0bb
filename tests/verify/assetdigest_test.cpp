// The digest of the held asset file, taken in pieces before and after the menu choice.
#include "verify/assetdigest.h"

#include <gtest/gtest.h>

#include <string>

#include "support/digestof.h"
#include "support/fakes.h"
#include "support/memoryfs.h"

namespace rvk {
namespace {

using test::digestof;

std::string wholedigest(memoryfs& fs, const std::string& name) {
    auto file = fs.openupdate(name);
    assetdigest d(*file);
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
        assetdigest d(*file);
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

}  // namespace
}  // namespace rvk
