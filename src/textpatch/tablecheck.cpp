#include "textpatch/tablecheck.h"

#include <algorithm>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "textpatch/regionfile.h"
#include "textpatch/utf16.h"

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
    // a read error is only seen in a table that fitted so far, the rows of the lists only up to
    // the row that outgrew the room.
    const bool fitted = s.passedrow == 0;
    const auto seen = [&](const rowlist& l) { return l.count > 0 && (fitted || l.first() <= s.passedrow); };
    if (c.posrefusal.code) return c.posrefusal.code;
    if (!c.opened || (s.readerror && fitted)) return errorcode::testtable;
    if (!regionvalid(c.region)) return errorcode::regionoutside;
    if (!roomforheader(c.region)) return errorcode::notatable;
    if (utf16table(s) || seen(s.badutf8)) return errorcode::notutf8;
    if (s.lines > 0 && !s.exportheader) return errorcode::noheader;
    if (seen(s.bominside)) return errorcode::bomintable;
    if (seen(s.notexport)) return errorcode::notexportform;
    if (seen(s.emptyrows) || seen(s.badnumber)) return errorcode::changedrows;
    if (!fitted) return errorcode::texttoolong;
    if (s.rows == 0) return errorcode::emptytable;
    return 0;
}

bool rowsrefused(std::int32_t code) {
    return code == errorcode::bomintable || code == errorcode::notexportform || code == errorcode::changedrows;
}

void rowsdetail(std::string& detail, const rowlist& rows, rowkind kind) {
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        detail += std::to_string(rows.rows[i]) + '\t' + static_cast<char>(kind) + '\t';
        // A StringId holds no line end of its own; one that does is cut there.
        const std::string& id = rows.ids[i];
        detail.append(id, 0, std::min(id.find_first_of("\r\n"), id.size()));
        detail += '\n';
    }
}

std::vector<namedrow> rowsofdetail(const std::string& detail) {
    std::vector<namedrow> rows;
    std::size_t at = 0;
    while (at < detail.size()) {
        std::size_t end = detail.find('\n', at);
        if (end == std::string::npos) end = detail.size();
        const std::string_view line(detail.data() + at, end - at);
        at = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab + 2 > line.size()) continue;
        namedrow r;
        for (const char c : line.substr(0, tab)) r.row = r.row * 10 + static_cast<std::uint64_t>(c - '0');
        r.kind = static_cast<rowkind>(line[tab + 1]);
        if (tab + 3 <= line.size()) r.id = std::string(line.substr(tab + 3));
        rows.push_back(std::move(r));
    }
    return rows;
}

errortype refusalerror(const tablecheck& c) {
    const convertstats& s = c.stats;
    if (c.refusal == errorcode::regionfile) return c.posrefusal;
    if (c.refusal == errorcode::notutf8) {
        if (utf16table(s)) return {c.refusal, 1, "UTF-16"};
        // The first such row, named as the spreadsheet shows it.
        errortype e{c.refusal, static_cast<std::int64_t>(s.badutf8.first())};
        rowlist first;
        if (!s.badutf8.rows.empty()) first.note(s.badutf8.rows.front(), s.badutf8.ids.front(), false);
        rowsdetail(e.detail, first, rowkind::notexport);
        return e;
    }
    if (c.refusal == errorcode::emptytable) return {c.refusal, emptyreason(s)};
    errortype e{c.refusal};
    if (c.refusal == errorcode::bomintable) {
        e.number = static_cast<std::int64_t>(s.bominside.count);
        rowsdetail(e.detail, s.bominside, rowkind::bom);
    } else if (c.refusal == errorcode::notexportform) {
        e.number = static_cast<std::int64_t>(s.notexport.count);
        rowsdetail(e.detail, s.notexport, rowkind::notexport);
    } else if (c.refusal == errorcode::changedrows) {
        e.number = static_cast<std::int64_t>(s.emptyrows.count + s.badnumber.count);
        rowsdetail(e.detail, s.emptyrows, rowkind::empty);
        rowsdetail(e.detail, s.badnumber, rowkind::number);
    }
    return e;
}

std::int64_t emptyreason(const convertstats& s) {
    if (s.unquoted > 0) return emptywhy::unquoted;
    if (!s.headerended && s.headercr > 0) return emptywhy::crlines;
    return emptywhy::unknown;
}

bool utf16table(const convertstats& s) {
    const std::string_view start = std::string_view(s.header).substr(0, 2);
    if (start == "\xFF\xFE" || start == "\xFE\xFF") return true;
    static_assert(convertstats::keptheader >= unmarkedwindow, "the rule reads more than the converter keeps");
    return unmarkedutf16(s.header) != utf16order::none;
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

void checkconversion(inputfile& table, std::ostream* output, tablecheck& c, bool allrows) {
    c.opened = true;
    nowhere sink;
    std::ostream counted(&sink);
    convertsettings settings;
    settings.mark = c.room();
    settings.allrows = allrows;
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
