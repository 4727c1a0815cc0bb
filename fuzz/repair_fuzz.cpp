// Fuzz target for the repair of a spreadsheet's table. Beyond memory errors it checks that a
// repaired table is in the export form: UTF-8, the header first, a line per row, and its own
// repair, byte for byte; that a refused table makes nothing; and that asking for every line
// number changes only how many are kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textpatch/repair.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "repair: %s\n", what);
        std::abort();
    }
}

std::uint64_t count(std::string_view s, std::string_view what) {
    std::uint64_t n = 0;
    for (std::size_t at = 0; (at = s.find(what, at)) != std::string_view::npos; at += what.size()) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const rvk::repairresult r = rvk::repairtable(input);
    const rvk::repairresult all = rvk::repairtable(input, true);
    check(all.table == r.table, "asking for every line number changed the table");
    check(all.badbytes.count == r.badbytes.count && all.wrongfields.count == r.wrongfields.count &&
              all.breaks.count == r.breaks.count && all.unclosed == r.unclosed && all.badheader == r.badheader,
          "asking for every line number changed the counts");
    check(all.wrongfields.rows.size() == all.wrongfields.count, "did not keep every row when asked");
    if (r.refused()) {
        check(r.table.empty(), "made a table of a refused one");
        return 0;
    }
    const std::string& t = r.table;
    check(t.compare(0, rvk::exportheader.size() + 2, std::string(rvk::exportheader) + "\r\n") == 0,
          "does not begin with the export header");
    check(count(t, "\r\n") == r.rows.size() + 1, "holds another number of lines than rows");
    check(count(t, "\r") == r.rows.size() + 1 && count(t, "\n") == r.rows.size() + 1,
          "holds a line end inside a field");
    const rvk::repairresult again = rvk::repairtable(t);
    check(!again.refused() && again.encoding == rvk::tableencoding::utf8, "refused its own repair, or not as UTF-8");
    check(again.table == t, "is not its own repair");
    check(again.rows.size() == r.rows.size() && again.breaks.count == 0 && again.blank == 0,
          "its own repair changed its rows");
    return 0;
}
