// The conversion of a tester's table the simple way, whole lines one byte at a time, for the
// tests and the fuzz target to hold the converter to: the game's form and the counts of its
// lines.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "textpatch/convertcsv.h"

namespace rvk::test {

struct modelresult {
    std::string output;
    // Lines, rows, voice-over rows, blank, cut and trailing lines (with the first line numbers of
    // the last two) and lines with a CR inside, as convertstats counts them.
    convertstats counts;
};

inline modelresult convertmodel(std::string_view input) {
    modelresult m;
    m.output = tableheader;
    convertstats& s = m.counts;
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < input.size();) {
        std::size_t end = input.find('\n', at);
        if (end == std::string_view::npos) end = input.size();
        lines.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    s.lines = lines.size();
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string_view l = lines[n];
        std::vector<std::string> f(1);
        std::size_t closedat = std::string::npos;
        bool vo = false;
        for (std::size_t pos = 1; pos < l.size() && closedat == std::string::npos && !vo;) {
            if (l[pos] != '"') {
                f.back() += l[pos++];
            } else if (f.size() == 3 && pos + 1 < l.size() && l[pos + 1] == '"') {
                f.back() += "\"\"";
                pos += 2;
            } else if (f.size() == 6) {
                closedat = pos;
            } else {
                vo = f.size() == 2 && f[1].compare(0, 11, "ID_CORE_VO_") == 0;
                f.emplace_back();
                pos += 3;
            }
        }
        if (vo) {
            ++s.voiceover;
        } else if (closedat != std::string::npos) {
            ++s.rows;
            std::string text = f[2];
            if (!f[3].empty()) text.append(f[2].size() / 3, ' ');
            if (text.find_first_of("\",") != std::string::npos) text = '"' + text + '"';
            m.output += f[0] + ',' + f[1] + ',' + text + ',' + f[3] + ',' + f[4] + ',' + f[5] + '\n';
            const std::size_t rest = l.size() - closedat - 1;
            if (rest > 1 || (rest == 1 && l.back() != '\r')) {
                ++s.trailing;
                if (s.trailinglines.size() < convertstats::keptnumbers) s.trailinglines.push_back(n + 1);
            }
        } else if (l.empty() || l == "\r") {
            ++s.blank;
        } else {
            ++s.cut;
            if (s.cutlines.size() < convertstats::keptnumbers) s.cutlines.push_back(n + 1);
        }
        const auto crs = static_cast<std::size_t>(std::count(l.begin(), l.end(), '\r'));
        if (crs > (!l.empty() && l.back() == '\r' ? 1u : 0u)) ++s.crlines;
    }
    return m;
}

}  // namespace rvk::test
