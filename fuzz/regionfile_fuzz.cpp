// Fuzz target for the region file reader: no memory errors, and the positions it leaves are the
// ones a plain reading of the file's rules gives.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "textpatch/regionfile.h"
#include "textpatch/textregion.h"

namespace {

struct cursor {
    const std::string& s;
    std::size_t at = 0;
    void blanks() {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    }
    // Two characters, each after white space.
    bool prefix() {
        for (int i = 0; i < 2; ++i) {
            blanks();
            if (at == s.size()) return false;
            ++at;
        }
        return true;
    }
    // White space, a sign, "0x", one or more hexadecimal digits; empty when any is missing or
    // the value leaves the signed 64-bit range.
    std::optional<std::int64_t> number() {
        blanks();
        bool negative = false;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
        bool digit = false;
        if (at + 1 < s.size() && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X'))
            at += 2;
        else if (at < s.size() && s[at] == '0')
            ++at, digit = true;
        unsigned __int128 value = 0;
        bool overflow = false;
        while (at < s.size() && std::isxdigit(static_cast<unsigned char>(s[at]))) {
            int c = s[at++];
            int d = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
            value = value * 16 + static_cast<unsigned>(d);
            if (value > (static_cast<unsigned __int128>(1) << 64)) overflow = true, value = 0;
            digit = true;
        }
        const unsigned __int128 limit =
            negative ? static_cast<unsigned __int128>(1) << 63 : (static_cast<unsigned __int128>(1) << 63) - 1;
        if (!digit || overflow || value > limit) return std::nullopt;
        return negative ? static_cast<std::int64_t>(-static_cast<__int128>(value)) : static_cast<std::int64_t>(value);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::istringstream in(file);
    rvk::textregion got{11, 22};
    rvk::readregionfile(in, got);

    rvk::textregion want{11, 22};
    cursor c{file};
    if (c.prefix())
        if (auto start = c.number()) {
            want.start = *start;
            if (c.prefix())
                if (auto end = c.number()) want.end = *end;
        }
    if (got.start != want.start || got.end != want.end) {
        std::fprintf(stderr, "readregionfile: got %lld %lld, the rules give %lld %lld\n",
                     static_cast<long long>(got.start), static_cast<long long>(got.end),
                     static_cast<long long>(want.start), static_cast<long long>(want.end));
        std::abort();
    }
    return 0;
}
