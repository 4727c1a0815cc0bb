// Fuzz target for the region file reader: no memory errors, a file is taken exactly when a plain
// reading of its form takes it (then with the positions that reading gives), and a refused file
// leaves the region as it was and names a place that is in the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textpatch/regionfile.h"
#include "textpatch/textregion.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "regionfile: %s\n", what);
        std::abort();
    }
}

// The form the simple way: the words between white space must be none, or exactly two numbers of
// "0x" and 1 to 16 hexadecimal digits that fit a signed 64-bit position. The file may begin with a
// UTF-8 byte-order mark and holds no zero byte (UTF-16 would).
struct model {
    bool taken = false;
    std::optional<rvk::textregion> region;  // when the file gives one
};

model read(std::string_view s) {
    model m;
    if (s.find('\0') != std::string_view::npos || s.substr(0, 2) == "\xFF\xFE" || s.substr(0, 2) == "\xFE\xFF")
        return m;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t end = s.find_first_of(" \t\r\n", at);
        const std::size_t stop = end == std::string_view::npos ? s.size() : end;
        if (stop > at) words.push_back(s.substr(at, stop - at));
        at = stop + 1;
    }
    if (words.empty()) {
        m.taken = true;
        return m;
    }
    if (words.size() != 2) return m;
    std::int64_t value[2];
    for (int i = 0; i < 2; ++i) {
        const std::string_view w = words[static_cast<std::size_t>(i)];
        if (w.size() < 3 || w.size() > 18 || w[0] != '0' || (w[1] != 'x' && w[1] != 'X')) return m;
        unsigned long long v = 0;
        for (char c : w.substr(2)) {
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return m;
            v = v * 16 + static_cast<unsigned>(d);
        }
        if (v > 0x7FFFFFFFFFFFFFFFull) return m;
        value[i] = static_cast<std::int64_t>(v);
    }
    m.taken = true;
    m.region = rvk::textregion{value[0], value[1]};
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    rvk::textregion got{11, 22};
    const std::optional<rvk::posfault> fault = rvk::parseregionfile(file, got);
    const model want = read(file);

    check(fault.has_value() != want.taken, want.taken ? "refused a file in the form" : "took a file not in the form");
    if (want.region) {
        check(got.start == want.region->start && got.end == want.region->end, "positions differ from the form's");
    } else {
        check(got.start == 11 && got.end == 22, "changed the region without taking two positions");
    }
    if (fault) {
        // The place named is a line of the file, and what it quotes stands there.
        std::int64_t lines = 1;
        for (char c : file) lines += c == '\n';
        check(fault->line >= 1 && fault->line <= lines, "names a line that is not in the file");
        check(fault->excerpt.size() <= rvk::posfault::excerptbytes, "quotes more than it may");
        if (fault->what != rvk::posfault::utf16 && !fault->excerpt.empty())
            check(file.find(fault->excerpt) != std::string::npos, "quotes what is not in the file");
        // The record carries the fault whole.
        const rvk::posfault back = rvk::posrefusal(*fault).pos;
        check(back.what == fault->what && back.line == fault->line && back.excerpt == fault->excerpt,
              "the failure record does not carry the fault");
    }
    return 0;
}
