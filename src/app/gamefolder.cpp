#include "app/gamefolder.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>

#include "app/dialogue.h"
#include "platform/lettercase.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"

namespace rvk {

namespace {

// Libraries sit two blocks deep; deeper blocks are read over as long as they nest no deeper.
constexpr int maxdepth = 32;

bool isnumber(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tokens of Valve's key-value text: strings, quoted or not, and braces. Comments run from
// "//" to the line's end; a platform condition ("[$WIN32]") after an entry is read over.
class vdftokens {
public:
    enum class kind { text, open, close, end, bad };
    struct token {
        kind k;
        std::string text;
    };

    explicit vdftokens(std::string_view t) : t_(t) {}

    token next() {
        for (;;) {
            skipblanks();
            if (at_ >= t_.size()) return {kind::end, {}};
            const char c = t_[at_];
            if (c == '{') return ++at_, token{kind::open, {}};
            if (c == '}') return ++at_, token{kind::close, {}};
            if (c == '"') return quoted();
            token u = unquoted();
            if (u.text.size() >= 2 && u.text.front() == '[' && u.text.back() == ']') continue;
            return u;
        }
    }

private:
    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

    void skipblanks() {
        for (;;) {
            while (at_ < t_.size() && blank(t_[at_])) ++at_;
            if (t_.compare(at_, 2, "//") != 0) return;
            while (at_ < t_.size() && t_[at_] != '\n') ++at_;
        }
    }

    // Steam doubles the backslashes of Windows paths and escapes quotes; any other backslash is
    // taken as it is.
    token quoted() {
        std::string s;
        for (++at_; at_ < t_.size(); ++at_) {
            const char c = t_[at_];
            if (c == '"') return ++at_, token{kind::text, s};
            if (c == '\\' && at_ + 1 < t_.size()) {
                const char e = t_[at_ + 1];
                if (e == '\\' || e == '"') {
                    s += e;
                    ++at_;
                    continue;
                }
                if (e == 'n' || e == 't') {
                    s += e == 'n' ? '\n' : '\t';
                    ++at_;
                    continue;
                }
            }
            s += c;
        }
        return {kind::bad, {}};  // the text ends inside the string
    }

    token unquoted() {
        const std::size_t from = at_;
        while (at_ < t_.size() && !blank(t_[at_]) && t_[at_] != '{' && t_[at_] != '}' && t_[at_] != '"') ++at_;
        return {kind::text, std::string(t_.substr(from, at_ - from))};
    }

    std::string_view t_;
    std::size_t at_ = 0;
};

// A number typed at the list: no more bytes of a line are kept, and a line that long is none.
constexpr std::size_t maxanswer = 64;

bool blankchar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Up to maxvdfbytes of the file; nothing when it cannot be opened.
std::optional<std::string> readbounded(filesystem& fs, const std::string& path) {
    auto file = fs.openread(path);
    if (!file) return std::nullopt;
    std::string text;
    char buf[16384];
    while (text.size() < maxvdfbytes) {
        const std::int64_t n = file->read(buf, std::min(sizeof buf, maxvdfbytes - text.size()));
        if (n <= 0) break;  // the end, or a read error: what was read counts
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// What a look at one place found: the place under its located name, its library's name when it
// is a library, whether it holds the game, whether it is a game's Data folder (the program's
// folder), and a Steam folder's list of libraries.
struct placelook {
    std::optional<std::string> located;
    std::optional<std::string> list;
    std::optional<std::string> library;
    bool holds = false;
    bool gamedata = false;
};

// A look's finding as bytes, as it comes back from another process, and back: each field its
// presence, then its length and its bytes; then the two flags.
std::string encoded(const placelook& l) {
    std::string bytes;
    for (const std::optional<std::string>* f : {&l.located, &l.list, &l.library}) {
        bytes += *f ? '1' : '0';
        const std::string& text = f->has_value() ? **f : std::string();
        bytes += std::to_string(text.size()) + ":" + text;
    }
    return bytes + (l.holds ? '1' : '0') + (l.gamedata ? '1' : '0');
}

std::optional<placelook> decoded(const std::string& bytes) {
    placelook l;
    std::size_t at = 0;
    for (std::optional<std::string>* f : {&l.located, &l.list, &l.library}) {
        if (at >= bytes.size()) return std::nullopt;
        const bool present = bytes[at++] == '1';
        const std::size_t colon = bytes.find(':', at);
        if (colon == std::string::npos) return std::nullopt;
        std::size_t n = 0;
        for (; at < colon; ++at) {
            if (bytes[at] < '0' || bytes[at] > '9') return std::nullopt;
            n = n * 10 + static_cast<std::size_t>(bytes[at] - '0');
        }
        at = colon + 1;
        if (bytes.size() - at < n) return std::nullopt;
        if (present) *f = bytes.substr(at, n);
        at += n;
    }
    if (at + 2 != bytes.size()) return std::nullopt;
    l.holds = bytes[at] == '1';
    l.gamedata = bytes[at + 1] == '1';
    return l;
}

// The asset file's folder and name in the game's folder: "Data", "sharedassets0.assets".
std::string_view assetfolder() { return std::string_view(assetpath).substr(0, std::string_view(assetpath).find('\\')); }
std::string assetname() { return std::string(std::string_view(assetpath).substr(assetfolder().size() + 1)); }

// Whether a located folder is named as the game's Data folder is, in any letter case (its last
// part; a backslash ends a part here, which on POSIX systems may be a character of a name: the
// folder must hold the asset file as well to count).
bool nameddata(const std::string& folder) {
    const std::size_t slash = folder.find_last_of("/\\");
    return sameignoringcase(slash == std::string::npos ? folder : folder.substr(slash + 1), assetfolder());
}

// The kinds of look, each a request's first field; the place is the second. A look at a folder
// or a library names the folders looked in already after it, which are not opened again.
constexpr const char* locatelook = "locate";    // the folder located
constexpr const char* programlook = "program";  // the folder located, and looked at as a Data folder
constexpr const char* steamlook = "steam";      // a Steam folder located, and its list read
constexpr const char* folderlook = "folder";    // a folder located and looked in
constexpr const char* librarylook = "library";  // a library located, and its game's folder looked in

// The requests' findings, side by side within bound or until `until`, whichever is later; nothing
// for a place that did not answer, and for an empty request, which is not made.
std::vector<std::optional<placelook>> lookat(lookout& look, const lookout::answerer& answer,
                                             const std::vector<lookout::request>& requests,
                                             std::chrono::milliseconds bound,
                                             std::chrono::steady_clock::time_point until) {
    bound = std::max(bound, std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
    std::vector<lookout::request> asked;
    std::vector<std::size_t> whose;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].empty()) continue;
        asked.push_back(requests[i]);
        whose.push_back(i);
    }
    std::vector<std::optional<placelook>> found(requests.size());
    const std::vector<std::optional<std::string>> bytes = look.look(asked, answer, bound);
    for (std::size_t k = 0; k < bytes.size() && k < whose.size(); ++k)
        if (bytes[k]) found[whose[k]] = decoded(*bytes[k]);
    return found;
}

}  // namespace

bool holdsgame(filesystem& fs) { return fs.exists(assetpath) || fs.exists(testfolder); }

void vdfentries(std::string_view text, const vdfentry& entry) {
    using kind = vdftokens::kind;
    vdftokens tokens(text);
    int depth = 0;
    for (;;) {
        vdftokens::token key = tokens.next();
        if (key.k == kind::close && depth > 0) {
            --depth;
            continue;
        }
        if (key.k != kind::text) return;  // the end, or no key where one must be
        vdftokens::token value = tokens.next();
        if (value.k == kind::open) {
            if (++depth > maxdepth) return;
            continue;
        }
        if (value.k != kind::text) return;
        if (!entry(depth, key.text, value.text)) return;
    }
}

std::vector<std::string> libraryfolders(std::string_view text) {
    std::vector<std::string> paths;
    vdfentries(text, [&](int depth, const std::string& key, const std::string& value) {
        // "libraryfolders" { "0" { "path" "..." } }, or before 2021 "libraryfolders" { "1" "..." }.
        const bool library = (depth == 2 && sameignoringcase(key, "path")) || (depth == 1 && isnumber(key));
        if (library && !value.empty()) paths.push_back(value);
        return paths.size() < maxlibraries;
    });
    return paths;
}

std::string answerlook(const lookout::request& r, places& where, const openfolder& open) {
    if (r.size() < 2) return {};
    const std::string& kind = r[0];
    const std::string& folder = r[1];
    placelook look;
    if (kind == locatelook || kind == steamlook || kind == programlook) {
        if (r.size() != 2) return {};
        look.located = where.locate(folder);
        if (kind == steamlook && look.located)
            if (auto fs = open(*look.located)) look.list = readbounded(*fs, libraryfile);
        // A program put in the game's Data folder beside the asset file is one folder too deep.
        if (kind == programlook && look.located && nameddata(*look.located))
            if (auto fs = open(*look.located)) look.gamedata = fs->exists(assetname());
        return encoded(look);
    }
    if (kind != folderlook && kind != librarylook) return {};
    std::string game = folder;
    if (kind == librarylook) {
        look.library = where.locate(folder);
        if (!look.library) return encoded(look);
        game = where.join(*look.library, steamgamepath);
    }
    look.located = where.locate(game);
    // A folder looked in already is not opened again.
    if (!look.located || std::find(r.begin() + 2, r.end(), *look.located) != r.end()) return encoded(look);
    if (auto fs = open(*look.located)) look.holds = holdsgame(*fs);
    return encoded(look);
}

gamesearch findgame(places& where, const openfolder& open, lookout& by, std::chrono::milliseconds bound,
                    std::chrono::steady_clock::time_point until) {
    // The working folder was looked in before the search; it is named first and not again.
    const std::string working = where.workingfolder();
    const std::string program = where.programfolder();
    const std::vector<std::string> steams = where.steamfolders();
    const lookout::answerer answer = [&where, open](const lookout::request& r) { return answerlook(r, where, open); };

    // First the working and the program folder are located and each Steam folder's list read,
    // side by side; then each library and the program folder are looked in, side by side again.
    std::vector<lookout::request> first{{locatelook, working}, {programlook, program}};
    for (const std::string& steam : steams) first.push_back({steamlook, steam});
    const std::vector<std::optional<placelook>> firsts = lookat(by, answer, first, bound, until);

    gamesearch s;
    std::vector<std::string> seen;  // folders looked in, under their located names
    // The program's folder, when it is a game's Data folder, is named with the way out of it,
    // where it is named: as the working folder (a double click in it) or as itself.
    const bool gamedata = firsts[1] && firsts[1]->gamedata;
    const auto programshown = [&](const std::string& folder) {
        return gamedata ? texts::programindata(where.shown(folder)) : where.shown(folder);
    };
    const bool workinprogram = firsts[0] && firsts[1] && firsts[0]->located && firsts[0]->located == firsts[1]->located;
    s.lookedin.push_back(workinprogram ? programshown(working) : where.shown(working));
    if (firsts[0] && firsts[0]->located) seen.push_back(*firsts[0]->located);

    // What is looked in next, in its order: the program's folder, then each Steam folder's own
    // library and those its list names; a Steam folder that did not answer is named in its place.
    struct place {
        std::string folder;  // the program's folder, or a library
        bool library;
        bool answered;
    };
    std::vector<place> next;
    if (!firsts[1])
        next.push_back({program, false, false});
    else if (firsts[1]->located)
        next.push_back({*firsts[1]->located, false, true});
    for (std::size_t i = 0; i < steams.size(); ++i) {
        const std::optional<placelook>& steam = firsts[i + 2];
        if (!steam) {
            next.push_back({steams[i], true, false});
            continue;
        }
        if (!steam->located) continue;
        next.push_back({*steam->located, true, true});
        if (steam->list)
            for (const std::string& library : libraryfolders(*steam->list))
                // A name with a zero byte in it is no path of any system (a look could not be
                // asked for it).
                if (const auto name = where.fromutf8(library); name && name->find('\0') == std::string::npos)
                    next.push_back({*name, true, true});
    }

    std::vector<lookout::request> second;
    for (const place& p : next) {
        if (!p.answered) {
            second.emplace_back();  // named as not answering, never looked at again
            continue;
        }
        lookout::request r{p.library ? librarylook : folderlook, p.folder};
        r.insert(r.end(), seen.begin(), seen.end());
        second.push_back(std::move(r));
    }
    const std::vector<std::optional<placelook>> seconds = lookat(by, answer, second, bound, until);

    std::vector<std::string> libraries;  // located, each once
    std::vector<std::string> missing;    // named by a list but not there, each once
    for (std::size_t i = 0; i < next.size(); ++i) {
        const place& p = next[i];
        const std::optional<placelook>& look = seconds[i];
        if (!p.answered || !look) {
            const std::string named = p.library && p.answered ? where.join(p.folder, steamgamepath) : p.folder;
            s.lookedin.push_back(texts::notanswering(where.shown(named)));
            continue;
        }
        if (p.library) {
            // A library Steam lists that is not there: a memory card or a drive not plugged in.
            if (!look->library) {
                if (std::find(missing.begin(), missing.end(), p.folder) != missing.end()) continue;
                missing.push_back(p.folder);
                s.lookedin.push_back(texts::missinglibrary(where.shown(p.folder)));
                continue;
            }
            if (std::find(libraries.begin(), libraries.end(), *look->library) != libraries.end()) continue;
            libraries.push_back(*look->library);
            // A library without the game's folder is named as a place looked in all the same.
            if (!look->located) {
                s.lookedin.push_back(where.shown(where.join(*look->library, steamgamepath)));
                continue;
            }
        }
        if (!look->located || std::find(seen.begin(), seen.end(), *look->located) != seen.end()) continue;
        seen.push_back(*look->located);
        s.lookedin.push_back(p.library ? where.shown(*look->located) : programshown(*look->located));
        if (look->holds) s.found.push_back(*look->located);
    }
    return s;
}

std::optional<std::size_t> choosefolder(const std::vector<std::string>& shown, std::istream& in, std::ostream& out,
                                        console& con) {
    if (shown.empty()) return std::nullopt;
    discardtyped(in, con);
    if (shown.size() == 1) {
        switch (ask(texts::foundfolder(shown.front()), in, out)) {
        case answer::yes: return 0;
        case answer::no: return std::nullopt;
        case answer::ended: throw inputended{};
        }
    }
    out << texts::foundfolders(shown) << std::flush;
    in.clear();
    for (;;) {
        const std::optional<std::string> line = readline(in, maxanswer);
        if (!line) throw inputended{};
        std::size_t from = 0, to = line->size();
        while (from < to && blankchar((*line)[from])) ++from;
        while (to > from && blankchar((*line)[to - 1])) --to;
        if (from == to) continue;
        std::size_t number = 0;
        bool digits = line->size() < maxanswer;
        for (std::size_t i = from; digits && i < to; ++i) {
            const char c = (*line)[i];
            digits = c >= '0' && c <= '9' && number <= shown.size();
            number = number * 10 + static_cast<std::size_t>(c - '0');
        }
        if (digits && number <= shown.size()) {
            if (number == 0) return std::nullopt;
            return number - 1;
        }
        out << texts::folderreprompt << std::flush;
    }
}

}  // namespace rvk
