// 7rvk-convert's run: the command line, the check of the table, the output file and the report;
// and the search of a game file for its text asset.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"

namespace rvk {

// The file the converted table is written to.
class tablesink {
public:
    virtual ~tablesink() = default;  // closes the file if still open
    virtual std::ostream& stream() = 0;
    // Writes out what is buffered and closes the file: false when any write failed.
    virtual bool close() = 0;
};

// The files the program writes, beside the file seam that it reads through.
class outputfiles {
public:
    virtual ~outputfiles() = default;
    // Whether the two names lead to one existing file, as the system resolves them: for files whose
    // identities the file seam cannot tell.
    virtual bool same(const std::string& a, const std::string& b) = 0;
    // A new file beside path, for writing, that close() puts in path's place (replacing the file
    // there as a whole); null when it cannot be made. Until then, and when close() fails, the file
    // at path is as it was.
    virtual std::unique_ptr<tablesink> create(const std::string& path) = 0;
};

// How the command line is taken on this system.
struct convertcommand {
    std::vector<std::string> args;  // as given after the program's name
    bool slashhelp = false;         // "/?" asks for the usage too (Windows)
    const char* version = "";       // the version text
};

// The program:
//   7rvk-convert [--pos FILE] [--all] TABLE [OUTPUT]   the check of a table, its report to out
//   7rvk-convert --repair [--all] INPUT OUTPUT         a table a spreadsheet saved, written to
//                                                      OUTPUT in the export form; the report to out
//   7rvk-convert --locate GAMEFILE                     the region of the text asset in a game file,
//                                                      as pos.txt takes it, to out; the report to err
//   7rvk-convert --version | -h | --help
// Returns the exit status: 0 when test mode would write the table (or the repair was written, or
// exactly one text asset was found), 1 when it would refuse it (or the repair refused the input,
// or none or several text assets were found), 2 for a wrong command line (an unknown option is
// named before the usage) or an output that cannot be written. An output is never written over the table, over the game
// file of the working folder (Data\sharedassets0.assets), over anything but a regular file, or
// over an existing file that is no text table (empty, or its first line the export header).
// When the console is the program's alone (started from Explorer, or a table dropped on it), it
// waits for a key at the end, so that the report can be read before the window closes.
int runconvert(const convertcommand& command, filesystem& fs, outputfiles& files, console& con, std::ostream& out,
               std::ostream& err);

}  // namespace rvk
