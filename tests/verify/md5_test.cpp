#include "verify/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "errortype.h"
#include "support/digestof.h"
#include "support/fakes.h"
#include "support/memoryfs.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using test::digestof;

// Bytes of every value, line ends and the DOS end-of-file byte among them, so that a stream that
// is not read in binary mode gives itself away.
std::string noise(std::size_t n, unsigned seed = 1) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

// A real file through this system's file service, as the installer opens the asset file.
std::string fileof(const test::scratch& dir, const std::string& name) {
    auto file = filesystem::make(dir.root().string())->openread(name);
    md5state s;
    EXPECT_TRUE(file && md5file(s, *file) >= 0) << name;
    return md5hex(s);
}

// The digest the system's md5sum gives, in upper case; empty where there is no md5sum.
std::string systemmd5(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return {};
#else
    std::string command = "md5sum '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[256] = {};
    std::string text = std::fgets(line, sizeof line, pipe) ? std::string(line) : std::string();
    if (pclose(pipe) != 0 || text.size() < 32) return {};
    text.resize(32);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c); });
    return text;
#endif
}

TEST(md5, GivesTheRfc1321TestSuiteDigests) {
    const struct {
        const char* message;
        const char* digest;
    } suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : suite) EXPECT_EQ(digestof(c.message), c.digest) << '"' << c.message << '"';
    // A longer well-known case: a million times "a", fed in pieces that do not divide it evenly.
    md5state s;
    const std::string thousand(1000, 'a');
    for (int i = 0; i < 1000; ++i) md5update(s, reinterpret_cast<const unsigned char*>(thousand.data()), 1000);
    EXPECT_EQ(md5hex(s), "7707D6AE4E027C70EEA2A935C2296F21");
}

// Files around every padding case (length mod 64 of 0, 55, 56, 63) and around the 1024-byte
// reads, against the system's tool and against the same bytes fed from memory (which also shows
// a stream read in text mode).
TEST(md5, FilesAgreeWithTheSystemTool) {
    test::scratch dir;
    dir.put("probe", "x");
    const bool systemtool = !systemmd5(dir.path("probe")).empty();
    const std::size_t sizes[] = {0,    1,    55,   56,   57,   63,   64,   65,    119,    120,
                                 127,  128,  183,  184,  1000, 1023, 1024, 1025,  1079,   1080,
                                 2047, 2048, 2049, 3072, 4096, 5000, 8191, 65536, 100001, 1 << 20};
    for (std::size_t n : sizes) {
        std::string name = "f";  // (not "f" + ...: g++ 12 warns wrongly about that)
        name += std::to_string(n);
        dir.put(name, noise(n, static_cast<unsigned>(n)));
        const std::string ours = fileof(dir, name);
        if (systemtool) {
            EXPECT_EQ(ours, systemmd5(dir.path(name))) << n << " bytes";
        }
        EXPECT_EQ(ours, digestof(dir.get(name))) << n << " bytes fed at once";
    }
    if (!systemtool) GTEST_SKIP() << "no md5sum here: compared with the digest in memory only";
}

// A file beyond 512 MiB needs the high word of the bit count (the asset file is about 750 MB).
TEST(md5, FileBeyond512MibAgreesWithTheSystemTool) {
    test::scratch dir;
    const std::int64_t size = 600'000'123;
    dir.sparse("big", size, noise(5000), 536'870'000);  // data across the 2^32-bit point
    const std::string reference = systemmd5(dir.path("big"));
    if (reference.empty()) GTEST_SKIP() << "no md5sum on this system";
    EXPECT_EQ(fileof(dir, "big"), reference);
}

TEST(md5, BitCountCarriesIntoTheHighWord) {
    const struct {
        std::uint32_t low, high, length;
        std::uint32_t wantlow, wanthigh;
    } cases[] = {
        {0xfffffff8u, 0, 1, 0, 1},                                // the low word wraps exactly
        {0xfffffff8u, 7, 3, 16, 8},                               // wraps with something left over
        {0xffffff00u, 0, 31, 0xfffffff8u, 0},                     // just short of wrapping
        {0x12345678u, 0xffffffffu, 0, 0x12345678u, 0xffffffffu},  // nothing fed, nothing counted
    };
    for (const auto& c : cases) {
        md5state s;
        s.bitcount[0] = c.low;
        s.bitcount[1] = c.high;
        const std::string zeros(c.length, '\0');
        md5update(s, reinterpret_cast<const unsigned char*>(zeros.data()), c.length);
        EXPECT_EQ(s.bitcount[0], c.wantlow) << c.low << " + 8 * " << c.length;
        EXPECT_EQ(s.bitcount[1], c.wanthigh) << c.high << " + 8 * " << c.length;
    }
}

