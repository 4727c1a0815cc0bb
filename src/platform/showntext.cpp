// What a name from outside may hold is read here, once for every system: the UTF-8 walk and the
// escapes. Only the code page conversion of what is left is the system's.
#include "platform/showntext.h"

#include <algorithm>

#include "platform/showntext-gbk.h"

namespace rvk {
namespace {

constexpr char hexdigits[] = "0123456789ABCDEF";

// The character that the valid UTF-8 sequence at s[at] encodes, and its length; length 0 when
// the bytes there begin none (a stray or cut byte, an overlong form, a surrogate, past U+10FFFF).
struct decoded {
    char32_t c;
    std::size_t n;
};

decoded decode(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t n;
    char32_t c, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    if (s.size() - at < n) return {0, 0};
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        c = c << 6 | (byte(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, n};
}

bool control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// A C1 character is written by its code, "\u0085", so that it cannot be taken for the escape
// of a stray byte of the same value.
std::string escaped(char32_t c) {
    switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
    }
    const std::string digits{hexdigits[(c >> 4) & 0xF], hexdigits[c & 0xF]};
    return c < 0x80 ? "\\x" + digits : "\\u00" + digits;
}

std::string strayescaped(unsigned char b) { return std::string("\\x") + hexdigits[b >> 4] + hexdigits[b & 0xF]; }

}  // namespace

std::string showntext(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Printable characters wait in run, to be converted together.
    std::string run;
    bool ascii = true;
    const auto convert = [&] {
        if (run.empty()) return;
        out += ascii ? run : gbkfromutf8(run);
        run.clear();
        ascii = true;
    };
    for (std::size_t at = 0; at < utf8.size();) {
        const decoded d = decode(utf8, at);
        if (d.n == 0) {
            convert();
            out += strayescaped(static_cast<unsigned char>(utf8[at]));
            ++at;
            continue;
        }
        if (control(d.c)) {
            convert();
            out += escaped(d.c);
        } else if (d.c > 0xFFFF) {
            // GBK has no character past the first 65536.
            convert();
            out += '?';
        } else {
            run.append(utf8.substr(at, d.n));
            ascii = ascii && d.c < 0x80;
        }
        at += d.n;
    }
    convert();
    return out;
}

}  // namespace rvk
