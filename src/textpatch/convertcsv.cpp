#include "textpatch/convertcsv.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "platform/pagebuffer.h"

namespace rvk {

namespace {

constexpr std::string_view header = tableheader;
constexpr std::string_view voprefix = "ID_CORE_VO_";
constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// Bytes that a line keeps beyond the room of the text form. A line holds 17 bytes up to its sixth
// field's closing quote that are no field's (field 0's opening quote, three between each two
// fields, the closing quote), and its row in the game's form has 6 bytes besides its fields: a
// line that has not closed its sixth field within the room and these bytes can no longer fit.
constexpr std::size_t slack = 64;

// UTF-8 as the standard defines it (no overlong forms, no surrogates, nothing past U+10FFFF),
// checked across the pieces a line comes in.
class utf8check {
public:
    // False when a byte of [p, e) cannot continue valid UTF-8.
    bool feed(const unsigned char* p, const unsigned char* e) {
        bool ok = true;
        // A character begun in the last piece.
        while (need_ > 0 && p < e) {
            if (*p < lo_ || *p > hi_) {
                ok = false;
                need_ = 0;  // the byte is looked at again as the start of a character
                break;
            }
            ++p;
            --need_;
            lo_ = 0x80, hi_ = 0xBF;
        }
        while (p < e) {
            // Runs of ASCII, eight bytes at a time.
            for (std::uint64_t w; e - p >= 8; p += 8) {
                std::memcpy(&w, p, 8);
                if (w & 0x8080808080808080u) break;
            }
            if (p == e) break;
            const unsigned b = *p;
            if (b < 0x80) {
                ++p;
                continue;
            }
            // The common case of a Chinese table: a three-byte character with no range of its own.
            if (b >= 0xE1 && b <= 0xEF && b != 0xED && e - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
                p += 3;
                continue;
            }
            ++p;
            int need;
            unsigned lo = 0x80, hi = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                if (b == 0xE0) lo = 0xA0;  // no overlong form
                if (b == 0xED) hi = 0x9F;  // no surrogate
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                if (b == 0xF0) lo = 0x90;
                if (b == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
            } else {
                ok = false;
                continue;
            }
            // Only the first byte after the lead has a range of its own.
            for (; need > 0; --need, lo = 0x80, hi = 0xBF, ++p) {
                if (p == e) {
                    need_ = need, lo_ = static_cast<unsigned char>(lo), hi_ = static_cast<unsigned char>(hi);
                    return ok;
                }
                if (*p < lo || *p > hi) break;
            }
            if (need > 0) ok = false;  // the byte that broke it starts a character of its own
        }
        return ok;
    }
    // The line has ended: false when it ended inside a character.
    bool end() {
        const bool ok = need_ == 0;
        need_ = 0;
        lo_ = 0x80, hi_ = 0xBF;
        return ok;
    }

private:
    int need_ = 0;
    unsigned char lo_ = 0x80, hi_ = 0xBF;
};

// The conversion, fed the input in pieces and taking it a line at a time. After the first line,
// the bytes are read as a spreadsheet reads CSV, into rows (see convertstats): a row of the export
// form is one line, and only such a row is converted. Its fields are stretches of the line (a
// doubled quote in Text stays doubled), so its row is the fields moved together, with Text's
// quotes and spaces put in.
//
// Rows go to out, after what it held; used_ is where they end. A line that lies inside one piece
// is converted from the piece; a line that runs on into the next piece is kept in out after the
// rows, up to cap bytes of out in all, and converted where it lies.
class converter {
public:
    converter(std::string& out, std::size_t limit, std::size_t cap, convertstats& stats,
              const convertsettings& settings)
        : out_(out), limit_(limit), cap_(cap), stats_(stats), settings_(settings), used_(out.size()) {
        stats_ = {};
    }

    // The next piece of input. False once a row no longer fits in the limit.
    bool feed(const char* p, const char* e);
    // The input has ended. False once a row no longer fits in the limit.
    bool finish() {
        if (inline_) return endline(false);
        if (header_) return putheader();
        return inrecord_ ? endrecord(true) : true;
    }

