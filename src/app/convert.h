// 7rvk-convert's run: the command line, the check of the table, the output file and the report;
// and the search of a game file for its text asset.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/gamefolder.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/outputfile.h"

namespace rvk {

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
// named before the usage) or an output that cannot be written. An output that is a link is written
// at the file the link leads to, which is held to the same rules: it is never written over the
// table, the region file, the game file of the working folder (Data\sharedassets0.assets), anything
// but a regular file, the file the report goes to, or an existing file that is no text table
// (empty, or its first line the export header); a link that leads nowhere is not followed.
// When the console is the program's alone (started from Explorer, or a table dropped on it), it
// waits for a key at the end, so that the report can be read before the window closes.
//
// --locate names, besides the region, what a build of the pack for that game release needs
// (cmake -D settings: the region, the file's digest, and the Steam build where the file lies in a
// Steam library, found through steam where it is given).
struct steamplaces {
    places* where = nullptr;
    openfolder open = {};
};
int runconvert(const convertcommand& command, filesystem& fs, outputfiles& files, console& con, std::ostream& out,
               std::ostream& err, const steamplaces& steam = {});

}  // namespace rvk
