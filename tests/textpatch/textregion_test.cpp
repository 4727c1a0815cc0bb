// The write into the asset file's text region, on the file system in memory.
#include <gtest/gtest.h>

#include <functional>

#include "errortype.h"
#include "platform/restext.h"
#include "support/fakeinterrupts.h"
#include "support/fakes.h"
#include "support/gameasset.h"
#include "support/golden.h"
#include "support/memoryfs.h"
#include "support/testinstall.h"
#include "textpatch/convertcsv.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"

namespace rvk {
namespace {

using test::codeof;
using test::fakeinterrupts;
using test::fakeresources;

// openasset takes no path, so a test has to put its file under this name for the call to find it.
const std::string asset = assetpath;
// A default-constructed region carries the default start and end, so the tests place their marks
// relative to it instead of repeating the offsets.
const textregion defaults;
const std::string header = tableheader;  // ends with LF, as a converted table's does

// Lower-case letters in a cycle of 26, so pattern(28) ends in "zab". No zero byte, line end or
// capital X occurs in it, which keeps row bytes distinct from the zero fill and from the filler
// around the table.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// An asset file of 'X' bytes with an old table (header and rows) at offset at.
std::string assetwithtable(std::size_t length, std::size_t at, const std::string& head = header) {
    // The replacement overwrites as many bytes as it inserts, so the file keeps its length as long
    // as at plus the table's size stays within length. A table placed nearer the end would make
    // the file longer, and the offsets a test computes from length would no longer hold.
    std::string file(length, 'X');
    const std::string table = head + "1,OLD_1,old,,,\n";
    file.replace(at, table.size(), table);
    return file;
}

// Either table at the start of the built-in region, zero bytes after it up to the region's end, and
// nothing outside the region touched.
TEST(writeregion, WritesEitherTableIntoTheDefaultRegion) {
    auto res = fakeresources::withprogramdata();
    for (const std::uint16_t id : {resid::english, resid::chinese}) {
        memoryfs fs;
        fakeinterrupts intr;
        const std::int64_t length = defaults.end + 100;
        // The other table in the region, marks on both sides of it that must survive.
        const std::string& other = res.data[id == resid::english ? resid::chinese : resid::english];
        fs.sparse(asset, length, std::string(100, 'S') + other, defaults.start - 100);
        fs.bytes(asset).write(defaults.end, std::string(100, 'T').data(), 100);
        restext holder(res);
        holder.loadres(id);
        auto file = openasset(fs);
        writeregion(*file, defaults, holder.bytes(), intr, {file->stamp()});
        const std::string& table = res.data[id];
        EXPECT_EQ(fs.length(asset), length);
        EXPECT_EQ(fs.get(asset, defaults.start - 100, 100), std::string(100, 'S'));
        EXPECT_EQ(fs.get(asset, defaults.start, table.size()), table);
        const std::int64_t tableend = defaults.start + static_cast<std::int64_t>(table.size());
        const auto fill = static_cast<std::size_t>(defaults.end - tableend);
        EXPECT_EQ(fs.get(asset, tableend, fill), std::string(fill, '\0')) << "the rest of the region";
        EXPECT_EQ(fs.get(asset, defaults.end, 100), std::string(100, 'T'));
        EXPECT_FALSE(fs.held(asset)) << "closed after the read-back";
    }
}

TEST(writeregion, WritesTextAndZeroFillIntoSmallRegions) {
    struct row {
        std::int64_t end;
        std::size_t rows;  // bytes of rows after the header
    };
    const std::int64_t start = 40;
    const std::int64_t tablelength = static_cast<std::int64_t>(header.size());
    for (row r : {row{start + tablelength, 0}, row{start + tablelength + 37, 37}, row{start + tablelength + 100, 3},
                  row{256, 10}}) {
        memoryfs fs;
        fakeinterrupts intr;
        fs.put(asset, assetwithtable(256, start));
        const std::string text = header + pattern(r.rows);
        test::writefresh(fs, {start, r.end}, text, intr);
        std::string expect = assetwithtable(256, start);
        const auto room = static_cast<std::size_t>(r.end - start);
        expect.replace(static_cast<std::size_t>(start), room, text + std::string(room - text.size(), '\0'));
        EXPECT_EQ(fs.get(asset), expect) << start << ".." << r.end;
    }
}

TEST(writeregion, WritesAFillBeyondOneBufferInPieces) {
    memoryfs fs;
    fakeinterrupts intr;
    const std::int64_t end = 5000001 + 7;
    fs.put(asset, assetwithtable(end + 3, 7));
    test::writefresh(fs, {7, end}, header, intr);
    std::string file = fs.get(asset);
    EXPECT_EQ(file.substr(0, 7 + header.size()), "XXXXXXX" + header);
    EXPECT_EQ(file.find_first_not_of('\0', 7 + header.size()), static_cast<std::size_t>(end));
    EXPECT_EQ(file.substr(end), "XXX");
}

// Every refusal comes before the first byte is written, and leaves the file as it was.
TEST(writeregion, RefusesBeforeAnythingIsWritten) {
    const std::int64_t hl = static_cast<std::int64_t>(header.size());
    struct row {
        const char* name;
        std::string file;
        std::int64_t start, end;
        std::string text;
        int code;
    };
    const std::string good = assetwithtable(256, 10);
    const std::string rows5 = header + pattern(5);
    const row rows[] = {
        {"negative start", good, -1, 100, header, errorcode::regionoutside},
        {"end before start", good, 100, 99, header, errorcode::regionoutside},
        {"end past the end of the file", good, 10, 257, header, errorcode::regionoutside},
        {"region wholly past the file", good, 300, 400, header, errorcode::regionoutside},
        {"extreme positions", good, INT64_MIN, INT64_MAX, header, errorcode::regionoutside},
        {"text one byte too long", good, 10, 10 + hl + 4, rows5, errorcode::texttoolong},
        {"empty region", good, 10, 10, header, errorcode::texttoolong},
        {"no table at the start", std::string(256, 'X'), 10, 200, header, errorcode::notatable},
        {"region one byte after the table's start", good, 11, 200, header, errorcode::notatable},
        {"region one byte before the table's start", good, 9, 200, header, errorcode::notatable},
        {"header without its line end", assetwithtable(256, 10, header.substr(0, header.size() - 1) + ","), 10, 200,
         header, errorcode::notatable},
        {"header in another letter case", assetwithtable(256, 10, "numberid" + header.substr(8)), 10, 200, header,
         errorcode::notatable},
        {"region shorter than a header", good, 10, 10 + hl - 1, "", errorcode::notatable},
    };
    for (const row& r : rows) {
        memoryfs fs;
        fakeinterrupts intr;
        fs.put(asset, r.file);
        EXPECT_EQ(codeof([&] { test::writefresh(fs, {r.start, r.end}, r.text, intr); }), r.code) << r.name;
        EXPECT_EQ(fs.get(asset), r.file) << r.name;
        EXPECT_EQ(intr.holds, 0) << r.name;
        EXPECT_TRUE(intr.events.empty()) << r.name << ": interrupts held although nothing was written";
    }
}

// A disk or a file system that fails a read where the region is checked, before the write: the
// system's number is told as the digest's read error is, and nothing is written. The reads that
// find the file's end early (a share that lost its connection) are the same failure, without a
// number.
TEST(writeregion, ReadErrorWhereTheRegionIsCheckedIsToldAsSuchAndNothingIsWritten) {
    const std::int64_t start = 64;
    std::string file = assetwithtable(4096, static_cast<std::size_t>(start));
    file.replace(static_cast<std::size_t>(start) - 4, 4, test::lengthrecord(1000));
    const struct {
        const char* name;
        std::int64_t failat, endat;
        std::int64_t number;
    } cases[] = {
        {"the length record", start - 4, -1, 5},
        {"the header line", start + 10, -1, 5},
        {"reads that end at the header", -1, start + 10, 0},
    };
    for (const auto& c : cases) {
        for (bool textcheck : {true, false}) {                  // the text asset's check, or the write's own
            if (!textcheck && c.failat == start - 4) continue;  // the write reads no record
            memoryfs fs;
            fakeinterrupts intr;
            fs.put(asset, file);
            fs.fault(asset).failat = c.failat;
            fs.fault(asset).endat = c.endat;
            errortype got{0};
            try {
                auto f = openasset(fs);
                if (textcheck)
                    checktextasset(*f, {start, start + 1000}, errorcode::notextasset);
                else
                    writeregion(*f, {start, start + 1000}, header, intr, {f->stamp()});
            } catch (const errortype& e) {
                got = e;
            }
            const std::string where = std::string(c.name) + (textcheck ? ", the asset's check" : ", the write");
            EXPECT_EQ(got.code, errorcode::gamefileunreadable) << where;
            EXPECT_EQ(got.number, c.number) << where;
            EXPECT_EQ(fs.get(asset), file) << where;
            EXPECT_EQ(intr.holds, 0) << where << ": a write began";
        }
    }
}

// The region at offset 4, the first with room for the length record before it: the record is the
// file's first four bytes, read and held to the region, and the write leaves it as it is. A region
// that starts earlier has no record at all; one whose record gives another length is not the text
// asset. Either is refused, by the text asset's check and at the write alike, before anything is
// written.
TEST(writeregion, RegionAtOffsetFourTakesItsRecordFromTheFilesStart) {
    const std::string text = header + pattern(20);
    const struct {
        const char* what;
        std::int64_t start, end;
        std::uint32_t record;  // the length at bytes 0 to 3, where they lie before the region
        std::int64_t number;   // the refusal's: the length found, -1 for none; 0: written
        std::string detail;    // the end that length gives
    } cases[] = {
        {"a record that fits", 4, 104, 100, 0, ""},
        {"a record that fits, padded to four bytes", 4, 104, 97, 0, ""},
        {"a record of another length", 4, 104, 5000, 5000, "0x138c"},
        {"a region at 3", 3, 103, 100, -1, ""},
        {"a region at 0", 0, 100, 100, -1, ""},
    };
    for (const auto& c : cases) {
        // Bytes 0 to 3 hold the record where they lie before the region; otherwise the table's
        // header begins among them.
        std::string file = assetwithtable(256, static_cast<std::size_t>(c.start));
        if (c.start >= 4) file.replace(0, 4, test::lengthrecord(c.record));
        for (bool atwrite : {false, true}) {
            const std::string where = std::string(c.what) + (atwrite ? ", at the write" : ", the asset's check");
            memoryfs fs;
            fakeinterrupts intr;
            fs.put(asset, file);
            errortype got{0};
            try {
                auto f = openasset(fs);
                if (atwrite)
                    writeregion(*f, {c.start, c.end}, text, intr, {f->stamp(), errorcode::notextasset});
                else
                    checktextasset(*f, {c.start, c.end}, errorcode::notextasset);
            } catch (const errortype& e) {
                got = e;
            }
            if (c.number == 0) {
                EXPECT_EQ(got.code, 0) << where;
                std::string expect = file;
                if (atwrite) {
                    const auto room = static_cast<std::size_t>(c.end - c.start);
                    expect.replace(static_cast<std::size_t>(c.start), room,
                                   text + std::string(room - text.size(), '\0'));
                }
                EXPECT_EQ(fs.get(asset), expect) << where;
                EXPECT_EQ(fs.get(asset, 0, 4), test::lengthrecord(c.record))
                    << where << ": the record was written over";
            } else {
                EXPECT_EQ(got.code, errorcode::notextasset) << where;
                EXPECT_EQ(got.number, c.number) << where;
                EXPECT_EQ(got.detail, c.detail) << where;
                EXPECT_EQ(fs.get(asset), file) << where << ": written although refused";
                EXPECT_EQ(intr.holds, 0) << where;
            }
        }
    }
}

TEST(writeregion, TablesEndedByCrLfOrLfAreBothTables) {
    for (const char* end : {"\r\n", "\n"}) {
        memoryfs fs;
        fakeinterrupts intr;
        const std::string head = header.substr(0, header.size() - 1) + end;
        fs.put(asset, assetwithtable(256, 0, head));
        EXPECT_EQ(codeof([&] { test::writefresh(fs, {0, 256}, header, intr); }), 0) << head;
    }
}

TEST(openasset, MissingFolderSpecialOrHeldFileIsRefusedByItsCauseAndLeftAlone) {
    memoryfs fs;
    EXPECT_EQ(codeof([&] { openasset(fs); }), errorcode::gamefilemissing);
    // Opening for update must not leave an empty file behind where the game has none.
    EXPECT_EQ(fs.kind(asset), entrykind::none) << "the file must never be created";
    fs.folder(asset);
    EXPECT_EQ(codeof([&] { openasset(fs); }), errorcode::gamefile);
    fs.special(asset);
    EXPECT_EQ(codeof([&] { openasset(fs); }), errorcode::gamefile);

    fs.put(asset, assetwithtable(256, 0));
    // Kept in a variable so that the file stays held during the next call; a temporary would have
    // released it at once.
    auto first = openasset(fs);
    EXPECT_EQ(codeof([&] { openasset(fs); }), errorcode::gamefileinuse) << "a second installer";
    first.reset();
    EXPECT_EQ(codeof([&] { openasset(fs); }), 0) << "free again once the first has closed it";
}

TEST(writeregion, ReadOnlyFileIsCode22AndLeftAlone) {
    memoryfs fs;
    fakeinterrupts intr;
    const std::string before = assetwithtable(static_cast<std::size_t>(defaults.end - defaults.start) + 10, 0);
    fs.put(asset, before);
    fs.readonly(asset);
    auto res = fakeresources::withprogramdata();
    restext holder(res);
    holder.loadres(resid::chinese);
    EXPECT_EQ(codeof([&] {
                  test::writefresh(fs, {0, defaults.end - defaults.start}, holder.bytes(), intr);
              }),
              errorcode::gamefilereadonly);
    EXPECT_EQ(fs.get(asset), before);
}

// What the player reads when the game file cannot be had, from the file system's refusal of the
// open to the message: each cause by its own text, code and the system's number; the program that
// has the file by its name; under POSIX rules the file's path in the commands of the remedy; a
// stalled disk and a path that names another file by theirs; and what no player can do anything
// particular about (no regular file, any other failure) by the game file's code 2, which names no
// number and no program.
TEST(openasset, EachRefusalOfTheOpenReachesThePlayerByItsCause) {
    const std::string close = "\xa3\xa9";  // the full-width closing bracket
    const auto coded = [&](int code, std::int64_t number) {
        return test::golden("texts/code") + std::to_string(code) +
               (number != 0 ? test::golden("texts/code-system-error") + std::to_string(number) : "") + close;
    };
    // The path the stored remedies name.
    const std::string path = "/home/\xe7\x8e\xa9\xe5\xae\xb6/My Games/Bob's/Tarvessa/Data/sharedassets0.assets";
    const struct {
        const char* what;
        fileerror why;
        std::string shown;  // the message under POSIX rules, or (named) what it begins with
        bool named = false;
    } cases[] = {
        {"no such file", {filecause::missing, 2}, test::golden("texts/message-19") + coded(19, 2)},
        {"another program has it",
         {filecause::inuse, 11, "Tarvessa.exe"},
         test::golden("texts/message-20-named"),
         true},
        {"no rights", {filecause::denied, 13, "", path}, test::golden("texts/message-21-posix-path") + coded(21, 13)},
        {"read-only", {filecause::readonly, 30, "", path}, test::golden("texts/message-22-posix-path") + coded(22, 30)},
        {"the disk does not answer", {filecause::stalled, 0}, test::golden("texts/message-28") + coded(28, 0)},
        {"the path names another file", {filecause::replaced, 0}, test::golden("texts/message-27") + coded(27, 0)},
        {"no regular file", {filecause::notregular, 21}, test::golden("texts/message-2")},
        {"any other failure", {filecause::other, 5, "Tarvessa.exe", path}, test::golden("texts/message-2")},
    };
    for (const auto& c : cases) {
        memoryfs fs;
        fs.put(asset, assetwithtable(256, 0));
        fs.fault(asset).openerror = c.why;
        errortype raised{0};
        try {
            openasset(fs);
        } catch (const errortype& e) {
            raised = e;
        }
        ASSERT_NE(raised.code, 0) << c.what << ": the open was not refused";
        const std::string shown = message(raised, false, filerules::posix);
        if (c.named) {
            EXPECT_TRUE(shown.starts_with(c.shown)) << c.what << ": " << shown;
            EXPECT_TRUE(shown.ends_with(coded(20, 11))) << c.what << ": " << shown;
        } else {
            EXPECT_EQ(shown, c.shown) << c.what;
        }
        EXPECT_FALSE(fs.held(asset)) << c.what << ": a refused file is held";
    }
}

// Whatever happened between the open and the write, a refused start of the write leaves every file
// as it was: the path swapped to another file, another program having it, no rights.
TEST(writeregion, RefusedStartOfTheWriteLeavesEveryFileAlone) {
    const struct {
        const char* name;
        std::function<void(memoryfs&)> meanwhile;
        std::int32_t code;
    } cases[] = {
        {"renamed away, another put in its place",
         [](memoryfs& fs) {
             fs.rename(asset, "old.assets");
             fs.put(asset, assetwithtable(2000, 100));
         },
         errorcode::gamefilechanged},
        {"deleted", [](memoryfs& fs) { fs.remove(asset); }, errorcode::gamefilechanged},
        {"another program has it",
         [](memoryfs& fs) {
             fs.fault(asset).writeerror = {filecause::inuse, 16};
         },
         errorcode::gamefileinuse},
        {"no rights",
         [](memoryfs& fs) {
             fs.fault(asset).writeerror = {filecause::denied, 1};
         },
         errorcode::gamefiledenied},
        {"read-only", [](memoryfs& fs) { fs.readonly(asset); }, errorcode::gamefilereadonly},
    };
    for (const auto& c : cases) {
        memoryfs fs;
        fakeinterrupts intr;
        const std::string before = assetwithtable(2000, 100);
        fs.put(asset, before);
        auto file = openasset(fs);
        auto& held = fs.info(asset);
        c.meanwhile(fs);
        EXPECT_EQ(codeof([&] {
                      writeregion(*file, {100, 1100}, header + "1,NEW,new,,,\n", intr, {file->stamp()});
                  }),
                  c.code)
            << c.name;
        EXPECT_EQ(held.bytes.read(0, 2000), before) << c.name << ": the held file was written";
        if (fs.kind(asset) == entrykind::file) {
            EXPECT_EQ(fs.get(asset), before) << c.name;
        }
        EXPECT_TRUE(intr.events.empty()) << c.name << ": the write had begun";
    }
}

// A write that fails after bytes reached the file is code 14; one that puts nothing into it is
// code 29, the file as it was. Either way the run says so, with the system's error, instead of
// reporting success; and a read-back that differs anywhere, in the text or in the zero fill, is a
// region not written as meant.
TEST(writeregion, FailuresOnTheWayAreReported) {
    const std::int64_t start = 8, end = 8 + 1000;
    const std::string text = header + pattern(100);
    struct row {
        const char* name;
        std::function<void(memoryfs::faults&)> fault;
        int code;
        std::int64_t number = 0;  // the system's error the record carries
    };
    const std::int64_t afterfill = start + static_cast<std::int64_t>(text.size());
    const row rows[] = {
        {"disk full before the first byte", [](memoryfs::faults& f) { f.room = 0; }, errorcode::gamefileunwritten, 28},
        {"disk full inside the text", [](memoryfs::faults& f) { f.room = 50; }, errorcode::partwritten, 28},
        {"disk full inside the fill",
         [&](memoryfs::faults& f) { f.room = static_cast<std::int64_t>(text.size()) + 10; }, errorcode::partwritten,
         28},
        {"flush fails", [](memoryfs::faults& f) { f.flushfails = true; }, errorcode::partwritten},
        {"read-back differs in the text", [](memoryfs::faults& f) { f.readbackflip = start + 3; },
         errorcode::partwritten},
        {"read-back differs in the fill's first byte", [&](memoryfs::faults& f) { f.readbackflip = afterfill; },
         errorcode::partwritten},
        {"read-back differs in the fill's last byte", [](memoryfs::faults& f) { f.readbackflip = end - 1; },
         errorcode::partwritten},
        {"read-back differs past the region", [](memoryfs::faults& f) { f.readbackflip = end; }, 0},
        {"nothing wrong", [](memoryfs::faults&) {}, 0},
    };
    for (const row& r : rows) {
        memoryfs fs;
        fakeinterrupts intr;
        fs.put(asset, assetwithtable(2000, start));
        r.fault(fs.fault(asset));
        errortype raised{0};
        try {
            test::writefresh(fs, {start, end}, text, intr);
        } catch (const errortype& e) {
            raised = e;
        }
        EXPECT_EQ(raised.code, r.code) << r.name;
        EXPECT_EQ(raised.number, r.number) << r.name;
        if (r.code == errorcode::gamefileunwritten) {
            EXPECT_EQ(fs.get(asset), assetwithtable(2000, start)) << r.name;
        }
        EXPECT_EQ(intr.holds, 0) << r.name << ": a hold outlived the write";
        EXPECT_FALSE(fs.held(asset)) << r.name;
    }
}

// The file's operations that memory never fails: a seek, and the close at the end.
class failingfile final : public updatefile {
public:
    enum class failat { none, seek, close };
    // Keeps a reference to the caller's string, which must outlive this object; that is how the
    // test sees what was written.
    failingfile(std::string& bytes, failat f) : bytes_(bytes), fail_(f) {}
    std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t read(void* data, std::size_t n) override {
        // substr stops at the end of the string, so a read near the end returns fewer bytes and
        // one at the end returns 0.
        std::string got = bytes_.substr(pos_, n);
        std::copy(got.begin(), got.end(), static_cast<char*>(data));
        pos_ += got.size();
        return static_cast<std::int64_t>(got.size());
    }
    bool seek(std::int64_t offset) override {
        // The position moves even when the seek is reported as failed. A caller that ignored the
        // result would go on to write in the right place, and the test would notice the changed
        // bytes.
        pos_ = static_cast<std::size_t>(offset);
        return fail_ != failat::seek;
    }
    bool startwrite() override { return true; }
    std::size_t write(const void* data, std::size_t n) override {
        bytes_.replace(pos_, n, static_cast<const char*>(data), n);
        pos_ += n;
        return n;
    }
    bool flush() override { return true; }
    bool close() override { return fail_ != failat::close; }

private:
    std::string& bytes_;
    failat fail_;
    // One position serves both reads and writes, as in a real file, so after reading the old
    // header a caller has to seek back before it writes, and again before it reads back.
    std::size_t pos_ = 0;
};

TEST(writeregion, FailedSeekIsCode2AndFailedCloseIsCode14) {
    using failat = failingfile::failat;
    const struct {
        failat f;
        int code;
        bool written;
    } rows[] = {{failat::seek, errorcode::gamefile, false},
                {failat::close, errorcode::partwritten, true},
                {failat::none, 0, true}};
    for (const auto& r : rows) {
        std::string bytes = assetwithtable(200, 8);
        const std::string before = bytes;
        failingfile file(bytes, r.f);
        fakeinterrupts intr;
        EXPECT_EQ(codeof([&] {
                      writeregion(file, {8, 180}, header, intr, {file.stamp()});
                  }),
                  r.code)
            << static_cast<int>(r.f);
        EXPECT_EQ(bytes != before, r.written) << static_cast<int>(r.f);
    }
}

// An interrupt between the text and the zero fill waits until the whole region has been written
// and read back, and then ends the run; one before the write ends it at once.
TEST(writeregion, InterruptBetweenTheWritesWaitsForTheWholeRegion) {
    memoryfs fs;
    fakeinterrupts intr;
    const std::int64_t start = 100, end = 5000000;
    fs.put(asset, assetwithtable(static_cast<std::size_t>(end) + 10, start));
    const std::string text = header + pattern(3000);
    int writes = 0;
    fs.fault(asset).afterwrite = [&](std::int64_t, std::size_t) {
        if (++writes == 1) intr.arrive();  // right after the text, before the fill
    };
    bool wholeatend = false;
    intr.onend = [&] {
        const std::string region = fs.get(asset, start, static_cast<std::size_t>(end - start));
        wholeatend = region == text + std::string(region.size() - text.size(), '\0') && !fs.held(asset);
    };
    test::writefresh(fs, {start, end}, text, intr);
    EXPECT_GT(writes, 2) << "the fill of this region takes several writes";
    EXPECT_EQ(intr.events, (std::vector<std::string>{"hold", "interrupt", "release", "end"}));
    EXPECT_TRUE(wholeatend) << "the run ended before the region was whole and closed";
}

}  // namespace
}  // namespace rvk
