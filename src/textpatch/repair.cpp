#include "textpatch/repair.h"

#include <algorithm>
#include <array>

#include "textpatch/gbk.h"

namespace rvk {

namespace {

constexpr std::array<std::string_view, 6> columns = {"NumberId",    "StringId",          "Text",
                                                     "CharacterId", "FabricEventString", "FabricFilePath"};

void appendutf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Bytes of the well-formed UTF-8 character at the start of s (no overlong form, no surrogate,
// nothing past U+10FFFF), or 0 when it is none.
std::size_t utf8length(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i, lo = 0x80, hi = 0xBF) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < lo || c > hi) return 0;
    }
    return n;
}

// Counts the lines of decoded text as it is made, for naming the lines whose bytes are wrong.
class linecounter {
public:
    // The character c comes next; returns the number of the line it stands in.
    std::uint64_t feed(char32_t c) {
        if (cr_ && c != '\n') ++line_;
        cr_ = c == '\r';
        const std::uint64_t at = line_;
        if (c == '\n') ++line_;
        return at;
    }

private:
    std::uint64_t line_ = 1;
    bool cr_ = false;
};

// The text of a table's bytes as UTF-8, and the lines where bytes were not text in the encoding.
class decoder {
public:
    explicit decoder(bool all) : all_(all) {}
    void put(char32_t c) {
        counter_.feed(c);
        appendutf8(text, c);
    }
    // A byte that is no text stands in its line as a character of its own.
    void bad() {
        const std::uint64_t line = counter_.feed(0xFFFD);
        if (line != lastbad_) bad_.note(line, all_);
        lastbad_ = line;
    }
    linelist& badlines() { return bad_; }

    std::string text;

private:
    bool all_;
    linecounter counter_;
    linelist bad_;
    std::uint64_t lastbad_ = 0;
};

bool isutf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // Runs of ASCII at once.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = utf8length(s.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// UTF-8 that is not all well-formed: the lines where it is not.
void utf8lines(std::string_view s, decoder& d) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8length(s.substr(i));
        if (n == 0) {
            d.bad();
            ++i;
            continue;
        }
        d.put(n == 1 ? static_cast<unsigned char>(s[i]) : 0x80);
        i += n;
    }
}

void gbk(std::string_view s, decoder& d) {
    d.text.reserve(s.size() * 3 / 2);
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (gbklength(lead) == 1) {
            const char32_t c = gbkchar(lead, 0);
            if (c == 0 && lead != 0)
                d.bad();
            else
                d.put(c);
            ++i;
            continue;
        }
        const char32_t c = i + 1 < s.size() ? gbkchar(lead, static_cast<unsigned char>(s[i + 1])) : 0;
        if (c == 0) {
            d.bad();  // the byte after it is read again: it may be a quote or a line end
            ++i;
            continue;
        }
        d.put(c);
        i += 2;
    }
}

void utf16(std::string_view s, bool little, decoder& d) {
    d.text.reserve(s.size() * 3 / 2);
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        return static_cast<char32_t>(little ? a | b << 8 : a << 8 | b);
    };
    std::size_t i = 0;
    for (; i + 2 <= s.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= s.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                d.put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            d.bad();
        else
            d.put(u);
    }
    if (i < s.size()) d.bad();  // a byte short of a whole unit: the file was cut
}

// The records of CSV text: fields separated by sep, bare or quoted.
class csvreader {
public:
    struct record {
        std::vector<std::string> fields;
        std::uint64_t line = 0;  // where it begins
        bool quoted = false;     // a field of it was in quotes
        bool broke = false;      // a quoted field held a line break
        bool blank() const { return fields.size() == 1 && fields[0].empty() && !quoted; }
    };

    csvreader(std::string_view text, char sep) : t_(text), stops_{sep, '\r', '\n'} {}

