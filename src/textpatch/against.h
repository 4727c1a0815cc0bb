// A table a translator saved, held to the export it came from: the same rows in the same order,
// every field as exported but Text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textpatch/repair.h"
#include "textpatch/rowlist.h"

namespace rvk {

// One difference from the export. column is the field (0 NumberId to 5 FabricFilePath) whose
// values differ, or -1 for a row of the export missing from the saved table, or -2 for a row
// of the saved table the export does not have.
struct tablediff {
    std::uint64_t row = 0;        // the row of the saved table (for a missing row: the one it would be)
    std::uint64_t exportrow = 0;  // the row of the export (0 for an added row)
    std::string id;               // the StringId as exported (as saved for an added row)
    int column = 0;
    std::string exported, saved;
};

struct againstresult {
    static constexpr std::size_t keptrows = 20;
    // The differences of the first keptrows rows that differ (of every one when asked), in order.
    std::vector<tablediff> diffs;
    std::uint64_t rows = 0;  // rows that differ in all, missing and added ones included
    // Warnings: Text empty where the export's is not; after a GBK input, Text holding a question
    // mark where the export's holds none (characters GBK does not have, lost in the save).
    rowlist emptytext;
    rowlist lostchars;
    bool differs() const { return rows > 0; }
};

// Compares the rows of a saved table with those of the export, row by row: a row is known by its
// StringId, so that a row deleted or added is told as that and the rows after it are compared with
// their own; a row whose StringId is in neither place is compared field by field with the one in
// its place.
againstresult compareexport(const std::vector<tablerow>& saved, const std::vector<tablerow>& exported, bool gbk,
                            bool all = false);

}  // namespace rvk
