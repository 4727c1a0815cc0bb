// Two conversions' counts compared, for the tests and the fuzz target: the counts of lines and
// rows and the lists of rows that decide test mode's refusals (rows not in the export form, marks
// inside, bytes that are not UTF-8, cleared rows, NumberIds that are no whole number).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textpatch/convertcsv.h"

namespace rvk::test {

// The first of the counts and lists in which two conversions differ, as text; empty when none
// does.
inline std::string countsdiffer(const convertstats& got, const convertstats& want) {
    const auto list = [](const std::vector<std::uint64_t>& v) {
        std::string s;
        for (std::uint64_t n : v) s += (s.empty() ? "" : ",") + std::to_string(n);
        return "[" + s + "]";
    };
    const struct {
        const char* name;
        std::string got, want;
    } fields[] = {
        {"lines", std::to_string(got.lines), std::to_string(want.lines)},
        {"rows", std::to_string(got.rows), std::to_string(want.rows)},
        {"voiceover", std::to_string(got.voiceover), std::to_string(want.voiceover)},
        {"records", std::to_string(got.records), std::to_string(want.records)},
        {"blank", std::to_string(got.blank), std::to_string(want.blank)},
        {"notexport", std::to_string(got.notexport.count), std::to_string(want.notexport.count)},
        {"notexport rows", list(got.notexport.rows), list(want.notexport.rows)},
        {"unquoted", std::to_string(got.unquoted), std::to_string(want.unquoted)},
        {"emptyrows", std::to_string(got.emptyrows.count), std::to_string(want.emptyrows.count)},
        {"emptyrows rows", list(got.emptyrows.rows), list(want.emptyrows.rows)},
        {"badnumber", std::to_string(got.badnumber.count), std::to_string(want.badnumber.count)},
        {"badnumber rows", list(got.badnumber.rows), list(want.badnumber.rows)},
        {"bominside", std::to_string(got.bominside.count), std::to_string(want.bominside.count)},
        {"bominside rows", list(got.bominside.rows), list(want.bominside.rows)},
        {"badutf8", std::to_string(got.badutf8.count), std::to_string(want.badutf8.count)},
        {"badutf8 rows", list(got.badutf8.rows), list(want.badutf8.rows)},
        {"notexport ids",
         [&] {
             std::string t;
             for (const std::string& id : got.notexport.ids) t += id + "|";
             return t;
         }(),
         [&] {
             std::string t;
             for (const std::string& id : want.notexport.ids) t += id + "|";
             return t;
         }()},
    };
    for (const auto& f : fields)
        if (f.got != f.want) return std::string(f.name) + " " + f.got + ", expected " + f.want;
    return "";
}

}  // namespace rvk::test
