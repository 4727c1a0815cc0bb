#include "textpatch/installfromcsv.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "errortype.h"
#include "textpatch/convertcsv.h"

namespace rvk {

namespace {

// The most bytes that can be written from the region's start without leaving the region or the
// file. A converted table longer than this is refused whatever it holds, so the conversion stops
// there instead of reading on through a table that will never be written.
std::size_t room(updatefile& asset, const textregion& region) {
    const std::int64_t length = asset.length();
    std::int64_t last = std::min(region.end, length);
    if (region.start < 0 || last <= region.start) return 0;
    const std::uint64_t n = static_cast<std::uint64_t>(last - region.start);
    return static_cast<std::size_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::size_t>::max() - 1));
}

// Counts the converter's output without keeping it, and stops the conversion once it has grown
// past limit bytes.
class countingbuf final : public std::streambuf {
public:
    struct toolong {};
    explicit countingbuf(std::size_t limit) : limit_(limit) {}
    std::size_t count() const { return count_; }

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        add(static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) add(1);
        return traits_type::not_eof(c);
    }

private:
    void add(std::size_t n) {
        count_ += n;
        if (count_ > limit_) throw toolong{};
    }
    std::size_t count_ = 0;
    const std::size_t limit_;
};

// The tester's table opened as raw bytes. Only a regular file is read: a device would never end.
std::unique_ptr<inputfile> opentable(filesystem& fs, const std::string& path) {
    auto file = fs.openread(path);
    if (!file) throw errortype{errorcode::testtable};
    return file;
}

}  // namespace

void installfromcsv(const std::string& path, const textregion& region, filesystem& fs, interrupts& intr) {
    // The asset file first: when it cannot be had, the tester's table is never opened.
    auto asset = openasset(fs);
    const std::size_t limit = room(*asset, region);

    // Read as raw bytes: the converter leaves whatever follows a row's last field (the CR of a
    // CR LF) unread, so no line-end translation is needed, and a control byte in a table cannot
    // cut it short the way a text-mode read would.
    //
    // The converted table is held in memory once, at its size: a first pass counts it, a second
    // makes it into a buffer of that size (a table of a gigabyte in a large region would otherwise
    // take twice that while its buffer grows).
    std::size_t size = 0;
    {
        auto file = opentable(fs, path);
        inputstream table(*file);
        countingbuf counted(limit);
        std::ostream sink(&counted);
        sink.exceptions(std::ios::badbit);  // the count's stop comes through the stream
        try {
            convertcsv(table, sink);
        } catch (const countingbuf::toolong&) {
            checkroom(*asset, region, static_cast<std::uint64_t>(limit) + 1);  // 9 or 10, as the writer would
            throw errortype{errorcode::texttoolong};
        }
        if (table.readerror()) throw errortype{errorcode::testtable};  // a table read in part is never written
        size = counted.count();
    }
    // A table of no row would put a bare header where the game's whole text was.
    if (size == std::string_view(tableheader).size()) throw errortype{errorcode::emptytable};

    std::string text;
    text.reserve(size);
    {
        auto file = opentable(fs, path);
        inputstream table(*file);
        if (convertcsv(table, text, limit) && table.readerror()) throw errortype{errorcode::testtable};
    }
    // A table changed between the passes is taken as the second pass read it; one that outgrew
    // the room is refused by the writer before anything is written.
    writeregion(*asset, region, text, intr);
}

}  // namespace rvk
