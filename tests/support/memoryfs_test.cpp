// The file system in memory that the logic's tests run on: it must behave as the real ones do
// where the installer relies on them.
#include <gtest/gtest.h>

#include <string>

#include "support/memoryfs.h"

namespace rvk {
namespace {

// Each write goes into both sparsebytes and a plain string, and the two must agree on length and
// content after it. The order matters: "touching the start" puts d's at 8 and 9, and the later
// write over 9..25 must replace the second and leave the first.
TEST(sparsebytes, OverlappingWritesKeepTheLatestBytes) {
    const struct {
        const char* name;
        std::int64_t at;
        std::string bytes;
    } writes[] = {
        {"first", 10, "aaaaaaaaaa"},      // 10..20
        {"inside", 12, "bb"},             // 12..14
        {"across the end", 18, "cccc"},   // 18..22
        {"touching the start", 8, "dd"},  // 8..10
        {"far away", 100, "e"},
        {"over everything", 9, "ffffffffffffffff"},  // 9..25
        {"between", 50, "g"},
    };
    sparsebytes b;
    std::string model;
    for (const auto& w : writes) {
        b.write(w.at, w.bytes.data(), w.bytes.size());
        const std::size_t end = static_cast<std::size_t>(w.at) + w.bytes.size();
        if (model.size() < end) model.resize(end, '\0');
        model.replace(static_cast<std::size_t>(w.at), w.bytes.size(), w.bytes);
        ASSERT_EQ(b.length(), static_cast<std::int64_t>(model.size())) << w.name;
        // After the first write the length is 20, so a read from 21 gives nothing; once it is 101,
        // a read of 30 bytes from 99 gives two.
        for (std::int64_t from : {0, 5, 9, 13, 21, 99})
            EXPECT_EQ(b.read(from, 30), static_cast<std::size_t>(from) < model.size()
                                            ? model.substr(static_cast<std::size_t>(from), 30)
                                            : "")
                << w.name << " from " << from;
    }
    // Bytes 11 to 19 held f's before the cut, so growing back to 20 shows whether they were really
    // dropped: they must read as zero.
    b.resize(11);
    EXPECT_EQ(b.read(0, 100), model.substr(0, 11));
    b.resize(20);
    EXPECT_EQ(b.read(0, 100), model.substr(0, 11) + std::string(9, '\0'));
}

TEST(memoryfs, FolderOnTheWayToAFileExists) {
    memoryfs fs;
    fs.put("Data/sharedassets0.assets", "x");
    EXPECT_EQ(fs.kind("Data"), entrykind::folder);
    EXPECT_EQ(fs.kind("Data\\sharedassets0.assets"), entrykind::file);
    // The beginning of a folder's name names nothing; a path must match whole components.
    EXPECT_EQ(fs.kind("Dat"), entrykind::none);
    EXPECT_EQ(fs.openread("Data"), nullptr);
    EXPECT_EQ(fs.openupdate("Data"), nullptr);
}

TEST(memoryfs, UpdateWritesThroughAndNeverGrowsOnARead) {
    memoryfs fs;
    // The mark fills bytes 999999990 to 999999993, which leaves six zero bytes before the end.
    fs.sparse("big", 1000000000, "mark", 999999990);
    auto f = fs.openupdate("big");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->write("x", 1), 0u) << "no write before startwrite";
    ASSERT_TRUE(f->startwrite());
    ASSERT_TRUE(f->seek(500000000));
    ASSERT_EQ(f->write("new", 3), 3u);
    EXPECT_EQ(fs.get("big", 500000000, 3), "new");
    std::string back(20, '?');
    ASSERT_TRUE(f->seek(999999990));
    EXPECT_EQ(f->read(back.data(), 20), 10) << "only 10 bytes are left";
    EXPECT_EQ(fs.length("big"), 1000000000);
    EXPECT_TRUE(fs.held("big"));
    EXPECT_EQ(fs.openupdate("big"), nullptr) << "held by the first";
    ASSERT_TRUE(f->close());
    EXPECT_FALSE(fs.held("big"));
    // The object outlives its close, but a write through it takes nothing.
    EXPECT_EQ(f->write("x", 1), 0u) << "closed";
}

}  // namespace
}  // namespace rvk
