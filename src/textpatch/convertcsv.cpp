#include "textpatch/convertcsv.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string_view>

namespace rvk {

namespace {

constexpr std::string_view header = tableheader;
constexpr std::string_view voprefix = "ID_CORE_VO_";
constexpr std::size_t nolimit = std::numeric_limits<std::size_t>::max();

// The input is read in pieces and scanned in place. A field that lies inside one piece is kept as
// a view into it; only a row that is still open when its piece ends has its fields copied out,
// and those copies together never take more than the room left for the row in the output, so
// an endless line or a huge field cannot exhaust memory.
//
// A line is scanned by its quotes alone: position 0 is taken as field 0's opening quote, a quote
// closes the current field (in Text, two quotes in a row are content and stay doubled), and the
// next field begins three bytes after a closing quote. Everything after the sixth field's
// closing quote is left unread. A line that ends before that quote is skipped.
class converter {
public:
    // Output goes to out, which is never let grow beyond limit + 1 bytes; what the lines were is
    // counted into stats when given.
    converter(std::string& out, std::size_t limit, convertstats* stats) : out_(out), limit_(limit), stats_(stats) {
        put(header);
    }

    // The next piece of input. False once the output no longer fits in the limit.
    bool feed(const char* p, const char* e);
    // The input has ended. False once the output no longer fits in the limit.
    bool finish() {
        if (header_ && stats_) endheader();  // a first line ended by the input's end
        return inrow_ ? endrow() : fits();
    }
    bool fits() const { return out_.size() <= limit_; }

private:
    void scanline(const char* p, const char* le);
    void closefield(const char* begin, const char* q);
    void keep(const char* e);
    bool endrow();
    bool emit();
    void note(const char* p, const char* le);
    void endheader();
    void countrow(bool written);
    void own(int f, const char* p, std::size_t n);
    void put(std::string_view s) {
        if (s.size() > room()) s = s.substr(0, room());
        out_.append(s);
    }
    void putspaces(std::size_t n) { out_.append(n < room() ? n : room(), ' '); }
    // Bytes the output may still take before it holds limit + 1.
    std::size_t room() const {
        std::size_t cap = limit_ == nolimit ? nolimit : limit_ + 1;
        return cap > out_.size() ? cap - out_.size() : 0;
    }

    std::string& out_;
    const std::size_t limit_;
    convertstats* const stats_;

    bool header_ = true;           // still inside the first line, which is dropped
    bool inrow_ = false;           // a line has begun and not yet ended
    int field_ = 0;                // the field being scanned, 0 to 5
    std::size_t skip_ = 0;         // bytes still to pass over unexamined before the field begins
    const char* begin_ = nullptr;  // where the current field's bytes in this piece begin
    bool pendingquote_ = false;    // a quote in Text ended the last piece; the next byte decides
    bool done_ = false;            // the sixth field has closed; the rest of the line is not read
    bool dropped_ = false;         // a voice-over row; the rest of the line is not read
    std::size_t budget_ = 0;       // the most bytes this row may add to the output and still fit
    std::size_t owned_ = 0;        // bytes of the row copied out of earlier pieces
    bool overflow_ = false;        // the copies were cut at the budget: the row cannot fit
    std::string_view view_[6];
    std::string copy_[6];