// Feeding in pieces of any size gives the digest of feeding everything at once.
TEST(md5, PiecesOfAnySizeGiveTheSameDigest) {
    const std::string data = noise(5000, 7);
    const std::string whole = digestof(data);
    const std::vector<std::vector<std::size_t>> patterns = {
        {1}, {63}, {64}, {65}, {1024}, {0, 1, 0, 63, 64, 65, 1024, 3}, {55, 1, 8, 120, 7}, {4999, 1},
    };
    for (const auto& pattern : patterns) {
        md5state s;
        std::size_t at = 0, i = 0;
        while (at < data.size()) {
            const std::size_t n = std::min(pattern[i++ % pattern.size()], data.size() - at);
            md5update(s, reinterpret_cast<const unsigned char*>(data.data()) + at, static_cast<std::uint32_t>(n));
            at += n;
        }
        EXPECT_EQ(md5hex(s), whole) << "pattern starting " << pattern.front();
    }
}

// The digest can be taken in the middle: it does not end the computation.
TEST(md5, DigestCanBeTakenTwiceAndFedAfter) {
    const std::string data = noise(300, 3);
    // Split points that leave the partial block empty, short, at the padding edges, and full-1.
    for (std::size_t split : {0u, 5u, 55u, 56u, 63u, 64u, 100u, 128u, 183u}) {
        md5state s;
        const auto* p = reinterpret_cast<const unsigned char*>(data.data());
        md5update(s, p, static_cast<std::uint32_t>(split));
        const std::string first = md5hex(s);
        EXPECT_TRUE(s.finished);
        EXPECT_EQ(first, digestof(data.substr(0, split))) << split;
        EXPECT_EQ(md5hex(s), first) << "second request at " << split;

        md5update(s, p + split, static_cast<std::uint32_t>(data.size() - split));
        EXPECT_FALSE(s.finished);
        EXPECT_EQ(md5hex(s), digestof(data)) << "after feeding more at " << split;
    }
}

TEST(md5, EmptyFeedClearsFinishedButKeepsTheDigest) {
    md5state s;
    md5update(s, reinterpret_cast<const unsigned char*>("abc"), 3);
    ASSERT_EQ(md5hex(s), "900150983CD24FB0D6963F7D28E17F72");
    md5update(s, nullptr, 0);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(md5hex(s), "900150983CD24FB0D6963F7D28E17F72");
}

// The text is rendered from the kept digest while finished stays true, and computed again once a
// feed has cleared it.
TEST(md5, RepeatedRequestRendersTheKeptDigest) {
    md5state s;
    md5update(s, reinterpret_cast<const unsigned char*>("a"), 1);
    md5hex(s);
    std::fill(std::begin(s.digest), std::end(s.digest), static_cast<unsigned char>(0xab));
    std::string kept;
    for (int i = 0; i < 16; ++i) kept += "AB";
    EXPECT_EQ(md5hex(s), kept);
    md5update(s, nullptr, 0);
    EXPECT_EQ(md5hex(s), "0CC175B9C0F1B6A831C399E269772661");
}

TEST(md5file, StartsAtTheFilesPosition) {
    memoryfs fs;
    const std::string data = noise(3000, 9);
    fs.put("f", data);
    auto file = fs.openread("f");
    char skipped[1000];
    ASSERT_EQ(file->read(skipped, sizeof skipped), 1000);
    md5state s;
    EXPECT_EQ(md5file(s, *file), 2000) << "the bytes fed";
    EXPECT_EQ(md5hex(s), digestof(data.substr(1000)));
}

// A read that fails without reaching the end ends the digest, instead of spinning, and says so;
// the digest covers what was read.
TEST(md5file, ReadErrorEndsTheDigestAndIsReported) {
    test::failingread file("abc");
    md5state s;
    EXPECT_EQ(md5file(s, file), -1);
    EXPECT_EQ(md5hex(s), digestof("abc"));
    EXPECT_EQ(file.reads(), 2) << "read again after an error";
}

}  // namespace
}  // namespace rvk
