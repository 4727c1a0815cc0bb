#include "textpatch/textregion.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <limits>
#include <vector>

#include "errortype.h"
#include "textpatch/restext.h"

namespace rvk {

namespace {

// Zero bytes come from one buffer of this size; a longer fill is written in several pieces.
constexpr std::size_t zerobuffer = 2000000;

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

void writetext(updatefile& file, const textregion& region, std::string_view text) {
    const std::int64_t length = file.length();
    if (region.start < 0 || region.end < region.start || length < 0 || region.end > length)
        throw errortype{errorcode::regionoutside};
    if (static_cast<std::uint64_t>(text.size()) > static_cast<std::uint64_t>(region.end - region.start))
        throw errortype{errorcode::texttoolong};
    const std::int64_t fill = region.end - region.start - static_cast<std::int64_t>(text.size());

    if (!file.seek(region.start) || !file.write(text.data(), text.size()))
        throw errortype{errorcode::gamefile};
    {
        std::vector<char> zeros(static_cast<std::size_t>(std::min<std::int64_t>(fill, zerobuffer)), '\0');
        for (std::int64_t left = fill; left > 0;) {
            std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(left, zerobuffer));
            if (!file.write(zeros.data(), piece)) throw errortype{errorcode::gamefile};
            left -= static_cast<std::int64_t>(piece);
        }
    }
    if (!file.flush()) throw errortype{errorcode::gamefile};

    // The write is only reported done once the region on disk reads back as written.
    std::vector<char> back(std::max<std::size_t>(text.size(), 1));
    if (!file.seek(region.start) || !file.read(back.data(), text.size()) ||
        !std::equal(text.begin(), text.end(), back.begin()))
        throw errortype{errorcode::gamefile};
    back.assign(static_cast<std::size_t>(std::min<std::int64_t>(fill, zerobuffer)), '\0');
    for (std::int64_t left = fill; left > 0;) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(left, zerobuffer));
        if (!file.read(back.data(), piece) ||
            std::any_of(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(piece), [](char c) { return c != 0; }))
            throw errortype{errorcode::gamefile};
        left -= static_cast<std::int64_t>(piece);
    }
    if (!file.close()) throw errortype{errorcode::gamefile};
}

void writeregion(const restext& holder, const textregion& region, filesystem& fs) {
    auto file = openasset(fs);
    writetext(*file, region, std::string_view(reinterpret_cast<const char*>(holder.data()), holder.size()));
}

}  // namespace rvk