    // The rows made so far; the stream form hands them on and drops them.
    std::size_t used() const { return used_; }
    void handedon() {
        out_.erase(0, used_);
        used_ = 0;
    }

private:
    // Where the reading of a row stands, as a spreadsheet reads CSV.
    enum class reading : std::uint8_t {
        fieldstart,  // before a field's first byte
        quoted,      // inside a field in double quotes
        quote,       // after a quote inside quotes: a doubled quote, or the field's closing one
        afterquote,  // after a field's closing quote
        bare,        // inside a field not in quotes, or after what followed a closing quote
        cr,          // after a CR outside quotes: a CR LF, or a row ended by a CR alone
    };

    void begin(const char* p);
    void take(const char* p, const char* le);
    void scan(const char* from, const char* le);
    void findbom(const char* p, const char* le);
    void beginrecord(std::uint64_t offset);
    void content(const char* p, const char* e);
    void nextfield();
    bool endrecord(bool lineend);
    void store(const char* p, const char* e);
    bool endline(bool bylf);
    bool putheader();
    bool putrow();
    bool room(std::size_t n);
    // The current line's bytes that can be had: in the piece, or as far as they were kept.
    const char* linebytes() const { return lp_ ? lp_ : out_.data() + used_; }
    std::uint64_t linehave() const { return lp_ ? len_ : out_.size() - used_; }

    std::string& out_;
    const std::size_t limit_;  // the most bytes out may hold with the rows
    const std::size_t cap_;    // the most bytes out may hold with a line kept after the rows
    convertstats& stats_;
    const convertsettings& settings_;
    std::size_t used_;

    bool header_ = true;  // still in the first line, which is dropped
    bool inline_ = false;
    std::uint64_t line_ = 0;
    const char* lp_ = nullptr;  // where the line began in this piece; null once it is kept in out
    std::uint64_t len_ = 0;     // bytes of the line so far
    std::uint64_t crs_ = 0;
    char last_ = 0;
    bool headerbad_ = false, headerbom_ = false;
    int bomn_ = 0;             // bytes of a byte-order mark matched so far
    bool bomatstart_ = false;  // and the match began at the file's first byte
    utf8check utf8_;

