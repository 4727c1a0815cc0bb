/*
 * Turns the command line into an optional region file, a table and an optional output file, then
 * converts the table and prints a report. One tablecheck record goes through the region reading,
 * the conversion and the report in turn. An unusable command line, table or output ends the run
 * early, each with its own status.
 */
#include "console/convert.h"

#include <ostream>

#include "textpatch/tablecheck.h"
#include "texts/report.h"

namespace rvk {

namespace report = texts::report;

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
            // A second --pos, or one with nothing after it, is an error. Whatever follows is taken
            // as the file name, even "--".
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
    // The close comes before the report because only its result tells whether the buffered bytes
    // were written.
    const bool written = !sink || sink->close();
    console << reportof(c, sink && written);
    if (!written) console << report::outputfailed;
    console << std::flush;
    // A failed output outranks a refused table, so status 2 wins when both happen.
    if (!written) return 2;
    return c.refusal ? 1 : 0;
}

}  // namespace rvk
