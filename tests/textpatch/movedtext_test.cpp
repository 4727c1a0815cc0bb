// The pack's text found wherever an update moved it, and nothing taken for it that is not it.
#include "textpatch/movedtext.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gameasset.h"
#include "support/memoryfs.h"
#include "textpatch/locate.h"

namespace rvk {
namespace {

using test::lengthrecord;

const std::string asset = assetpath;
// Two small tables of the pack's form: the English one with the engine's two zero bytes, and a
// shorter Chinese one; the region holds the English one and the one byte of padding that takes it
// to a multiple of four, as the release's does.
const std::string english = [] {
    std::string table = std::string(tablecolumns) + "\r\n1,UI_1,Hello,,,\r\n2,UI_2,World";
    while ((table.size() + 5 + 2) % 4 != 3) table += '!';
    return table + ",,,\r\n" + std::string(2, '\0');
}();
const std::string chinese = std::string(tablecolumns) + "\r\n1,UI_1,你好,,,\r\n";
const std::int64_t room = static_cast<std::int64_t>(english.size()) + 1;

// A game file of length bytes with text (its length recorded before it) at each of the places.
struct gamefile {
    memoryfs fs;
    explicit gamefile(std::int64_t length) { fs.sparse(asset, length, "other objects", 4096); }
    void text(std::int64_t at, const std::string& bytes, std::uint32_t recorded) {
        const std::string put = lengthrecord(recorded) + bytes;
        fs.bytes(asset).write(at - 4, put.data(), put.size());
    }
    void english(std::int64_t at) {
        text(at, rvk::english + std::string(1, '\0'), static_cast<std::uint32_t>(rvk::english.size()));
    }
    void installed(std::int64_t at) {
        text(at, chinese + std::string(static_cast<std::size_t>(room) - chinese.size(), '\0'),
             static_cast<std::uint32_t>(rvk::english.size()));
    }
    packtexts find() {
        auto f = fs.openupdate(asset);
        return findpacktexts(*f, rvk::english, chinese, room);
    }
};

std::vector<std::int64_t> starts(const std::vector<textregion>& found) {
    std::vector<std::int64_t> s;
    for (const textregion& r : found) {
        EXPECT_EQ(r.end - r.start, room);
        s.push_back(r.start);
    }
    return s;
}

// Wherever it lies: a few bytes on, megabytes on, near the file's start or its end, on a piece's
// edge: the English table found byte for byte, or what an install left.
TEST(findpacktexts, FindsThePacksTextWhereverItLies) {
    const std::int64_t length = 12 << 20;
    for (std::int64_t at : {std::int64_t{100004}, std::int64_t{4} << 20, (std::int64_t{4} << 20) - 2,
                            (std::int64_t{8} << 20) + 4, length - room}) {
        for (bool installed : {false, true}) {
            gamefile g(length);
            installed ? g.installed(at) : g.english(at);
            const packtexts p = g.find();
            EXPECT_FALSE(p.readerror) << at;
            EXPECT_EQ(starts(p.english), installed ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{at}) << at;
            EXPECT_EQ(starts(p.installed), installed ? std::vector<std::int64_t>{at} : std::vector<std::int64_t>{})
                << at;
        }
    }
}

// What is not the pack's text is not taken for it: a table that differs by one byte, a record of
// another length, a table without its header after the record, an install whose zero fill holds
// a byte, a region that would run past the file's end; every place found is reported, so that
// two of them are never guessed between.
TEST(findpacktexts, TakesNothingElseForIt) {
    const std::int64_t length = 6 << 20;
    const std::int64_t at = 2 << 20;
    std::string onebyte = english;
    onebyte[onebyte.find("Hello")] ^= 1;  // in a row: the header stays whole
    std::string headless = english;
    headless[0] = 'n';
    std::string dirtyfill = chinese + std::string(static_cast<std::size_t>(room) - chinese.size(), '\0');
    dirtyfill[dirtyfill.size() - 3] = 'x';
    const auto length32 = static_cast<std::uint32_t>(english.size());
    const struct {
        const char* name;
        std::function<void(gamefile&)> make;
        std::size_t english, installed;
    } cases[] = {
        {"one byte of the table changed", [&](gamefile& g) { g.text(at, onebyte, length32); }, 0, 0},
        {"a record of another length", [&](gamefile& g) { g.text(at, english, length32 + 1); }, 0, 0},
        {"the header missing after the record", [&](gamefile& g) { g.text(at, headless, length32); }, 0, 0},
        {"an install's fill holding a byte", [&](gamefile& g) { g.text(at, dirtyfill, length32); }, 0, 0},
        {"running past the file's end", [&](gamefile& g) { g.text(length - room + 2, english, length32); }, 0, 0},
        {"two of the English table", [&](gamefile& g) { g.english(at), g.english(at + (1 << 20)); }, 2, 0},
        {"the English table and an install", [&](gamefile& g) { g.english(at), g.installed(at + (1 << 20)); }, 1, 1},
        {"a second English table after more other texts than the look keeps",
         [&](gamefile& g) {
             g.english(at);
             std::int64_t other = at + 4096;
             for (std::size_t n = 0; n < locateresult::kept; ++n, other += 4096) g.text(other, onebyte, length32);
             g.english(other);
         },
         0, 0},
    };
    for (const auto& c : cases) {
        gamefile g(length);
        c.make(g);
        const packtexts p = g.find();
        EXPECT_FALSE(p.readerror) << c.name;
        EXPECT_EQ(p.english.size(), c.english) << c.name;
        EXPECT_EQ(p.installed.size(), c.installed) << c.name;
    }
}

// A file that cannot be read to its end may hold another place of the text: the search says so.
TEST(findpacktexts, ReadErrorIsTold) {
    for (std::int64_t failat : {std::int64_t{0}, std::int64_t{3} << 20}) {
        gamefile g(6 << 20);
        g.english(1 << 20);
        g.fs.fault(asset).failat = failat;
        EXPECT_TRUE(g.find().readerror) << failat;
    }
}

}  // namespace
}  // namespace rvk
