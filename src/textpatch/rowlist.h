// Rows of a table named as a spreadsheet shows them: the row number (the header is row 1, and a
// cell with line breaks in it is still one row) and the row's StringId.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rvk {

// Rows of one kind: how many, and the first keptrows of them (all of them when asked), each with
// its StringId (at most keptid bytes, empty when the row has none).
struct rowlist {
    static constexpr std::size_t keptrows = 20;
    static constexpr std::size_t keptid = 64;
    std::uint64_t count = 0;
    std::vector<std::uint64_t> rows;
    std::vector<std::string> ids;
    void note(std::uint64_t row, std::string_view id, bool all) {
        ++count;
        if (all || rows.size() < keptrows) {
            rows.push_back(row);
            ids.emplace_back(id.substr(0, keptid));
        }
    }
    // The first row noted; 0 when none was.
    std::uint64_t first() const { return rows.empty() ? 0 : rows.front(); }
};

}  // namespace rvk
