// The write into the asset file's text region.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "errortype.h"
#include "support/fakes.h"
#include "support/scratch.h"
#include "textpatch/restext.h"
#include "textpatch/textregion.h"

namespace rvk {
namespace {

using test::fakeresources;
using test::readat;
using test::scratch;
using test::codeof;

const std::string asset = "Data/sharedassets0.assets";

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(writeregion, defaultregionwithbothtables) {
    auto res = fakeresources::withprogramdata();
    struct row {
        std::uint16_t id;
        std::int64_t fill;
    };
    for (row r : {row{104, 1}, row{106, 780241}}) {
        scratch dir;
        const std::int64_t length = 748916540 + 100;
        dir.sparse(asset, length, std::string(300, 'S'), 747541832 - 100);
        {
            // Marks on both sides of the region must survive.
            std::fstream f(dir.path(asset), std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(748916540);
            f << std::string(100, 'T');
        }
        auto fs = filesystem::make(dir.root().string());
        restext holder(res);
        holder.loadres(r.id);
        writeregion(holder, textregion{}, *fs);
        const std::string& table = res.data[r.id];
        const std::string path = dir.path(asset);
        EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(length));
        EXPECT_EQ(readat(path, 747541832 - 100, 100), std::string(100, 'S'));
        EXPECT_EQ(readat(path, 747541832, table.size()), table);
        EXPECT_EQ(readat(path, 747541832 + table.size(), r.fill), std::string(r.fill, '\0'));
        EXPECT_EQ(readat(path, 748916540, 100), std::string(100, 'T'));
    }
}

TEST(writetext, smallregions) {
    struct row {
        std::int64_t start, end;
        std::size_t text;
    };
    for (row r : {row{0, 10, 10}, row{5, 5, 0}, row{128, 128, 0}, row{10, 90, 37}, row{0, 128, 127}}) {
        scratch dir;
        dir.put(asset, std::string(128, 'X'));
        auto fs = filesystem::make(dir.root().string());
        std::string text = pattern(r.text);
        writetext(*openasset(*fs), {r.start, r.end}, text);
        std::string expect(128, 'X');
        expect.replace(r.start, r.end - r.start, text + std::string(r.end - r.start - r.text, '\0'));
        EXPECT_EQ(dir.get(asset), expect) << r.start << ".." << r.end;
    }
}

TEST(writetext, fillbeyondonebufferiswritteninpieces) {
    scratch dir;
    const std::int64_t end = 5000001 + 7;
    dir.put(asset, std::string(end + 3, 'X'));
    auto fs = filesystem::make(dir.root().string());
    writetext(*openasset(*fs), {7, end}, "head");
    std::string file = dir.get(asset);
    EXPECT_EQ(file.substr(0, 11), "XXXXXXXhead");
    EXPECT_EQ(file.find_first_not_of('\0', 11), static_cast<std::size_t>(end));
    EXPECT_EQ(file.substr(end), "XXX");
}

TEST(writetext, refusedbeforeanythingiswritten) {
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
        scratch dir;
        dir.put(asset, std::string(128, 'X'));
        auto fs = filesystem::make(dir.root().string());
        EXPECT_EQ(codeof([&] { writetext(*openasset(*fs), {r.start, r.end}, pattern(r.text)); }), r.code)
            << r.start << ".." << r.end;
        EXPECT_EQ(dir.get(asset), std::string(128, 'X'));
    }
}

TEST(openasset, missingorreadonlyfileiscode2andleftalone) {
    scratch dir;
    auto fs = filesystem::make(dir.root().string());
    EXPECT_EQ(codeof([&] { openasset(*fs); }), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path(asset)));
    std::filesystem::create_directories(dir.root() / asset);  // a folder of that name
    EXPECT_EQ(codeof([&] { openasset(*fs); }), 2);
    std::filesystem::remove(dir.root() / asset);

    dir.put(asset, "original");
    std::filesystem::permissions(dir.path(asset), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    auto res = fakeresources::withprogramdata();
    restext holder(res);
    holder.loadres(104);
    EXPECT_EQ(codeof([&] { writeregion(holder, textregion{}, *fs); }), 2);
    EXPECT_EQ(dir.get(asset), "original");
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

TEST(writetext, everyfailureafteropeniscode2) {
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
