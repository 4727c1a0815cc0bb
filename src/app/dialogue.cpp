#include "app/dialogue.h"

#include <istream>
#include <limits>
#include <ostream>
#include <utility>

#include "errortype.h"
#include "platform/lettercase.h"
#include "texts/messages.h"

namespace rvk {

namespace {

using traits = std::istream::traits_type;

// What formatted extraction skips, but for the line feed, which ends a line here.
bool blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The full-width forms a Chinese input method types for the answers' characters, by their last
// bytes: in GBK A3 and one byte, in UTF-8 (U+FF10 to U+FF4E) EF, BC or BD and one byte. What
// is no such form gives 0.
char fromgbk(int second) {
    if (second >= 0xB0 && second <= 0xB9) return static_cast<char>('0' + (second - 0xB0));
    switch (second) {
    case 0xD9: return 'Y';
    case 0xCE: return 'N';
    case 0xF9: return 'y';
    case 0xEE: return 'n';
    default: return 0;
    }
}

char fromutf8(int second, int third) {
    if (second == 0xBC && third >= 0x90 && third <= 0x99) return static_cast<char>('0' + (third - 0x90));
    if (second == 0xBC && third == 0xB9) return 'Y';
    if (second == 0xBC && third == 0xAE) return 'N';
    if (second == 0xBD && third == 0x99) return 'y';
    if (second == 0xBD && third == 0x8E) return 'n';
    return 0;
}

// The bytes of the input as the questions take them: a full-width form in either encoding is
// its ASCII character, every other byte itself, in order. The input is GBK on a Windows console
// (its reader hands GBK on), UTF-8 on a UTF-8 terminal, and either when piped, so both forms
// are taken wherever they come. Where a form's bytes are the middle of another character (A3
// and its byte ending a UTF-8 character; GBK's EF BC or EF BD, U+951B and U+951D, followed by a
// character whose first byte is the form's last), the byte before them stays, so the line still
// holds a character that answers nothing; only a menu line that begins so would choose. Nothing
// past a line feed is read ahead.
class keys {
public:
    explicit keys(std::istream& in) : buf_(in.rdbuf()) {}

    // The next byte or form, eof at the end of the input.
    int next() {
        if (held_ != traits::eof()) return std::exchange(held_, traits::eof());
        if (!buf_) return traits::eof();
        const int c = buf_->sbumpc();
        if (c == 0xA3) {
            if (const char a = fromgbk(buf_->sgetc())) return buf_->sbumpc(), a;
        } else if (c == 0xEF) {
            const int second = buf_->sgetc();
            if (second != 0xBC && second != 0xBD) return c;
            buf_->sbumpc();
            if (const char a = fromutf8(second, buf_->sgetc())) return buf_->sbumpc(), a;
            held_ = second;  // no form: the byte read ahead comes next, as it is
        }
        return c;
    }

private:
    std::streambuf* buf_;
    int held_ = traits::eof();
};

enum class linekind { blank, yes, no, other, ended };

// Judges one line as it is read, keeping at most the few bytes an answer has: blanks before and
// after the content are skipped, and content longer than "yes" or broken by a blank is no answer,
// whatever follows it on the line.
linekind readanswer(std::istream& in) {
    keys line(in);
    std::string word;
    bool any = false, other = false, after = false;  // after: a blank has followed the content
    for (;;) {
        const int c = line.next();
        if (c == traits::eof()) {
            in.setstate(std::ios::eofbit);
            if (!any) return linekind::ended;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (other) continue;
        if (blank(c)) {
            after = !word.empty();
            continue;
        }
        if (after || word.size() == 3) {
            other = true;
            continue;
        }
        word += lower(static_cast<char>(c));
    }
    if (other) return linekind::other;
    if (word.empty()) return linekind::blank;
    if (word == "y" || word == "yes") return linekind::yes;
    if (word == "n" || word == "no") return linekind::no;
    return linekind::other;
}

}  // namespace

choice readchoice(bool testmode, std::istream& in, std::ostream& out) {
    for (;;) {
        in.clear();
        // As a formatted read does: what the menu printed is shown first (the console's streams
        // are tied), and blanks and empty lines before the choice are read over.
        const std::istream::sentry shown(in, true);
        keys line(in);
        int c = line.next();
        while (c == '\n' || blank(c)) c = line.next();
        if (c == traits::eof()) {
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return choice::endofinput;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        if (c == '1') return choice::install;
        if (c == '2' && !testmode) return choice::restore;
        out << texts::menureprompt;
    }
}

std::optional<std::string> readline(std::istream& in, std::size_t keep) {
    keys typed(in);
    std::string line;
    bool any = false;
    for (;;) {
        const int c = typed.next();
        if (c == traits::eof()) {
            in.setstate(std::ios::eofbit);
            if (!any) return std::nullopt;
            return line;
        }
        any = true;
        if (c == '\n') return line;
        if (line.size() < keep) line += static_cast<char>(c);
    }
}

answer ask(const std::string& prompt, std::istream& in, std::ostream& out) {
    out << prompt << std::flush;
    in.clear();
    for (;;) {
        switch (readanswer(in)) {
        case linekind::yes: return answer::yes;
        case linekind::no: return answer::no;
        case linekind::ended: return answer::ended;
        case linekind::blank: break;
        case linekind::other: out << texts::answerreprompt << std::flush; break;
        }
    }
}

void discardtyped(std::istream& in, console& con) {
    // What the console has handed the program already and it has not read goes too.
    if (con.discardinput())
        if (const std::streamsize held = in.rdbuf() ? in.rdbuf()->in_avail() : 0; held > 0) in.ignore(held);
}

void confirm(const std::string& prompt, std::istream& in, std::ostream& out, console& con) {
    discardtyped(in, con);
    switch (ask(prompt, in, out)) {
    case answer::yes: return;
    case answer::no: throw exittype{};
    case answer::ended: throw inputended{};
    }
}

}  // namespace rvk
