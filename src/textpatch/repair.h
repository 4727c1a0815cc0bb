// The repair of a tester's table as a spreadsheet saves it (Excel, LibreOffice): back into the form
// the translation platform exports, which test mode and the converter take as they stand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textpatch/gamelayout.h"
#include "textpatch/rowlist.h"

namespace rvk {

// How the bytes of a table were read.
enum class tableencoding {
    utf8,     // UTF-8 without a byte-order mark
    utf8bom,  // UTF-8 after a byte-order mark (Excel's "CSV UTF-8")
    utf16le,  // UTF-16 after its mark, little-endian (Excel's "Unicode text") or big-endian
    utf16be,
    utf16lebare,  // UTF-16 without a mark, told by the zero bytes of its ASCII (Gnumeric's UTF-16)
    utf16bebare,
    gbk,  // not UTF-8: code page 936, the ANSI code page of Chinese Windows (Excel's "CSV")
};

// Why the first line is not the export header, as far as it can be told.
enum class headerfault {
    none,
    other,       // not the six names
    separator,   // the six names, between them another character than a comma, tab or semicolon
    gamecolumn,  // a column after the six is named like one of them
    before,      // the six names come after other columns
};

// A row of the table read: its number as the spreadsheet shows it (the header is row 1) and its
// six fields.
struct tablerow {
    std::uint64_t row = 0;
    std::array<std::string, 6> fields;
};

// What the repair read and made. Rows are named as a spreadsheet shows them: the header is row 1,
// a cell with line breaks in it is one row, and a blank line is a row too.
struct repairresult {
    tableencoding encoding = tableencoding::utf8;
    char separator = ',';  // between fields: a comma, a semicolon or a tab (Excel's "Unicode text")
    // The export form: UTF-8 without a mark, the header line, then one line per row, every field
    // in double quotes with the content's quotes doubled, every line ended by CR LF. Empty when
    // the table is refused.
    std::string table;
    std::vector<tablerow> rows;  // the rows written, as read
    std::uint64_t blank = 0;     // blank rows of the input, left out
    // Rows one of whose fields held a line break, now the two characters backslash and n.
    rowlist breaks;
    // Rows that held U+FEFF other than as the file's first character, dropped.
    rowlist bominside;
    // Columns after the six (a translator's notes), dropped: their headers.
    std::vector<std::string> notes;
    // Rows of the export form a spreadsheet changed, refused unless they are held to the export
    // the table came from: six empty fields, a NumberId that is not a whole number (116.0).
    rowlist emptyrows;
    rowlist badnumber;

    // Refusals; the table is made only when none holds.
    // Rows with bytes that are not text in the encoding read: neither UTF-8 nor GBK, UTF-8
    // after a UTF-8 mark, or UTF-16 cut short or with a lone surrogate.
    rowlist badbytes;
    bool zerobytes = false;                     // zero bytes, but not in the places of UTF-16's: nothing could be read
    headerfault badheader = headerfault::none;  // the first line is not the export header
    std::string header;                         // the first line as read, for naming it (at most 200 bytes)
    std::string headerdetail;                   // the separator, or the column, the fault names
    rowlist wrongfields;                        // rows of other than six fields (and the notes')
    std::uint64_t unclosed = 0;                 // the row where a quote opens that never closes; 0 for none

    bool refused() const {
        return badbytes.count > 0 || zerobytes || badheader != headerfault::none || wrongfields.count > 0 ||
               unclosed > 0;
    }
    bool changed() const { return emptyrows.count > 0 || badnumber.count > 0; }
};

// Reads a table as a spreadsheet saves it and makes the export form of it. The bytes are UTF-16
// after its mark or without one (known by its zero bytes), UTF-8 with or without a mark, or GBK
// when they are not UTF-8; U+FEFF anywhere but at the start is dropped. The text is CSV: fields
// bare or in double quotes, two double quotes inside quotes for one, a separator or a line break
// inside a quoted field as content; a quote after a field's closing quote, or inside a bare field,
// is content, as spreadsheets read it. The first line must be the export header, its six names
// separated by commas, semicolons or tabs for the whole table, with any number of columns after
// them whose names are none of the six (dropped). With all, every row is listed.
repairresult repairtable(std::string_view input, bool all = false);

}  // namespace rvk