    // The row being read.
    bool inrecord_ = false;
    std::uint64_t row_ = 1;  // its number; the header is row 1
    reading state_ = reading::fieldstart;
    std::uint64_t field_ = 0;  // its field being read, from 0
    bool content_ = false;     // it holds something besides its line end
    bool export_ = true;       // it is in the export form so far
    bool linestart_ = false;   // it began at its line's start
    bool closed_ = false;      // its sixth field's closing quote came
    bool quoted_ = false;      // it holds a double quote
    bool numeric_ = true;      // its NumberId holds digits only, so far
    bool bom_ = false, bad_ = false;
    std::uint64_t quoteat_ = 0;                  // where the last quote inside quotes stood
    std::uint64_t begin_[6] = {}, end_[6] = {};  // the fields' stretches in the line
    std::string sid_;                            // its StringId's first bytes
};

bool converter::feed(const char* p, const char* e) {
    while (p < e) {
        if (!inline_) begin(p);
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
        take(p, nl ? nl : e);
        if (!nl) {
            store(p, e);
            return true;
        }
        if (!lp_) store(p, nl);  // the end of a line kept from earlier pieces
        if (!endline(true)) return false;
        p = nl + 1;
    }
    return true;
}

void converter::begin(const char* p) {
    inline_ = true;
    stats_.lines = ++line_;
    lp_ = p;
    len_ = 0;
    crs_ = 0;
    last_ = 0;
}

// Bytes [p, le) of the current line. They are read up to each CR at a time: a CR outside quotes
// may end a row, and what the bytes after it hold is that next row's.
void converter::take(const char* p, const char* le) {
    const std::size_t n = static_cast<std::size_t>(le - p);
    if (n == 0) return;
    last_ = le[-1];
    if (header_ && stats_.header.size() < convertstats::keptheader)
        stats_.header.append(p, std::min(n, convertstats::keptheader - stats_.header.size()));
    for (const char* q = p; q < le;) {
        const char* cr = static_cast<const char*>(std::memchr(q, '\r', static_cast<std::size_t>(le - q)));
        const char* e = cr ? cr + 1 : le;
        if (cr) ++crs_;
        if (!header_) scan(q, e);
        findbom(q, e);
        if (!utf8_.feed(reinterpret_cast<const unsigned char*>(q), reinterpret_cast<const unsigned char*>(e))) {
            if (header_)
                headerbad_ = true;
            else
                bad_ = true;
        }
        len_ += static_cast<std::uint64_t>(e - q);
        q = e;
    }
}

// A byte-order mark anywhere but at the file's first byte: a file pasted into the table, or a
// save that scattered U+FEFF through it.
void converter::findbom(const char* p, const char* le) {
    static constexpr unsigned char mark[3] = {0xEF, 0xBB, 0xBF};
    const auto* q = reinterpret_cast<const unsigned char*>(p);
    const auto* e = reinterpret_cast<const unsigned char*>(le);
    while (q < e) {
        if (bomn_ == 0) {
            q = static_cast<const unsigned char*>(std::memchr(q, mark[0], static_cast<std::size_t>(e - q)));
            if (!q) return;
            bomatstart_ =
                header_ && len_ + static_cast<std::uint64_t>(q - reinterpret_cast<const unsigned char*>(p)) == 0;
            bomn_ = 1;
            ++q;
            continue;
        }
        if (*q != mark[bomn_]) {
            bomn_ = 0;  // the byte is looked at again as the start of a mark
            continue;
        }
        ++q;
        if (++bomn_ < 3) continue;
        bomn_ = 0;
        if (bomatstart_) continue;
        if (header_)
            headerbom_ = true;
        else
            bom_ = true;
    }
}

void converter::scan(const char* const from, const char* const le) {
    const auto at = [&](const char* q) { return len_ + static_cast<std::uint64_t>(q - from); };
    const char* p = from;
    while (p < le) {
        switch (state_) {
        case reading::cr:
            // A CR that is not a CR LF's ends the row, as a spreadsheet reads it; the export has
            // none. The byte begins the next row.
            endrecord(false);
            break;
        case reading::fieldstart:
            if (!inrecord_) beginrecord(at(p));
            if (*p == '\r') {
                if (content_) export_ = false;  // a last field not in quotes
                state_ = reading::cr;
                ++p;
                break;
            }
            content_ = true;
            if (*p == '"') {
                quoted_ = true;
                if (field_ < 6) begin_[field_] = at(p) + 1;
                state_ = reading::quoted;
                ++p;
                break;
            }
            export_ = false;
            state_ = reading::bare;
            break;
        case reading::quoted: {
            const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(le - p)));
            content(p, q ? q : le);
            if (!q) return;
            quoteat_ = at(q);
            p = q + 1;
            state_ = reading::quote;
            break;
        }
        case reading::quote:
            if (*p == '"') {
                // A doubled quote is one quote of the content; only Text may hold one.
                if (field_ != 2) export_ = false;
                if (field_ == 0) numeric_ = false;
                if (field_ == 1 && sid_.size() < rowlist::keptid) sid_ += '"';
                state_ = reading::quoted;
                ++p;
                break;
            }
            if (field_ < 6) end_[field_] = quoteat_;
            if (field_ == 5) closed_ = true;
            state_ = reading::afterquote;
            break;
        case reading::afterquote:
            if (*p == ',') {
                nextfield();
                ++p;
            } else if (*p == '\r') {
                state_ = reading::cr;
                ++p;
            } else {
                export_ = false;  // bytes after a closing quote: a quote in Text that was not doubled
                state_ = reading::bare;
            }
            break;
        case reading::bare: {
            // Up to the next comma or CR; a quote here is content, as spreadsheets read it.
            const char* q = p;
            while (q < le && *q != ',' && *q != '\r') ++q;
            if (!quoted_ && std::memchr(p, '"', static_cast<std::size_t>(q - p))) quoted_ = true;
            content(p, q);
            p = q;
            if (p == le) return;
            if (*p == ',')
                nextfield();
            else
                state_ = reading::cr;
            ++p;
            break;
        }
        }
    }
}

// A row begins offset bytes into the current line.
void converter::beginrecord(std::uint64_t offset) {
    inrecord_ = true;
    stats_.records = ++row_;
    state_ = reading::fieldstart;
    field_ = 0;
    content_ = closed_ = quoted_ = bom_ = bad_ = false;
    export_ = numeric_ = true;
    linestart_ = offset == 0;
    sid_.clear();
}

// Content bytes [p, e) of the current field.
void converter::content(const char* p, const char* e) {
    if (field_ == 0) {
        for (const char* q = p; q < e && numeric_; ++q) numeric_ = *q >= '0' && *q <= '9';
    } else if (field_ == 1 && sid_.size() < rowlist::keptid) {
        sid_.append(p, std::min(rowlist::keptid - sid_.size(), static_cast<std::size_t>(e - p)));
    }
}

