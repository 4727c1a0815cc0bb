#include "textpatch/textregion.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <limits>
#include <vector>

#include "errortype.h"
#include "textpatch/convertcsv.h"
#include "textpatch/restext.h"

namespace rvk {

namespace {

// Zero bytes come from one buffer of this size; a longer fill is written in several pieces. The
// read-back compares pieces of the same size, so a large table needs no second copy of itself.
constexpr std::size_t zerobuffer = 2000000;

// Whether the region begins with a text table: the header line every table the installer writes
// begins with, ended by CR LF (the embedded tables) or LF (converted ones). A region half written
// by an earlier run begins with it too, so the repair by a restore still finds it.
// Raises 11 when it does not, 2 when the region cannot be read.
void checktable(updatefile& file, const textregion& region) {
    const std::string_view columns = std::string_view(tableheader).substr(0, std::string_view(tableheader).size() - 1);
    if (region.end - region.start < static_cast<std::int64_t>(columns.size()) + 1)
        throw errortype{errorcode::notatable};
    std::string head(columns.size() + 1, '\0');
    if (!file.seek(region.start) || !readexact(file, head.data(), head.size())) throw errortype{errorcode::gamefile};
    if (std::string_view(head).substr(0, columns.size()) != columns || (head.back() != '\r' && head.back() != '\n'))
        throw errortype{errorcode::notatable};
}

// Every piece of the region from at on, n bytes, read back and handed to check.
template <class checkfn>
bool readback(updatefile& file, std::int64_t at, std::int64_t n, checkfn check) {
    if (!file.seek(at)) return false;
    std::vector<char> piece(static_cast<std::size_t>(std::min<std::int64_t>(n, zerobuffer)));
    for (std::int64_t done = 0; done < n;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::int64_t>(n - done, zerobuffer));
        if (!readexact(file, piece.data(), size) || !check(done, std::string_view(piece.data(), size))) return false;
        done += static_cast<std::int64_t>(size);
    }
    return true;
}

bool skipspace(std::istream& in) {
    in >> std::ws;
    return static_cast<bool>(in);
}

// One non-blank character, as a formatted character read takes it.
bool readprefixchar(std::istream& in) {
    char c;
    return static_cast<bool>(in >> c);
}

int hexdigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number in base 16 as a formatted read of a signed 64-bit value takes it: blanks, an
// optional sign, an optional "0x", at least one digit. Fails on no digit or overflow.
bool readhex(std::istream& in, std::int64_t& value) {
    if (!skipspace(in)) return false;
    bool negative = false;
    int c = in.peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        in.get();
        c = in.peek();
    }
    bool digits = false;
    if (c == '0') {
        in.get();
        digits = true;  // "0" alone is a number; "0x" only introduces one if a digit follows
        c = in.peek();
        if (c == 'x' || c == 'X') {
            in.get();
            c = in.peek();
            if (hexdigit(c) < 0) return false;
            digits = false;
        }
    }
    std::uint64_t magnitude = 0;
    bool overflow = false;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    while (c != std::char_traits<char>::eof() && hexdigit(c) >= 0) {
        in.get();
        digits = true;
        if (magnitude > (limit >> 4) || (magnitude << 4) + static_cast<unsigned>(hexdigit(c)) > limit)
            overflow = true;
        else
            magnitude = (magnitude << 4) + static_cast<unsigned>(hexdigit(c));
        c = in.peek();
    }
    if (c == std::char_traits<char>::eof()) in.clear(in.rdstate() & ~std::ios::failbit);
    if (!digits || overflow) return false;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

void readregionfile(std::istream& in, textregion& region) {
    // The two characters before each number are the "0x" the notice shows; they are taken
    // whatever they are, so a file without the prefix loses two digits of each number.
    std::int64_t value;
    if (!readprefixchar(in) || !readprefixchar(in) || !readhex(in, value)) return;
    region.start = value;
    if (!readprefixchar(in) || !readprefixchar(in) || !readhex(in, value)) return;
    region.end = value;
}

std::unique_ptr<updatefile> openasset(filesystem& fs) {
    auto file = fs.openupdate(assetpath);
    if (!file) throw errortype{errorcode::gamefile};
    return file;
}

void checkroom(updatefile& file, const textregion& region, std::uint64_t textsize) {
    const std::int64_t length = file.length();
    if (region.start < 0 || region.end < region.start || length < 0 || region.end > length)
        throw errortype{errorcode::regionoutside};
    if (textsize > static_cast<std::uint64_t>(region.end - region.start)) throw errortype{errorcode::texttoolong};
}

void writetext(updatefile& file, const textregion& region, std::string_view text, interrupts& intr) {
    checkroom(file, region, text.size());
    checktable(file, region);
    if (!file.startwrite() || !file.seek(region.start)) throw errortype{errorcode::gamefile};
    const std::int64_t fill = region.end - region.start - static_cast<std::int64_t>(text.size());

    // From the first byte on, the region is either whole or reported as partly written.
    holdinterrupts held(intr);
    const std::size_t put = file.write(text.data(), text.size());
    if (put != text.size()) throw errortype{put == 0 ? errorcode::gamefile : errorcode::partwritten};
    {
        std::vector<char> zeros(static_cast<std::size_t>(std::min<std::int64_t>(fill, zerobuffer)), '\0');
        for (std::int64_t left = fill; left > 0;) {
            std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(left, zerobuffer));
            if (file.write(zeros.data(), piece) != piece) throw errortype{errorcode::partwritten};
            left -= static_cast<std::int64_t>(piece);
        }
    }
    if (!file.flush()) throw errortype{errorcode::partwritten};

    // The write is only reported done once the region on disk reads back as written.
    const bool same = readback(file, region.start, static_cast<std::int64_t>(text.size()),
                               [&](std::int64_t at, std::string_view got) {
                                   return got == text.substr(static_cast<std::size_t>(at), got.size());
                               }) &&
                      readback(file, region.start + static_cast<std::int64_t>(text.size()), fill,
                               [](std::int64_t, std::string_view got) {
                                   return std::all_of(got.begin(), got.end(), [](char c) { return c == 0; });
                               });
    if (!same || !file.close()) throw errortype{errorcode::partwritten};
}

void writeregion(const restext& holder, const textregion& region, updatefile& file, interrupts& intr) {
    writetext(file, region, std::string_view(reinterpret_cast<const char*>(holder.data()), holder.size()), intr);
}

}  // namespace rvk
