#include "textpatch/regionfile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace rvk {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class parser {
public:
    explicit parser(std::string_view s) : s_(s) {}

    bool atend() const { return at_ == s_.size(); }
    bool atblank() const { return blank(s_[at_]); }
    void skipblanks() {
        while (at_ < s_.size() && blank(s_[at_])) ++at_;
    }
    bool skipbom() {
        if (s_.substr(0, 3) != "\xEF\xBB\xBF") return false;
        at_ = 3;
        return true;
    }

    // "0x" and 1 to 16 digits into value, or the fault of the item (form, digits, too large in
    // that order of kinds).
    std::optional<posfault> number(posfault::kind form, std::int64_t& value) {
        const std::size_t begin = at_;
        if (s_.size() - at_ < 2 || s_[at_] != '0' || (s_[at_ + 1] != 'x' && s_[at_ + 1] != 'X')) return fault(form);
        at_ += 2;
        std::uint64_t v = 0;
        std::size_t digits = 0;
        for (; at_ < s_.size() && hexdigit(s_[at_]) >= 0; ++at_, ++digits)
            if (digits < 16) v = v << 4 | static_cast<unsigned>(hexdigit(s_[at_]));
        if (digits == 0) return fault(static_cast<posfault::kind>(form + 1), begin);
        // A position lies in a file, whose offsets are signed 64-bit numbers.
        if (digits > 16 || v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return fault(static_cast<posfault::kind>(form + 2), begin);
        value = static_cast<std::int64_t>(v);
        return std::nullopt;
    }

    // The fault of a kind at the current place, or at from.
    posfault fault(posfault::kind what) const { return fault(what, at_); }
    posfault fault(posfault::kind what, std::size_t from) const {
        posfault f{what, 1 + std::count(s_.begin(), s_.begin() + static_cast<std::ptrdiff_t>(from), '\n')};
        const std::size_t end = std::min({s_.find_first_of("\r\n", from), s_.size(), from + posfault::excerptbytes});
        f.excerpt = s_.substr(from, end - from);
        return f;
    }

private:
    std::string_view s_;
    std::size_t at_ = 0;
};

}  // namespace

errortype posrefusal(posfault f) { return {errorcode::regionfile, 0, {}, std::move(f)}; }

std::optional<posfault> parseregionfile(std::string_view bytes, textregion& region) {
    parser p(bytes);
    // Notepad's "Unicode" is UTF-16: a byte-order mark of its own, and a zero byte after every
    // ASCII character.
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
        bytes.find('\0') != std::string_view::npos)
        return p.fault(posfault::utf16, 0);
    p.skipbom();
    p.skipblanks();
    if (p.atend()) return std::nullopt;  // nothing given: the built-in region
    std::int64_t start = 0, end = 0;
    if (auto f = p.number(posfault::startform, start)) return f;
    if (!p.atend() && !p.atblank()) return p.fault(posfault::separator);
    p.skipblanks();
    if (p.atend()) return p.fault(posfault::oneonly);
    if (auto f = p.number(posfault::endform, end)) return f;
    p.skipblanks();
    if (!p.atend()) return p.fault(posfault::extra);
    region = {start, end};
    return std::nullopt;
}

bool readregionfile(filesystem& fs, const std::string& path, textregion& region) {
    if (!fs.exists(path)) return false;
    auto file = fs.openread(path);
    if (!file) throw posrefusal({posfault::unreadable});
    // One byte more than the most a region file holds tells a file that is too long.
    std::string bytes(regionfilemost + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::int64_t n = file->read(bytes.data() + got, bytes.size() - got);
        if (n < 0) throw posrefusal({posfault::unreadable});
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > regionfilemost) throw posrefusal({posfault::toolong});
    bytes.resize(got);
    if (auto f = parseregionfile(bytes, region)) throw posrefusal(std::move(*f));
    return true;
}

}  // namespace rvk