void converter::nextfield() {
    content_ = true;
    if (++field_ >= 6) export_ = false;
    state_ = reading::fieldstart;
}

// The row ends: at its line's end (or the input's), or at a CR alone. Only a row of the export
// form that is its line is converted.
bool converter::endrecord(bool lineend) {
    inrecord_ = false;
    state_ = reading::fieldstart;
    const bool all = settings_.allrows;
    bool fits = true;
    if (!content_) {
        ++stats_.blank;
    } else if (export_ && lineend && linestart_ && closed_ && field_ == 5) {
        bool empty = true;
        for (int f = 0; f < 6; ++f) empty = empty && end_[f] == begin_[f];
        if (empty) {
            stats_.emptyrows.note(row_, sid_, all);
        } else if (!numeric_ || end_[0] == begin_[0]) {
            stats_.badnumber.note(row_, sid_, all);
        } else if (sid_.compare(0, voprefix.size(), voprefix) == 0) {
            ++stats_.voiceover;
        } else {
            fits = putrow();
            if (fits) ++stats_.rows;
        }
    } else {
        stats_.notexport.note(row_, sid_, all);
        if (!quoted_) ++stats_.unquoted;
    }
    if (bom_) stats_.bominside.note(row_, sid_, all);
    if (bad_) stats_.badutf8.note(row_, sid_, all);
    return fits;
}

// The piece ends inside the line: its bytes [p, e) are kept after the rows, as far as cap lets.
void converter::store(const char* p, const char* e) {
    lp_ = nullptr;
    if (header_) return;  // the first line is never converted
    const std::size_t left = cap_ > out_.size() ? cap_ - out_.size() : 0;
    out_.append(p, std::min(left, static_cast<std::size_t>(e - p)));
}

bool converter::endline(bool bylf) {
    inline_ = false;
    bomn_ = 0;
    const bool cutchar = !utf8_.end();
    if (header_) {
        header_ = false;
        stats_.headerbytes = len_;
        stats_.headerended = bylf;
        stats_.headercr = crs_ - (bylf && last_ == '\r' ? 1 : 0);
        stats_.bom = stats_.header.compare(0, 3, "\xEF\xBB\xBF") == 0;
        // Saved with CR line ends, a table is one line: its header is what comes before the first CR.
        std::string_view first = stats_.header;
        if (!bylf) first = first.substr(0, first.find('\r'));
        stats_.exportheader = (!bylf || first.size() == len_) && isexportheader(first);
        stats_.records = 1;
        if (headerbad_ || cutchar) stats_.badutf8.note(1, {}, settings_.allrows);
        if (headerbom_) stats_.bominside.note(1, {}, settings_.allrows);
        return putheader();
    }
    if (cutchar) bad_ = true;
    bool fits = true;
    if (state_ == reading::quote) {
        // The line's last byte was a closing quote.
        if (field_ < 6) end_[field_] = quoteat_;
        if (field_ == 5) closed_ = true;
        state_ = reading::afterquote;
    }
    if (!inrecord_) beginrecord(len_);  // an empty line
    // A CR that does not end the line stood inside a field, or ended a row before this one.
    if (crs_ > (last_ == '\r' ? 1u : 0u)) export_ = false;
    if (state_ == reading::quoted && bylf) {
        // The line break is a cell's: the row goes on in the next line.
        content_ = true;
        export_ = false;
    } else {
        fits = endrecord(true);
    }
    out_.resize(used_);  // the line, if it was kept
    lp_ = nullptr;
    return fits;
}

// Whether n more bytes of rows fit; notes where the table outgrows its room or its mark.
bool converter::room(std::size_t n) {
    if (n > limit_ - used_) {
        stats_.passedrow = std::max<std::uint64_t>(row_, 1);
        return false;
    }
    if (stats_.passedrow == 0 && stats_.size + n > settings_.mark) stats_.passedrow = std::max<std::uint64_t>(row_, 1);
    stats_.size += n;
    return true;
}

bool converter::putheader() {
    if (!room(header.size())) return false;
    out_.append(header);
    used_ += header.size();
    return true;
}

