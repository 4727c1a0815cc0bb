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

// The conversion, fed the input in pieces and taking it a line at a time. A line is scanned by
// its quotes alone: position 0 is taken as field 0's opening quote, a quote closes the current
// field (in Text, two quotes in a row are content and stay doubled), and the next field begins
// three bytes after a closing quote. Everything after the sixth field's closing quote is left
// unread. A line that ends before that quote is skipped.
//
// Rows go to out, after what it held; used_ is where they end. A line that lies inside one piece
// is converted from the piece; a line that runs on into the next piece is kept in out after the
// rows, up to cap bytes of out in all, and converted where it lies. Every field of a line is one
// stretch of it (a doubled quote stays doubled), so its row is the fields moved together, with
// Text's quotes and spaces put in.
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
    bool finish() { return inline_ ? endline(false) : header_ ? putheader() : true; }

    // The rows made so far; the stream form hands them on and drops them.
    std::size_t used() const { return used_; }
    void handedon() {
        out_.erase(0, used_);
        used_ = 0;
    }

private:
    void begin(const char* p);
    void take(const char* p, const char* le);
    void scan(const char* from, const char* le);
    void close(std::uint64_t at);
    void store(const char* p, const char* e);
    bool endline(bool bylf);
    bool putheader();
    bool putrow();
    bool room(std::size_t n);
    std::string idof() const;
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

    int field_ = 0;
    std::uint64_t skip_ = 0;                     // bytes to pass over unexamined before the field begins
    bool pending_ = false;                       // a quote in Text ended the last piece; the next byte decides
    bool closed_ = false;                        // the sixth field has closed; the rest of the line is not scanned
    bool dropped_ = false;                       // a voice-over row; the rest of the line is not scanned
    std::uint64_t begin_[6] = {}, end_[6] = {};  // the fields' stretches in the line
    char sid_[11] = {};                          // the StringId's first bytes
    std::size_t sidn_ = 0;

    std::uint64_t crs_ = 0;
    char last_ = 0;
    bool quote_ = false;  // a double quote anywhere in the line
    bool bad_ = false;    // a byte that is not UTF-8
    utf8check utf8_;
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
    field_ = 0;
    skip_ = 1;  // position 0 holds field 0's opening quote
    pending_ = closed_ = dropped_ = false;
    sidn_ = 0;
    crs_ = 0;
    last_ = 0;
    quote_ = bad_ = false;
}

// Bytes [p, le) of the current line.
void converter::take(const char* p, const char* le) {
    const std::size_t n = static_cast<std::size_t>(le - p);
    if (n == 0) return;
    if (!bad_ && !utf8_.feed(reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(le)))
        bad_ = true;
    crs_ += static_cast<std::uint64_t>(std::count(p, le, '\r'));
    last_ = le[-1];
    if (!quote_) quote_ = std::memchr(p, '"', n) != nullptr;
    if (header_) {
        if (stats_.header.size() < convertstats::keptheader)
            stats_.header.append(p, std::min(n, convertstats::keptheader - stats_.header.size()));
    } else {
        scan(p, le);
    }
    len_ += n;
}

void converter::scan(const char* const from, const char* le) {
    const char* p = from;
    const auto at = [&](const char* q) { return len_ + static_cast<std::uint64_t>(q - from); };
    while (p < le && !closed_ && !dropped_) {
        if (skip_ > 0) {
            const std::uint64_t n = std::min<std::uint64_t>(skip_, static_cast<std::uint64_t>(le - p));
            p += n;
            skip_ -= n;
            if (skip_ == 0) begin_[field_] = at(p);
            continue;
        }
        if (pending_) {
            pending_ = false;
            if (*p == '"') {
                ++p;  // the pair was split between pieces: content
                continue;
            }
            close(at(p) - 1);  // Text ended with the last piece's final byte
            continue;
        }
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(le - p)));
        if (field_ == 1 && sidn_ < sizeof sid_) {
            const std::size_t n = std::min(sizeof sid_ - sidn_, static_cast<std::size_t>((q ? q : le) - p));
            std::memcpy(sid_ + sidn_, p, n);
            sidn_ += n;
        }
        if (!q) return;
        if (field_ == 2) {
            if (q + 1 == le) {
                pending_ = true;  // a pair, or the closing quote: the next byte tells
                return;
            }
            if (q[1] == '"') {
                p = q + 2;
                continue;
            }
        }
        close(at(q));
        p = q + 1;
    }
}

// The current field's closing quote is at offset at of the line.
void converter::close(std::uint64_t at) {
    end_[field_] = at;
    if (field_ == 1 && sidn_ == voprefix.size() && std::memcmp(sid_, voprefix.data(), sidn_) == 0) {
        dropped_ = true;
    } else if (field_ == 5) {
        closed_ = true;
    } else {
        ++field_;
        skip_ = 2;  // the separating comma and the next opening quote
    }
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
    if (!utf8_.end()) bad_ = true;
    if (bad_) {
        ++stats_.badutf8;
        if (stats_.badutf8lines.size() < convertstats::keptnumbers) stats_.badutf8lines.push_back(line_);
    }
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
        return putheader();
    }
    bool fits = true;
    if (closed_ && !dropped_) {
        fits = putrow();
        if (fits) {
            ++stats_.rows;
            // What follows the sixth field's closing quote is never read: the CR of a CR LF, or
            // the sign of fields out of step (a quote in a Text that was not doubled).
            const std::uint64_t rest = len_ - end_[5] - 1;
            if (rest > 1 || (rest == 1 && last_ != '\r')) {
                ++stats_.trailing;
                if (stats_.trailinglines.size() < convertstats::keptnumbers) stats_.trailinglines.push_back(line_);
            }
        }
    } else if (dropped_) {
        ++stats_.voiceover;
    } else if (len_ == 0 || (len_ == 1 && last_ == '\r')) {
        ++stats_.blank;
    } else {
        ++stats_.cut;
        if (!quote_) ++stats_.unquoted;
        if (settings_.allcut || stats_.cutlines.size() < convertstats::keptnumbers) {
            stats_.cutlines.push_back(line_);
            stats_.cutids.push_back(idof());
        }
    }
    // A CR that ends the line is the CR of a CR LF; any other is one the conversion does not
    // take for a line end.
    if (crs_ > (last_ == '\r' ? 1u : 0u)) ++stats_.crlines;
    out_.resize(used_);  // the line, if it was kept
    lp_ = nullptr;
    return fits;
}

// Whether n more bytes of rows fit; notes where the table outgrows its room or its mark.
bool converter::room(std::size_t n) {
    if (n > limit_ - used_) {
        stats_.passedline = std::max<std::uint64_t>(line_, 1);
        return false;
    }
    if (stats_.passedline == 0 && stats_.size + n > settings_.mark)
        stats_.passedline = std::max<std::uint64_t>(line_, 1);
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

// A cut line's StringId: what lies between its first two commas, as far as the line was kept.
std::string converter::idof() const {
    std::string_view line(linebytes(), static_cast<std::size_t>(linehave()));
    const std::size_t first = line.find(',');
    if (first == std::string_view::npos) return {};
    std::string_view id = line.substr(first + 1);
    const std::size_t second = id.find(',');
    if (second != std::string_view::npos)
        id = id.substr(0, second);
    else if (!id.empty() && id.back() == '\r')
        id.remove_suffix(1);
    if (!id.empty() && id.front() == '"') id.remove_prefix(1);
    if (!id.empty() && id.back() == '"') id.remove_suffix(1);
    return std::string(id.substr(0, convertstats::keptid));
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
