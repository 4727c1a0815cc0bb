#include "platform/outputfile.h"

namespace rvk {

namespace {

// The bytes of the character that begins at s[at]: a lead byte and the continuation bytes after
// it (a name of a POSIX system may hold any bytes: one that is no UTF-8 stays whole with the
// continuation bytes that follow it).
std::size_t characterat(const std::string& s, std::size_t at) {
    std::size_t n = 1;
    while (at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// How many units of the system's names a character of n bytes takes: on Windows, one UTF-16 unit,
// or two (a surrogate pair) for a character beyond the basic plane, which UTF-8 writes in four.
std::size_t unitsof(std::size_t bytes, bool utf16) {
    if (!utf16) return bytes;
    return bytes >= 4 ? 2 : 1;
}

std::size_t unitsof(const std::string& s, bool utf16) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = characterat(s, at);
        units += unitsof(n, utf16);
        at += n;
    }
    return units;
}

}  // namespace

std::string partname(const std::string& name, const std::string& tag, std::size_t most, bool utf16) {
    const std::size_t fixed = 1 + unitsof(tag, utf16);
    std::size_t room = most > fixed ? most - fixed : 0;
    std::string part = ".";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t n = characterat(name, at);
        const std::size_t units = unitsof(n, utf16);
        if (units > room) break;
        room -= units;
        part.append(name, at, n);
        at += n;
    }
    return part + tag;
}

}  // namespace rvk
