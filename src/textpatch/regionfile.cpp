#include "textpatch/regionfile.h"

#include <istream>
#include <string>

namespace rvk {

namespace {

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

}  // namespace rvk