    // The next record; false at the end of the text, or at a quote that never closes.
    bool next(record& r) {
        if (p_ >= t_.size()) return false;
        r.fields.clear();
        r.line = line_;
        r.quoted = r.broke = false;
        for (;;) {
            std::string& f = r.fields.emplace_back();
            if (p_ < t_.size() && t_[p_] == '"') {
                r.quoted = true;
                if (!quoted(f, r.broke)) return false;
            }
            // A bare field, or what a spreadsheet keeps after a closing quote.
            const std::size_t end = std::min(t_.find_first_of(std::string_view(stops_, 3), p_), t_.size());
            f.append(t_.substr(p_, end - p_));
            p_ = end;
            if (p_ < t_.size() && t_[p_] == stops_[0]) {
                ++p_;
                continue;
            }
            if (p_ < t_.size()) linebreak();
            return true;
        }
    }
    std::uint64_t unclosed() const { return unclosed_; }

private:
    // The quoted field at p_, up to its closing quote; false when it never closes.
    bool quoted(std::string& f, bool& broke) {
        const std::uint64_t opened = line_;
        ++p_;
        for (;;) {
            const std::size_t q = std::min(t_.find_first_of("\"\r\n", p_), t_.size());
            f.append(t_.substr(p_, q - p_));
            p_ = q;
            if (p_ == t_.size()) {
                unclosed_ = opened;
                return false;
            }
            if (t_[p_] != '"') {
                // The game shows a line break where a text holds backslash and n.
                f += "\\n";
                broke = true;
                linebreak();
                continue;
            }
            if (p_ + 1 < t_.size() && t_[p_ + 1] == '"') {
                f += '"';
                p_ += 2;
                continue;
            }
            ++p_;
            return true;
        }
    }
    // CR LF, LF or CR at p_.
    void linebreak() {
        if (t_[p_++] == '\r' && p_ < t_.size() && t_[p_] == '\n') ++p_;
        ++line_;
    }

    std::string_view t_;
    const char stops_[3];
    std::size_t p_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t unclosed_ = 0;
};

bool isheader(const csvreader::record& r) {
    if (r.fields.size() != columns.size()) return false;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (r.fields[i] != columns[i]) return false;
    return true;
}

void putfield(std::string& out, std::string_view f) {
    out += '"';
    for (std::size_t q; (q = f.find('"')) != std::string_view::npos; f.remove_prefix(q + 1)) {
        out.append(f.substr(0, q + 1));
        out += '"';
    }
    out.append(f);
    out += '"';
}

// The text read, as CSV with the separator its header line takes, into the export form.
void rows(std::string_view text, repairresult& r, bool all) {
    csvreader::record rec;
    bool headerread = false;
    for (const char sep : {',', '\t'}) {
        csvreader header(text, sep);
        headerread = header.next(rec);
        if (headerread && isheader(rec)) {
            r.separator = sep;
            break;
        }
        headerread = false;
    }
    if (!headerread) {
        r.badheader = true;
        return;
    }
    csvreader in(text, r.separator);
    in.next(rec);
    r.table.reserve(text.size() + text.size() / 4);
    r.table.append(exportheader);
    r.table += "\r\n";
    while (in.next(rec)) {
        if (rec.blank()) {
            ++r.blank;
            continue;
        }
        if (rec.fields.size() != columns.size()) {
            r.wrongfields.note(rec.line, all);
            continue;
        }
        for (std::size_t i = 0; i < rec.fields.size(); ++i) {
            if (i > 0) r.table += ',';
            putfield(r.table, rec.fields[i]);
        }
        r.table += "\r\n";
        ++r.rows;
        if (rec.broke) r.breaks.note(r.rows + 1, all);
    }
    r.unclosed = in.unclosed();
}

}  // namespace

repairresult repairtable(std::string_view input, bool all) {
    repairresult r;
    decoder d(all);
    std::string_view text;
    if (input.substr(0, 2) == "\xFF\xFE" || input.substr(0, 2) == "\xFE\xFF") {
        const bool little = input[0] == '\xFF';
        r.encoding = little ? tableencoding::utf16le : tableencoding::utf16be;
        utf16(input.substr(2), little, d);
        text = d.text;
    } else if (input.substr(0, 3) == "\xEF\xBB\xBF") {
        r.encoding = tableencoding::utf8bom;
        text = input.substr(3);
        if (!isutf8(text)) utf8lines(text, d);
    } else if (isutf8(input)) {
        text = input;
    } else {
        r.encoding = tableencoding::gbk;
        gbk(input, d);
        text = d.text;
    }
    r.badbytes = d.badlines();
    if (r.badbytes.count > 0) return r;
    rows(text, r, all);
    if (r.refused()) r.table = std::string();
    return r;
}

}  // namespace rvk