bool converter::putrow() {
    // The sixth field's closing quote lies beyond what could be kept: the row cannot fit.
    if (end_[5] >= linehave()) return room(unlimited);
    const char* line = linebytes();
    std::size_t size[6];
    std::size_t fields = 0;
    for (int f = 0; f < 6; ++f) fields += size[f] = static_cast<std::size_t>(end_[f] - begin_[f]);
    const char* text = line + begin_[2];
    const std::size_t pad = size[3] == 0 ? 0 : size[2] / 3;
    // The padding is blanks only, so the Text as scanned decides the wrapping.
    const std::size_t wrap = std::memchr(text, '"', size[2]) || std::memchr(text, ',', size[2]) ? 1 : 0;
    const std::size_t length = fields + 6 + pad + 2 * wrap;
    if (!room(length)) return false;

    if (lp_) {
        // The line is in the piece: the row is written after the rows.
        out_.resize(used_ + length);
        char* w = out_.data() + used_;
        for (int f = 0; f < 6; ++f) {
            if (f == 2 && wrap) *w++ = '"';
            std::memcpy(w, line + begin_[f], size[f]);
            w += size[f];
            if (f == 2) {
                std::memset(w, ' ', pad);
                w += pad;
                if (wrap) *w++ = '"';
            }
            *w++ = f < 5 ? ',' : '\n';
        }
    } else {
        // The line is kept after the rows. Its fields move left into place, one comma between
        // each two: each begins at least two bytes further from its place than the one before, so
        // nothing is overwritten before it has moved.
        char* t = out_.data() + used_;
        std::size_t at[6], w = 0;
        for (int f = 0; f < 6; ++f) {
            std::memmove(t + w, t + begin_[f], size[f]);
            at[f] = w;
            w += size[f];
            t[w++] = f < 5 ? ',' : '\n';
        }
        if (const std::size_t extra = pad + 2 * wrap; extra > 0) {
            // Then what follows Text moves right for its quotes and spaces.
            out_.resize(used_ + std::max<std::size_t>(out_.size() - used_, length));
            t = out_.data() + used_;
            const std::size_t after = at[2] + size[2];
            std::memmove(t + after + extra, t + after, w - after);
            if (wrap) {
                std::memmove(t + at[2] + 1, t + at[2], size[2]);
                t[at[2]] = '"';
                t[after + 1 + pad] = '"';
            }
            std::memset(t + after + wrap, ' ', pad);
        }
    }
    used_ += length;
    out_.resize(used_);
    return true;
}

// Reads the input to its end in pieces, handing each to the converter and then to after. False
// once a row does not fit.
template <class afterfn>
bool pump(inputfile& in, converter& c, convertstats& stats, std::size_t piece, afterfn after) {
    const pagebuffer buffer(piece);
    char* const data = reinterpret_cast<char*>(buffer.data());
    for (;;) {
        const std::int64_t n = in.read(data, piece);
        if (n < 0) stats.readerror = true;
        if (n <= 0) break;
        if (!c.feed(data, data + n)) return false;
        after();
    }
    const bool fits = c.finish();
    after();
    return fits;
}

}  // namespace

bool isexportheader(std::string_view line) {
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view names = tablecolumns;
    for (;;) {
        const std::size_t comma = line.find(','), namecomma = names.find(',');
        std::string_view field = line.substr(0, comma), name = names.substr(0, namecomma);
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
        if (field != name) return false;
        if (comma == std::string_view::npos || namecomma == std::string_view::npos)
            return comma == std::string_view::npos && namecomma == std::string_view::npos;
        line.remove_prefix(comma + 1);
        names.remove_prefix(namecomma + 1);
    }
}

bool convertcsv(inputfile& in, std::string& text, std::size_t limit, convertstats& stats,
                const convertsettings& settings, std::size_t piece) {
    limit = std::max(limit, text.size());
    // The room of a region is given at once; a limit beyond any memory (no room at all to keep to)
    // lets the text grow as it needs.
    const bool bounded = limit < text.max_size() - slack;
    if (bounded) text.reserve(limit + slack + 1);
    converter c(text, limit, bounded ? limit + slack + 1 : unlimited, stats, settings);
    return pump(in, c, stats, piece == 0 ? 1 : piece, [] {});
}

void convertcsv(inputfile& in, std::ostream& out, convertstats& stats, const convertsettings& settings,
                std::size_t piece) {
    std::string buffer;
    converter c(buffer, unlimited, unlimited, stats, settings);
    pump(in, c, stats, piece == 0 ? 1 : piece, [&] {
        out.write(buffer.data(), static_cast<std::streamsize>(c.used()));
        c.handedon();
    });
}

}  // namespace rvk