    // The line being read, for the counts: its number, and (with stats only) its length so far,
    // its CR bytes and its last byte.
    std::uint64_t line_ = 0;
    std::uint64_t linebytes_ = 0;
    std::uint64_t crs_ = 0;
    char lastbyte_ = 0;
    std::uint64_t closedat_ = 0;  // the line's length when its sixth field closed
};

bool converter::feed(const char* p, const char* e) {
    begin_ = p;  // a field open at the end of the last piece goes on here
    while (p < e) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
        const char* le = nl ? nl : e;
        if (header_) {
            line_ = 1;
            if (stats_) note(p, le);
            if (!nl) return true;
            header_ = false;
            if (stats_) endheader();
            p = nl + 1;
            continue;
        }
        if (!inrow_) {
            inrow_ = true;
            ++line_;
            skip_ = 1;  // position 0 holds field 0's opening quote
            budget_ = limit_ > out_.size() ? limit_ - out_.size() : 0;
        }
        if (stats_) note(p, le);
        scanline(p, le);
        if (!nl) break;
        if (!endrow()) return false;
        p = nl + 1;
    }
    if (inrow_) keep(e);
    return true;
}

// Scans bytes of the current line; le is the line's end or the end of the piece.
void converter::scanline(const char* p, const char* le) {
    while (p < le && !done_ && !dropped_) {
        if (skip_ > 0) {
            std::size_t n = static_cast<std::size_t>(le - p);
            if (n > skip_) n = skip_;
            p += n;
            skip_ -= n;
            begin_ = p;
            continue;
        }
        if (pendingquote_) {
            pendingquote_ = false;
            if (*p == '"') {
                // The pair was split between pieces: its first quote went with the copy kept
                // from the last piece only now that it is known to be content.
                own(2, "\"", 1);
                ++p;
                continue;
            }
            closefield(begin_, begin_);  // Text ended with the last piece's final byte
            continue;
        }
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(le - p)));
        if (!q) return;
        if (field_ == 2) {
            if (q + 1 == le) {
                pendingquote_ = true;  // a pair, or the closing quote: the next byte tells
                return;
            }
            if (q[1] == '"') {
                p = q + 2;
                continue;
            }
        }
        closefield(begin_, q);
        p = q + 1;
        if (done_ && stats_) closedat_ = linebytes_ - static_cast<std::uint64_t>(le - p);
    }
}

void converter::closefield(const char* begin, const char* q) {
    std::string& c = copy_[field_];
    if (c.empty() && !overflow_) {
        view_[field_] = std::string_view(begin, static_cast<std::size_t>(q - begin));
    } else {
        own(field_, begin, static_cast<std::size_t>(q - begin));
        view_[field_] = c;
    }
    if (field_ == 1 && view_[1].substr(0, voprefix.size()) == voprefix) {
        dropped_ = true;
    } else if (field_ == 5) {
        done_ = true;
    } else {
        ++field_;
        skip_ = 2;  // the separating comma and the next opening quote
    }
}

// The piece ends with the row still open: copy out what of it lies in the piece.
void converter::keep(const char* e) {
    if (dropped_) return;
    int closed = done_ ? 6 : field_;
    for (int f = 0; f < closed; ++f) {
        if (!view_[f].empty() && view_[f].data() != copy_[f].data()) {
            copy_[f].clear();
            own(f, view_[f].data(), view_[f].size());
            view_[f] = copy_[f];
        }
    }
    if (!done_ && skip_ == 0) {
        const char* end = pendingquote_ ? e - 1 : e;
        if (end > begin_) own(field_, begin_, static_cast<std::size_t>(end - begin_));
    }
}

void converter::own(int f, const char* p, std::size_t n) {
    std::size_t allow = overflow_ || owned_ >= budget_ ? 0 : budget_ - owned_;
    // The StringId's first bytes decide whether the row is dropped at all, so they are kept
    // even when the row has outgrown its budget.
    if (f == 1 && copy_[1].size() < voprefix.size()) allow = std::max(allow, voprefix.size() - copy_[1].size());
    if (n > allow) {
        n = allow;
        overflow_ = true;
    }
    copy_[f].append(p, n);
    owned_ += n;
}

// Bytes [p, le) of the current line, the first line included.
void converter::note(const char* p, const char* le) {
    stats_->lines = line_;
    if (p == le) return;
    const std::size_t n = static_cast<std::size_t>(le - p);
    if (header_ && stats_->header.size() < convertstats::keptheader)
        stats_->header.append(p, std::min(n, convertstats::keptheader - stats_->header.size()));
    linebytes_ += n;
    crs_ += static_cast<std::uint64_t>(std::count(p, le, '\r'));
    lastbyte_ = le[-1];
}

void converter::endheader() {
    stats_->headerbytes = linebytes_;
    stats_->headerended = !header_;
    stats_->headercr = crs_ - (!header_ && lastbyte_ == '\r' ? 1 : 0);
    linebytes_ = crs_ = 0;
    lastbyte_ = 0;
}

