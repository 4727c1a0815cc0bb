// The repair of a tester's table as a spreadsheet saves it (Excel, LibreOffice): back into the form
// the translation platform exports, which test mode and the converter take as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textpatch/gamelayout.h"

namespace rvk {

// How the bytes of a table were read.
enum class tableencoding {
    utf8,     // UTF-8 without a byte-order mark
    utf8bom,  // UTF-8 after a byte-order mark (Excel's "CSV UTF-8")
    utf16le,  // UTF-16 after its mark, little-endian (Excel's "Unicode text") or big-endian
    utf16be,
    gbk,  // not UTF-8: code page 936, the ANSI code page of Chinese Windows (Excel's "CSV")
};

// Line numbers of one kind, counted from 1 with the first line as line 1: how many, and the
// first keptnumbers of them (all of them when asked).
struct linelist {
    static constexpr std::size_t keptnumbers = 20;
    std::uint64_t count = 0;
    std::vector<std::uint64_t> numbers;
    void note(std::uint64_t line, bool all) {
        ++count;
        if (all || numbers.size() < keptnumbers) numbers.push_back(line);
    }
};

// What the repair read and made. Lines of the input are counted as an editor counts them: a line
// ends with CR LF, LF or CR, and a line break inside a quoted field ends a line too.
struct repairresult {
    tableencoding encoding = tableencoding::utf8;
    char separator = ',';  // between fields: a comma, or a tab (Excel's "Unicode text")
    // The export form: UTF-8 without a mark, the header line, then one line per row, every field
    // in double quotes with the content's quotes doubled, every line ended by CR LF. Empty when
    // the table is refused.
    std::string table;
    std::uint64_t rows = 0;   // rows written after the header
    std::uint64_t blank = 0;  // empty lines of the input, left out
    // Rows one of whose fields held a line break, now the two characters backslash and n: their
    // line numbers in the repaired table (the header is line 1), as the spreadsheet numbers them.
    linelist breaks;

    // Refusals; the table is made only when none holds.
    // Input lines with bytes that are not text in the encoding read: neither UTF-8 nor GBK, UTF-8
    // after a UTF-8 mark, or UTF-16 cut short or with a lone surrogate (the last line counted).
    linelist badbytes;
    bool badheader = false;      // the first line is not the export header (the six names, in order)
    linelist wrongfields;        // input lines where a row of other than six fields begins
    std::uint64_t unclosed = 0;  // the input line where a quote opens that never closes; 0 for none

    bool refused() const { return badbytes.count > 0 || badheader || wrongfields.count > 0 || unclosed > 0; }
};

// Reads a table as a spreadsheet saves it and makes the export form of it. The bytes are UTF-16
// after its mark, UTF-8 with or without a mark, or GBK when they are not UTF-8. The text is CSV:
// fields bare or in double quotes, two double quotes inside quotes for one, a separator or a line
// break inside a quoted field as content; a quote after a field's closing quote, or inside a bare
// field, is content, as spreadsheets read it. The first line must be the export header, its six
// names separated by commas, or by tabs for the whole table. With all, every line number is kept.
repairresult repairtable(std::string_view input, bool all = false);

}  // namespace rvk
