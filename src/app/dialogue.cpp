#include "app/dialogue.h"

#include <istream>
#include <limits>
#include <ostream>

#include "errortype.h"
#include "platform/lettercase.h"
#include "texts/messages.h"

namespace rvk {

namespace {

using traits = std::istream::traits_type;

// What formatted extraction skips, but for the line feed, which ends a line here.
bool blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

enum class linekind { blank, yes, no, other, ended };

// Judges one line as it is read, keeping at most the few bytes an answer has: blanks before and
// after the content are skipped, and content longer than "yes" or broken by a blank is no answer,
// whatever follows it on the line.
linekind readanswer(std::istream& in) {
    std::streambuf* buf = in.rdbuf();
    std::string word;
    bool any = false, other = false, after = false;  // after: a blank has followed the content
    for (;;) {
        const int c = buf ? buf->sbumpc() : traits::eof();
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
        char c;
        if (!(in >> c)) return choice::endofinput;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        if (c == '1') return choice::install;
        if (c == '2' && !testmode) return choice::restore;
        out << texts::menureprompt;
    }
}

std::optional<std::string> readline(std::istream& in, std::size_t keep) {
    std::streambuf* buf = in.rdbuf();
    std::string line;
    bool any = false;
    for (;;) {
        const int c = buf ? buf->sbumpc() : traits::eof();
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
