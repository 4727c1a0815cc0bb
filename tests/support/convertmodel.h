// The conversion of a tester's table the simple way, the whole input at once and one byte at a
// time, for the tests and the fuzz target to hold the converter to: the game's form and the
// counts of its lines and rows.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "textpatch/convertcsv.h"

namespace rvk::test {

struct modelresult {
    std::string output;
    // Lines, rows (records), rows written, voice-over and blank rows, and the lists of rows (all
    // of them, not only the first), as convertstats counts them.
    convertstats counts;
};

inline bool modelutf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) n = 1;
        if (b >= 0xE0 && b <= 0xEF) n = 2, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        if (b >= 0xF0 && b <= 0xF4) n = 3, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        if (n == 0 || i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k, lo = 0x80, hi = 0xBF) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < lo || c > hi) return false;
        }
        i += n + 1;
    }
    return true;
}

// Whether every LF-separated part of s is UTF-8 (the converter checks a line at a time).
inline bool modelutf8lines(std::string_view s) {
    for (std::size_t at = 0;;) {
        const std::size_t lf = s.find('\n', at);
        if (!modelutf8(s.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at))) return false;
        if (lf == std::string_view::npos) return true;
        at = lf + 1;
    }
}

inline modelresult convertmodel(std::string_view input) {
    modelresult m;
    m.output = tableheader;
    convertstats& s = m.counts;
    for (std::size_t at = 0; at < input.size(); ++at)
        if (at == 0 || input[at - 1] == '\n') ++s.lines;
    if (input.empty()) return m;
    s.records = 1;
    const std::size_t firstlf = input.find('\n');
    const std::string_view first = input.substr(0, firstlf);
    if (!modelutf8(first)) s.badutf8.note(1, {}, true);
    if (first.find("\xEF\xBB\xBF", 1) != std::string_view::npos) s.bominside.note(1, {}, true);
    if (firstlf == std::string_view::npos) return m;
    const std::string_view t = input.substr(firstlf + 1);
    const std::size_t n = t.size();
    std::size_t i = 0;
    bool afterlf = true;
    while (i < n) {
        const std::size_t start = i;
        const std::uint64_t row = ++s.records;
        std::vector<std::string> fields;
        bool exportform = afterlf, anyquote = false, nobytes = true;
        std::string sid;
        bool lineend = false;  // ended by LF, CR LF, the input's end or a CR at it
        std::size_t end = n;   // where its bytes end, its line end not included
        for (;;) {
            std::string f;
            bool quoted = false;
            if (i < n && t[i] == '"') {
                quoted = true;
                nobytes = false;
                anyquote = true;
                ++i;
                for (;;) {
                    if (i >= n) {
                        exportform = false;  // the input ends inside the quotes
                        break;
                    }
                    if (t[i] == '"') {
                        if (i + 1 < n && t[i + 1] == '"') {
                            f += '"';
                            if (fields.size() != 2) exportform = false;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (t[i] == '\r' || t[i] == '\n') exportform = false;
                    f += t[i++];
                }
            }
            const std::size_t bare = i;
            while (i < n && t[i] != ',' && t[i] != '\r' && t[i] != '\n') {
                if (t[i] == '"') anyquote = true;
                f += t[i++];
            }
            if (i > bare || !quoted) {
                if (i > bare) nobytes = false;
                exportform = false;
            }
            fields.push_back(f);
            if (i < n && t[i] == ',') {
                nobytes = false;
                ++i;
                continue;
            }
            end = i;
            if (i >= n) {
                lineend = true;
            } else if (t[i] == '\n') {
                lineend = true;
                ++i;
            } else if (i + 1 < n && t[i + 1] == '\n') {
                lineend = true;
                i += 2;
            } else {
                lineend = i + 1 == n;  // a CR at the input's end is a line end
                ++i;
            }
            break;
        }
        afterlf = lineend;
        if (fields.size() > 1) sid = fields[1];
        sid.erase(std::remove(sid.begin(), sid.end(), '\n'), sid.end());
        const std::string_view bytes = t.substr(start, end - start);
        if (nobytes) {
            ++s.blank;
        } else if (exportform && lineend && fields.size() == 6) {
            bool empty = true;
            for (const std::string& f : fields) empty = empty && f.empty();
            const bool number = !fields[0].empty() && std::all_of(fields[0].begin(), fields[0].end(),
                                                                  [](char c) { return c >= '0' && c <= '9'; });
            if (empty) {
                s.emptyrows.note(row, sid, true);
            } else if (!number) {
                s.badnumber.note(row, sid, true);
            } else if (fields[1].compare(0, 11, "ID_CORE_VO_") == 0) {
                ++s.voiceover;
            } else {
                ++s.rows;
                std::string text;  // Text with its quotes doubled, as the line holds it
                for (char c : fields[2]) text += c == '"' ? std::string("\"\"") : std::string(1, c);
                const std::size_t length = text.size();
                if (!fields[3].empty()) text.append(length / 3, ' ');
                if (text.find_first_of("\",") != std::string::npos) text = '"' + text + '"';
                m.output += fields[0] + ',' + fields[1] + ',' + text + ',' + fields[3] + ',' + fields[4] + ',' +
                            fields[5] + '\n';
            }
        } else {
            s.notexport.note(row, sid, true);
            if (!anyquote) ++s.unquoted;
        }
        if (bytes.find("\xEF\xBB\xBF") != std::string_view::npos) s.bominside.note(row, sid, true);
        if (!modelutf8lines(bytes)) s.badutf8.note(row, sid, true);
    }
    return m;
}

}  // namespace rvk::test
