#include "textpatch/repair.h"

#include <algorithm>
#include <vector>

#include "textpatch/gamelayout.h"
#include "textpatch/gbk.h"
#include "textpatch/utf16.h"

namespace rvk {

namespace {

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

// The text of a table's bytes as UTF-8, and where in it bytes were that are not text in the
// encoding and where U+FEFF stood, dropped: offsets into text, to name the rows later.
class decoder {
public:
    void put(char32_t c) {
        if (c == 0xFEFF) {
            marks.push_back(text.size());
            return;
        }
        appendutf8(text, c);
    }
    // A byte that is no text: nothing of it is kept.
    void bad() { badat.push_back(text.size()); }

    std::string text;
    std::vector<std::size_t> badat, marks;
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

// UTF-8 into the decoder: every character, and where it is not well-formed.
void utf8(std::string_view s, decoder& d) {
    d.text.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8length(s.substr(i));
        if (n == 0) {
            d.bad();
            ++i;
            continue;
        }
        if (n == 3 && s.compare(i, 3, "\xEF\xBB\xBF") == 0)
            d.put(0xFEFF);
        else
            d.text.append(s.substr(i, n));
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

// The records of CSV text: fields separated by sep, bare or quoted. Each record is a row as a
// spreadsheet shows it, numbered from 1.
class csvreader {
public:
    struct record {
        std::vector<std::string> fields;
        std::uint64_t row = 0;
        std::size_t begin = 0, end = 0;  // where it lies in the text
        bool quoted = false;             // a field of it was in quotes
        bool broke = false;              // a quoted field held a line break
        bool blank() const { return fields.size() == 1 && fields[0].empty() && !quoted; }
    };

    csvreader(std::string_view text, char sep) : t_(text), stops_{sep, '\r', '\n'} {}

    // The next record; false at the end of the text, or at a quote that never closes.
    bool next(record& r) {
        if (p_ >= t_.size()) return false;
        r.fields.clear();
        r.row = ++row_;
        r.begin = p_;
        r.quoted = r.broke = false;
        for (;;) {
            std::string& f = r.fields.emplace_back();
            if (p_ < t_.size() && t_[p_] == '"') {
                r.quoted = true;
                if (!quoted(f, r.broke)) {
                    unclosed_ = r.row;
                    r.end = t_.size();
                    return false;
                }
            }
            // A bare field, or what a spreadsheet keeps after a closing quote.
            const std::size_t end = std::min(t_.find_first_of(std::string_view(stops_, 3), p_), t_.size());
            f.append(t_.substr(p_, end - p_));
            p_ = end;
            if (p_ < t_.size() && t_[p_] == stops_[0]) {
                ++p_;
                continue;
            }
            r.end = p_;
            if (p_ < t_.size()) linebreak();
            return true;
        }
    }
    std::uint64_t unclosed() const { return unclosed_; }

private:
    // The quoted field at p_, up to its closing quote; false when it never closes.
    bool quoted(std::string& f, bool& broke) {
        ++p_;
        for (;;) {
            const std::size_t q = std::min(t_.find_first_of("\"\r\n", p_), t_.size());
            f.append(t_.substr(p_, q - p_));
            p_ = q;
            if (p_ == t_.size()) return false;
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
    }

    std::string_view t_;
    const char stops_[3];
    std::size_t p_ = 0;
    std::uint64_t row_ = 0;
    std::uint64_t unclosed_ = 0;
};

bool isgamecolumn(std::string_view name) {
    return std::find(tablecolumnnames.begin(), tablecolumnnames.end(), name) != tablecolumnnames.end();
}

// The header read with sep: the six names, and after them only columns that are none of them.
bool isheader(const csvreader::record& r) {
    if (r.fields.size() < tablecolumnnames.size()) return false;
    for (std::size_t i = 0; i < r.fields.size(); ++i)
        if (i < tablecolumnnames.size() ? r.fields[i] != tablecolumnnames[i] : isgamecolumn(r.fields[i])) return false;
    return true;
}

// Why the first line is no export header, for naming what it holds.
void headerfaultof(std::string_view text, repairresult& r) {
    const std::string_view line = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
    r.header = std::string(line.substr(0, 200));
    r.badheader = headerfault::other;
    // The six names with the separator they have, whatever it is.
    const std::size_t at = line.find(tablecolumnnames[0]);
    if (at == std::string_view::npos) return;
    std::size_t after = at + tablecolumnnames[0].size();
    if (after < line.size() && line[after] == '"') ++after;
    if (after >= line.size()) return;
    const char sep = line[after];
    // Where the six begin, with NumberId's opening quote: anything before is a column, an empty
    // one too (";NumberId;StringId;...").
    const std::size_t begin = at > 0 && line[at - 1] == '"' ? at - 1 : at;
    csvreader::record rec;
    csvreader reader(line.substr(begin), sep);
    if (!reader.next(rec) || rec.fields.size() < tablecolumnnames.size()) return;
    for (std::size_t i = 0; i < tablecolumnnames.size(); ++i)
        if (rec.fields[i] != tablecolumnnames[i]) return;
    if (begin > 0) {
        r.badheader = headerfault::before;
        csvreader first(line, sep);
        first.next(rec);
        r.headerdetail = rec.fields.empty() ? std::string() : rec.fields[0];
    } else if (sep != ',' && sep != ';' && sep != '\t') {
        r.badheader = headerfault::separator;
        r.headerdetail = std::string(1, sep);
    } else {
        for (std::size_t i = tablecolumnnames.size(); i < rec.fields.size(); ++i) {
            if (isgamecolumn(rec.fields[i])) {
                r.badheader = headerfault::gamecolumn;
                r.headerdetail = rec.fields[i];
                break;
            }
        }
    }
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

// Whether any of the offsets (in order) lies in [begin, end); the offsets before end are passed
// over for good.
bool within(const std::vector<std::size_t>& offsets, std::size_t& next, std::size_t begin, std::size_t end) {
    bool found = false;
    for (; next < offsets.size() && offsets[next] < end; ++next) found = found || offsets[next] >= begin;
    return found;
}

// The text read, as CSV with the separator its header line takes, into the export form.
void rows(std::string_view text, const decoder& d, repairresult& r, bool all) {
    csvreader::record rec;
    bool headerread = false;
    for (const char sep : {',', ';', '\t'}) {
        csvreader header(text, sep);
        headerread = header.next(rec);
        if (headerread && isheader(rec)) {
            r.separator = sep;
            break;
        }
        headerread = false;
    }
    if (!headerread) {
        headerfaultof(text, r);
        return;
    }
    for (std::size_t i = tablecolumnnames.size(); i < rec.fields.size(); ++i) r.notes.push_back(rec.fields[i]);
    const std::size_t most = rec.fields.size();
    csvreader in(text, r.separator);
    in.next(rec);
    std::size_t nextbad = 0, nextmark = 0;
    if (within(d.marks, nextmark, 0, rec.end)) r.bominside.note(1, {}, all);
    r.table.reserve(text.size() + text.size() / 4);
    r.table.append(exportheader);
    r.table += "\r\n";
    const auto id = [&] { return rec.fields.size() > 1 ? std::string_view(rec.fields[1]) : std::string_view(); };
    for (;;) {
        const bool more = in.next(rec);
        if (!more && in.unclosed() == 0) break;
        // The bytes that are no text, and the marks dropped, are named by the row they were in.
        if (within(d.badat, nextbad, rec.begin, rec.end + 1)) r.badbytes.note(rec.row, id(), all);
        if (within(d.marks, nextmark, rec.begin, rec.end + 1)) r.bominside.note(rec.row, id(), all);
        if (!more) break;
        if (rec.blank()) {
            ++r.blank;
            continue;
        }
        if (rec.fields.size() < tablecolumnnames.size() || rec.fields.size() > most) {
            r.wrongfields.note(rec.row, id(), all);
            continue;
        }
        tablerow row;
        row.row = rec.row;
        for (std::size_t i = 0; i < tablecolumnnames.size(); ++i) {
            if (i > 0) r.table += ',';
            putfield(r.table, rec.fields[i]);
            row.fields[i] = std::move(rec.fields[i]);
        }
        r.table += "\r\n";
        const auto& f = row.fields;
        if (std::all_of(f.begin(), f.end(), [](const std::string& x) { return x.empty(); }))
            r.emptyrows.note(row.row, {}, all);
        else if (f[0].empty() || f[0].find_first_not_of("0123456789") != std::string::npos)
            r.badnumber.note(row.row, f[1], all);
        if (rec.broke) r.breaks.note(row.row, f[1], all);
        r.rows.push_back(std::move(row));
    }
    // A byte that is no text after the last line's end stands in a row of its own (a quote that
    // never closes holds all to the end in its row, named above).
    if (in.unclosed() == 0 && within(d.badat, nextbad, 0, std::string_view::npos))
        r.badbytes.note(rec.row + 1, {}, all);
    r.unclosed = in.unclosed();
}

}  // namespace

repairresult repairtable(std::string_view input, bool all) {
    repairresult r;
    decoder d;
    bool decoded = true;
    if (input.substr(0, 2) == "\xFF\xFE" || input.substr(0, 2) == "\xFE\xFF") {
        const bool little = input[0] == '\xFF';
        r.encoding = little ? tableencoding::utf16le : tableencoding::utf16be;
        utf16(input.substr(2), little, d);
    } else if (const utf16order bare = unmarkedutf16(input); bare != utf16order::none) {
        const bool little = bare == utf16order::little;
        r.encoding = little ? tableencoding::utf16lebare : tableencoding::utf16bebare;
        utf16(input, little, d);
    } else if (input.substr(0, std::min(input.find_first_of("\r\n"), input.size())).find('\0') !=
               std::string_view::npos) {
        // Zero bytes in the first line, but not UTF-16's: no text can be told in it.
        r.zerobytes = true;
        return r;
    } else if (input.substr(0, 3) == "\xEF\xBB\xBF") {
        r.encoding = tableencoding::utf8bom;
        utf8(input.substr(3), d);
    } else if (const bool valid = isutf8(input); valid && input.find("\xEF\xBB\xBF") == std::string_view::npos) {
        decoded = false;  // read as it is
    } else if (valid) {
        utf8(input, d);
    } else {
        r.encoding = tableencoding::gbk;
        gbk(input, d);
    }
    rows(decoded ? std::string_view(d.text) : input, d, r, all);
    if (r.refused()) {
        r.table = std::string();
        r.rows.clear();
    }
    return r;
}

}  // namespace rvk
