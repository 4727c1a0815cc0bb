// The write into the asset file's text region.
#include <gtest/gtest.h>

#include <functional>

#include "errortype.h"
#include "platform/files-memory.h"
#include "support/fakes.h"
#include "textpatch/restext.h"
#include "textpatch/textregion.h"

namespace rvk {
namespace {

using test::fakeresources;
using test::codeof;

const std::string asset = assetpath;
const textregion defaults;

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(writeregion, WritesEitherTableIntoTheDefaultRegion) {
    auto res = fakeresources::withprogramdata();
    struct row {
        std::uint16_t id;
        std::int64_t fill;
    };
    for (row r : {row{resid::english, 1}, row{resid::chinese, 780241}}) {
        memoryfs fs;
        const std::int64_t length = defaults.end + 100;
        // Marks on both sides of the region must survive.
        fs.sparse(asset, length, std::string(300, 'S'), defaults.start - 100);
        fs.bytes(asset).write(defaults.end, std::string(100, 'T').data(), 100);
        restext holder(res);
        holder.loadres(r.id);
        writeregion(holder, defaults, fs);
        const std::string& table = res.data[r.id];
        EXPECT_EQ(fs.length(asset), length);
        EXPECT_EQ(fs.get(asset, defaults.start - 100, 100), std::string(100, 'S'));
        EXPECT_EQ(fs.get(asset, defaults.start, table.size()), table);
        EXPECT_EQ(fs.get(asset, defaults.start + table.size(), r.fill), std::string(r.fill, '\0'));
        EXPECT_EQ(static_cast<std::int64_t>(table.size()) + r.fill, defaults.end - defaults.start);
        EXPECT_EQ(fs.get(asset, defaults.end, 100), std::string(100, 'T'));
    }
}

TEST(writetext, WritesTextAndZeroFillIntoSmallRegions) {
    struct row {
        std::int64_t start, end;
        std::size_t text;
    };
    for (row r : {row{0, 10, 10}, row{5, 5, 0}, row{128, 128, 0}, row{10, 90, 37}, row{0, 128, 127}}) {
        memoryfs fs;
        fs.put(asset, std::string(128, 'X'));
        std::string text = pattern(r.text);
        writetext(*openasset(fs), {r.start, r.end}, text);
        std::string expect(128, 'X');
        expect.replace(r.start, r.end - r.start, text + std::string(r.end - r.start - r.text, '\0'));
        EXPECT_EQ(fs.get(asset), expect) << r.start << ".." << r.end;
    }
}

TEST(writetext, WritesAFillBeyondOneBufferInPieces) {
    memoryfs fs;
    const std::int64_t end = 5000001 + 7;
    fs.put(asset, std::string(end + 3, 'X'));
    writetext(*openasset(fs), {7, end}, "head");
    std::string file = fs.get(asset);
    EXPECT_EQ(file.substr(0, 11), "XXXXXXXhead");
    EXPECT_EQ(file.find_first_not_of('\0', 11), static_cast<std::size_t>(end));
    EXPECT_EQ(file.substr(end), "XXX");
}

TEST(writetext, RefusesBadRegionsBeforeAnythingIsWritten) {
    struct row {
        std::int64_t start, end;
        std::size_t text;
        int code;
    };
    const row rows[] = {
        {-1, 10, 0, errorcode::regionoutside},   {10, 9, 0, errorcode::regionoutside},
        {0, 129, 0, errorcode::regionoutside},   {200, 300, 0, errorcode::regionoutside},
        {0, 10, 11, errorcode::texttoolong},     {128, 128, 1, errorcode::texttoolong},
        {INT64_MIN, INT64_MAX, 0, errorcode::regionoutside},
    };
    for (const row& r : rows) {
        memoryfs fs;
        fs.put(asset, std::string(128, 'X'));
        EXPECT_EQ(codeof([&] { writetext(*openasset(fs), {r.start, r.end}, pattern(r.text)); }), r.code)
            << r.start << ".." << r.end;
        EXPECT_EQ(fs.get(asset), std::string(128, 'X'));
    }
}

TEST(openasset, MissingFolderOrReadOnlyFileIsCode2AndLeftAlone) {
    memoryfs fs;
    EXPECT_EQ(codeof([&] { openasset(fs); }), errorcode::gamefile);
    EXPECT_EQ(fs.kind(asset), entrykind::none) << "the file must never be created";
    fs.folder(asset);
    EXPECT_EQ(codeof([&] { openasset(fs); }), errorcode::gamefile);

    fs.put(asset, "original");
    fs.readonly(asset);
    auto res = fakeresources::withprogramdata();
    restext holder(res);
    holder.loadres(resid::english);
    EXPECT_EQ(codeof([&] { writeregion(holder, defaults, fs); }), errorcode::gamefile);
    EXPECT_EQ(fs.get(asset), "original");
}

// A file whose operations fail on demand, over a string.
class failingfile final : public updatefile {
public:
    enum class failat { none, seek, write, secondwrite, flush, read, close, corrupt };
    failingfile(std::string& bytes, failat f) : bytes_(bytes), fail_(f) {}
    std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
    bool seek(std::int64_t offset) override {
        pos_ = static_cast<std::size_t>(offset);
        return fail_ != failat::seek;
    }
    bool write(const void* data, std::size_t n) override {
        if (fail_ == failat::write || (fail_ == failat::secondwrite && ++writes_ == 2)) return false;
        bytes_.replace(pos_, n, static_cast<const char*>(data), n);
        pos_ += n;
        return true;
    }
    bool read(void* data, std::size_t n) override {
        if (fail_ == failat::read) return false;
        std::string got = bytes_.substr(pos_, n);
        if (fail_ == failat::corrupt && !got.empty()) got[got.size() / 2] ^= 1;
        std::copy(got.begin(), got.end(), static_cast<char*>(data));
        pos_ += n;
        return got.size() == n;
    }
    bool flush() override { return fail_ != failat::flush; }
    bool close() override { return fail_ != failat::close; }

private:
    std::string& bytes_;
    failat fail_;
    std::size_t pos_ = 0;
    int writes_ = 0;
};

TEST(writetext, ReportsEveryFailureAfterTheOpenAsCode2) {
    using failat = failingfile::failat;
    for (failat f : {failat::seek, failat::write, failat::secondwrite, failat::flush, failat::read, failat::close,
                     failat::corrupt}) {
        std::string bytes(64, 'X');
        failingfile file(bytes, f);
        EXPECT_EQ(codeof([&] { writetext(file, {8, 40}, "text"); }), errorcode::gamefile) << static_cast<int>(f);
    }
    std::string bytes(64, 'X');
    failingfile file(bytes, failat::none);
    EXPECT_EQ(codeof([&] { writetext(file, {8, 40}, "text"); }), 0);
    EXPECT_EQ(bytes, std::string(8, 'X') + "text" + std::string(28, '\0') + std::string(24, 'X'));
}

}  // namespace
}  // namespace rvk
