#include "console/gamefolder.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>

#include "console/dialogue.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"

namespace rvk {

namespace {

// Libraries sit two blocks deep; deeper blocks are read over as long as they nest no deeper.
constexpr int maxdepth = 32;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameignoringcase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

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

std::string below(const std::string& folder, const char* path) {
    if (folder.empty()) return path;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + path : folder + "\\" + path;
}

}  // namespace

bool holdsgame(filesystem& fs) { return fs.exists(assetpath) || fs.exists(testfolder); }

std::vector<std::string> libraryfolders(std::string_view text) {
    using kind = vdftokens::kind;
    vdftokens tokens(text);
    std::vector<std::string> paths;
    int depth = 0;
    while (paths.size() < maxlibraries) {
        vdftokens::token key = tokens.next();
        if (key.k == kind::close && depth > 0) {
            --depth;
            continue;
        }
        if (key.k != kind::text) break;  // the end, or no key where one must be
        vdftokens::token value = tokens.next();
        if (value.k == kind::open) {
            if (++depth > maxdepth) break;
            continue;
        }
        if (value.k != kind::text) break;
        // "libraryfolders" { "0" { "path" "..." } }, or before 2021 "libraryfolders" { "1" "..." }.
        const bool library = (depth == 2 && sameignoringcase(key.text, "path")) || (depth == 1 && isnumber(key.text));
        if (library && !value.text.empty()) paths.push_back(value.text);
    }
    return paths;
}

gamesearch findgame(places& where, const openfolder& open) {
    gamesearch s;
    std::vector<std::string> seen;  // folders looked in, under their located names
    // Looks in folder unless it was looked in before; false when there is no such folder.
    auto lookin = [&](const std::string& folder) {
        const std::optional<std::string> located = where.locate(folder);
        if (!located) return false;
        if (std::find(seen.begin(), seen.end(), *located) != seen.end()) return true;
        seen.push_back(*located);
        s.lookedin.push_back(where.shown(*located));
        if (auto fs = open(*located); fs && holdsgame(*fs)) s.found.push_back(*located);
        return true;
    };

    // The working folder was looked in before the search; it is named first and not again.
    const std::string working = where.workingfolder();
    if (const auto located = where.locate(working)) seen.push_back(*located);
    s.lookedin.push_back(where.shown(working));

    lookin(where.programfolder());

    std::vector<std::string> libraries;  // located, each once
    auto addlibrary = [&](const std::string& folder) {
        const std::optional<std::string> located = where.locate(folder);
        if (located && std::find(libraries.begin(), libraries.end(), *located) == libraries.end())
            libraries.push_back(*located);
    };
    for (const std::string& steam : where.steamfolders()) {
        const std::optional<std::string> root = where.locate(steam);
        if (!root) continue;
        addlibrary(*root);
        auto fs = open(*root);
        if (!fs) continue;
        if (const auto text = readbounded(*fs, libraryfile))
            for (const std::string& library : libraryfolders(*text))
                if (const auto name = where.fromutf8(library)) addlibrary(*name);
    }
    for (const std::string& library : libraries) {
        const std::string game = below(library, steamgamepath);
        // A library without the game's folder is named as a place looked in all the same.
        if (!lookin(game)) s.lookedin.push_back(where.shown(game));
    }
    return s;
}

std::optional<std::size_t> choosefolder(const std::vector<std::string>& shown, std::istream& in, std::ostream& out) {
    if (shown.empty()) return std::nullopt;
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
