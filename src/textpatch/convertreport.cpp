#include "textpatch/convertreport.h"

#include <cstdio>
#include <ostream>
#include <string_view>

#include "console/messages.h"
#include "errortype.h"

namespace rvk {

namespace {

namespace report = texts::report;

// Counts the bytes written to it and keeps none: the converted size without an output file.
class countingbuf final : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// The header line of a tester's table: the game's header with every field in quotes.
bool usualheader(const convertstats& s) {
    std::string_view line = s.header;
    if (s.headerbytes != line.size()) return false;
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a byte-order mark, as editors save one
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string quoted = "\"";
    for (char c : std::string_view(tableheader).substr(0, std::string_view(tableheader).size() - 1))
        quoted += c == ',' ? std::string("\",\"") : std::string(1, c);
    return line == quoted + "\"";
}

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

std::string showline(const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F) {
            s += static_cast<char>(b);
        } else if (b == '\r') {
            s += "\\r";
        } else if (b == '\t') {
            s += "\\t";
        } else {
            char e[8];
            std::snprintf(e, sizeof e, "\\x%02X", b);
            s += e;
        }
    }
    return s;
}

std::string reportof(const tablecheck& c, bool outputwritten) {
    if (c.refusal == errorcode::testtable) return report::refusal(c.refusal);
    const convertstats& s = c.stats;
    // The CR of a CR LF that ends the first line is no part of what it was.
    std::string first = s.header;
    const bool whole = s.headerbytes == first.size();
    if (whole && s.headerended && !first.empty() && first.back() == '\r') first.pop_back();
    std::string r = report::firstline(showline(first), s.headerbytes, whole);
    if (!s.headerended && s.headercr > 0) {
        r += report::onelinefile(s.headercr);
    } else {
        if (s.headercr > 0) r += report::headercr(s.headercr);
        if (!usualheader(s)) r += report::unusualheader;
    }
    r += report::rows(s.rows);
    r += report::voiceover(s.voiceover);
    r += report::cutlines(s.cut, s.cutlines);
    if (s.trailing > 0) r += report::trailing(s.trailing, s.trailinglines);
    if (s.blank > 0) r += report::blanklines(s.blank);
    if (s.crlines > 0) r += report::crlines(s.crlines);
    r += report::size(s.size);
    if (c.from == regionsource::posunreadable) r += report::posunreadable;
    r += report::region(c.region.start, c.region.end, c.from == regionsource::posfile, c.regionvalid(), c.room());
    if (c.regionvalid())
        r += s.size <= c.room() ? report::fits(c.room() - s.size) : report::overflows(s.size - c.room());
    if (outputwritten) r += report::written;
    r += c.refusal ? report::refusal(c.refusal) : std::string(report::accepted);
    return r;
}

int runconvert(const std::vector<std::string>& args, filesystem& fs, outputfiles& files, std::ostream& console) {
    const std::string* pos = nullptr;
    std::vector<const std::string*> names;
    bool options = true, wrong = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-h" || a == "--help")) {
            console << report::usage << std::flush;
            return 0;
        } else if (options && a == "--pos") {
            if (pos || i + 1 == args.size())
                wrong = true;
            else
                pos = &args[++i];
        } else if (options && a.size() > 1 && a[0] == '-') {
            wrong = true;
        } else {
            names.push_back(&a);
        }
    }
    if (wrong || names.empty() || names.size() > 2) {
        console << report::usage << std::flush;
        return 2;
    }
    const std::string& tablename = *names[0];
    const std::string* outputname = names.size() == 2 ? names[1] : nullptr;

    tablecheck c;
    readregion(fs, pos, c);
    // Only a regular file is read, as in test mode: a device would never end.
    auto table = fs.openread(tablename);
    if (!table) {
        c.refusal = refusalof(c);
        console << reportof(c) << std::flush;
        return 1;
    }
    // The output is created only once the table is known to be readable, and never over it.
    std::unique_ptr<tablesink> sink;
    if (outputname) {
        if (files.same(tablename, *outputname)) {
            console << report::outputistable << std::flush;
            return 2;
        }
        sink = files.create(*outputname);
        if (!sink) {
            console << report::outputfailed << std::flush;
            return 2;
        }
    }
    checkconversion(*table, sink ? &sink->stream() : nullptr, c);
    table.reset();
    const bool written = !sink || sink->close();
    console << reportof(c, sink && written);
    if (!written) console << report::outputfailed;
    console << std::flush;
    if (!written) return 2;
    return c.refusal ? 1 : 0;
}

}  // namespace rvk