// The line that has just ended, as the conversion took it.
void converter::countrow(bool written) {
    if (done_ && !dropped_) {
        if (written) ++stats_->rows;
        // What follows the sixth field's closing quote is never read: the CR of a CR LF, or
        // the sign of fields out of step (a quote in a Text that was not doubled).
        const std::uint64_t rest = linebytes_ - closedat_;
        if (written && (rest > 1 || (rest == 1 && lastbyte_ != '\r'))) {
            ++stats_->trailing;
            if (stats_->trailinglines.size() < convertstats::keptnumbers) stats_->trailinglines.push_back(line_);
        }
    } else if (dropped_) {
        ++stats_->voiceover;
    } else if (linebytes_ == 0 || (linebytes_ == 1 && lastbyte_ == '\r')) {
        ++stats_->blank;
    } else {
        ++stats_->cut;
        if (stats_->cutlines.size() < convertstats::keptnumbers) stats_->cutlines.push_back(line_);
    }
    // A CR that ends the line is the CR of a CR LF; any other is one the conversion does not
    // take for a line end.
    if (crs_ > (lastbyte_ == '\r' ? 1u : 0u)) ++stats_->crlines;
    linebytes_ = crs_ = 0;
    lastbyte_ = 0;
}

bool converter::endrow() {
    bool fits = true;
    if (done_ && !dropped_) fits = emit();
    if (stats_) countrow(fits);
    inrow_ = false;
    field_ = 0;
    skip_ = 0;
    pendingquote_ = done_ = dropped_ = overflow_ = false;
    owned_ = 0;
    for (int f = 0; f < 6; ++f) {
        view_[f] = {};
        copy_[f].clear();
    }
    return fits;
}

bool converter::emit() {
    const std::string_view text = view_[2];
    const std::size_t pad = view_[3].empty() ? 0 : text.size() / 3;
    // The padding is blanks only, so the Text as scanned decides the wrapping.
    const bool wrap = std::memchr(text.data(), '"', text.size()) || std::memchr(text.data(), ',', text.size());
    const std::size_t length = view_[0].size() + view_[1].size() + text.size() + pad + (wrap ? 2 : 0) +
                               view_[3].size() + view_[4].size() + view_[5].size() + 6;
    if (!overflow_ && length <= budget_) {
        // The common case: the row fits whole, so no piece needs cutting.
        const std::size_t at = out_.size();
        out_.resize(at + length);
        char* w = out_.data() + at;
        auto copy = [&w](std::string_view s) {
            std::memcpy(w, s.data(), s.size());
            w += s.size();
        };
        copy(view_[0]), *w++ = ',', copy(view_[1]), *w++ = ',';
        if (wrap) *w++ = '"';
        copy(text), std::memset(w, ' ', pad), w += pad;
        if (wrap) *w++ = '"';
        *w++ = ',', copy(view_[3]), *w++ = ',', copy(view_[4]), *w++ = ',', copy(view_[5]), *w++ = '\n';
        return true;
    }
    put(view_[0]), put(","), put(view_[1]), put(",");
    if (wrap) put("\"");
    put(text), putspaces(pad);
    if (wrap) put("\"");
    put(","), put(view_[3]), put(","), put(view_[4]), put(","), put(view_[5]), put("\n");
    return out_.size() <= limit_;
}

// Reads the input to its end in pieces of the given size, handing each to the converter and
// then to flush. False once the output no longer fits.
template <class flushfn>
bool pump(std::istream& in, converter& c, std::size_t piece, flushfn flush) {
    flush();
    if (!c.fits()) return false;
    std::unique_ptr<char[]> buffer(new char[piece]);
    while (in) {
        in.read(buffer.get(), static_cast<std::streamsize>(piece));
        const std::streamsize n = in.gcount();
        if (n <= 0) break;
        if (!c.feed(buffer.get(), buffer.get() + n)) return false;
        flush();
    }
    const bool fits = c.finish();
    flush();
    return fits;
}

}  // namespace

void convertcsv(std::istream& in, std::ostream& out, convertstats* stats) {
    std::string buffer;
    if (stats) *stats = {};
    converter c(buffer, nolimit, stats);
    std::uint64_t size = 0;
    pump(in, c, convertpiece, [&] {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        size += buffer.size();
        buffer.clear();
    });
    if (stats) stats->size = size;
}

bool convertcsv(std::istream& in, std::string& text, std::size_t limit) {
    return convertcsv(in, text, limit, convertpiece);
}

bool convertcsv(std::istream& in, std::string& text, std::size_t limit, std::size_t piece, convertstats* stats) {
    const std::size_t before = text.size();
    if (stats) *stats = {};
    converter c(text, limit, stats);
    const bool fits = pump(in, c, piece == 0 ? 1 : piece, [] {});
    if (stats) stats->size = text.size() - before;
    return fits;
}

}  // namespace rvk
