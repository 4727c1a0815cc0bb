// The conversion of a tester's table the simple way, whole lines one byte at a time, for the
// tests and the fuzz target to hold the converter to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textpatch/convertcsv.h"

namespace rvk::test {

inline std::string modelconversion(std::string_view input) {
    std::string out = rvk::tableheader;
    std::size_t nl = input.find('\n');
    if (nl == std::string_view::npos) return out;
    for (std::size_t at = nl + 1; at < input.size();) {
        std::size_t end = input.find('\n', at);
        if (end == std::string_view::npos) end = input.size();
        std::string_view line = input.substr(at, end - at);
        at = end + 1;

        std::vector<std::string> f(1);
        bool closed = false;
        for (std::size_t pos = 1; pos < line.size();) {
            if (line[pos] != '"') {
                f.back() += line[pos++];
            } else if (f.size() == 3 && pos + 1 < line.size() && line[pos + 1] == '"') {
                f.back() += "\"\"";
                pos += 2;
            } else if (f.size() == 6) {
                closed = true;
                break;
            } else {
                f.emplace_back();
                pos += 3;
            }
        }
        if (!closed || f[1].compare(0, 11, "ID_CORE_VO_") == 0) continue;
        std::string text = f[2];
        if (!f[3].empty()) text.append(f[2].size() / 3, ' ');
        if (text.find_first_of("\",") != std::string::npos) text = '"' + text + '"';
        out += f[0] + ',' + f[1] + ',' + text + ',' + f[3] + ',' + f[4] + ',' + f[5] + '\n';
    }
    return out;
}

}  // namespace rvk::test
