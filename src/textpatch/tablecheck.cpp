#include "textpatch/tablecheck.h"
#include "textpatch/regionfile.h"

#include <ostream>

#include "errortype.h"

namespace rvk {

namespace {

// Counts the bytes written to it and keeps none: the converted size without an output file.
class countingbuf final : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

}  // namespace

std::uint64_t tablecheck::room() const {
    if (!regionvalid()) return 0;
    return static_cast<std::uint64_t>(region.end - region.start);
}

std::int32_t refusalof(const tablecheck& c) {
    // Test mode converts into the room of the region and stops as soon as the table outgrows
    // it: a read error or an empty table is only seen in a table that fitted so far.
    const bool fitted = c.stats.size <= c.room();
    if (!c.opened || (c.readerror && fitted)) return errorcode::testtable;
    if (fitted && c.stats.rows == 0) return errorcode::emptytable;
    if (!c.regionvalid()) return errorcode::regionoutside;
    if (!fitted) return errorcode::texttoolong;
    return 0;
}

void readregion(filesystem& fs, const std::string* pos, tablecheck& c) {
    c.region = textregion{};
    c.from = regionsource::builtin;
    if (!pos) return;
    auto in = fs.opentext(*pos);
    if (!in) {
        c.from = regionsource::posunreadable;
        return;
    }
    c.from = regionsource::posfile;
    readregionfile(*in, c.region);
}

void checkconversion(inputfile& table, std::ostream* output, tablecheck& c) {
    c.opened = true;
    inputstream in(table);
    countingbuf counter;
    std::ostream counted(&counter);
    convertcsv(in, output ? *output : counted, &c.stats);
    c.readerror = in.readerror();
    c.refusal = refusalof(c);
}

}  // namespace rvk
