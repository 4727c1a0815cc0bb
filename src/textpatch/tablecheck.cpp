#include "textpatch/tablecheck.h"

#include <ostream>
#include <streambuf>
#include <string_view>

#include "textpatch/regionfile.h"

namespace rvk {

namespace {

// Keeps nothing: the converted size without an output file.
class nowhere final : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

}  // namespace

std::int32_t refusalof(const tablecheck& c) {
    const convertstats& s = c.stats;
    // Test mode converts into the room of the region and stops as soon as the table outgrows it:
    // a read error is only seen in a table that fitted so far, bytes that are not UTF-8 only up
    // to the row that outgrew the room.
    const bool fitted = s.passedline == 0;
    if (c.posrefusal.code) return c.posrefusal.code;
    if (!c.opened || (s.readerror && fitted)) return errorcode::testtable;
    if (!regionvalid(c.region)) return errorcode::regionoutside;
    if (!roomforheader(c.region)) return errorcode::notatable;
    if (s.badutf8 > 0 && (fitted || s.badutf8lines.front() <= s.passedline)) return errorcode::notutf8;
    if (s.lines > 0 && !s.exportheader) return errorcode::noheader;
    if (!fitted) return errorcode::texttoolong;
    if (s.rows == 0) return errorcode::emptytable;
    return 0;
}

errortype refusalerror(const tablecheck& c) {
    if (c.refusal == errorcode::regionfile) return c.posrefusal;
    if (c.refusal == errorcode::notutf8)
        return {c.refusal, static_cast<std::int64_t>(c.stats.badutf8lines.front()),
                utf16table(c.stats) ? "UTF-16" : ""};
    if (c.refusal == errorcode::emptytable) return {c.refusal, emptyreason(c.stats)};
    return {c.refusal};
}

std::int64_t emptyreason(const convertstats& s) {
    if (s.unquoted > 0) return emptywhy::unquoted;
    if (!s.headerended && s.headercr > 0) return emptywhy::crlines;
    return emptywhy::unknown;
}

bool utf16table(const convertstats& s) {
    const std::string_view start = std::string_view(s.header).substr(0, 2);
    return start == "\xFF\xFE" || start == "\xFE\xFF";
}

void readregion(filesystem& fs, const std::string* pos, tablecheck& c) {
    c.region = textregion{};
    c.from = regionsource::builtin;
    c.posrefusal = {0};
    if (!pos) return;
    try {
        c.from = readregionfile(fs, *pos, c.region) ? regionsource::posfile : regionsource::posunreadable;
    } catch (const errortype& e) {
        c.region = textregion{};
        c.from = regionsource::posfile;
        c.posrefusal = e;
    }
}

void checkconversion(inputfile& table, std::ostream* output, tablecheck& c, bool allcut) {
    c.opened = true;
    nowhere sink;
    std::ostream counted(&sink);
    convertsettings settings;
    settings.mark = c.room();
    settings.allcut = allcut;
    convertcsv(table, output ? *output : counted, c.stats, settings);
    c.refusal = refusalof(c);
}

preparedtable preparetable(const std::string& path, const textregion& region, filesystem& fs, updatefile& asset) {
    // Only a regular file is read: a device would never end.
    auto table = fs.openread(path);
    if (!table) throw errortype{errorcode::testtable};
    // A region that is not the text asset is refused before the table is read: the room the table
    // is measured against would be wrong.
    checktextasset(asset, region, errorcode::notextasset);

    preparedtable p;
    p.check.region = region;
    p.check.opened = true;
    // Read once, as raw bytes (the converter leaves whatever follows a row's last field, the CR
    // of a CR LF, unread): what is written is exactly what was checked, whatever happens to the
    // file meanwhile. The conversion stops as soon as the table outgrows the room.
    convertcsv(*table, p.text, static_cast<std::size_t>(p.check.room()), p.check.stats);
    p.check.refusal = refusalof(p.check);
    if (p.check.refusal) throw refusalerror(p.check);
    return p;
}

}  // namespace rvk
