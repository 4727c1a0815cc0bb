// 7rvk-digest's run: the digest of each file named, as the installer computes it.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"

namespace rvk {

// How the command line is taken on this system, and how a name on it is opened (opennamed).
struct digestcommand {
    std::vector<std::string> args;  // as given after the program's name
    bool slashoptions = false;      // "/?" asks for the usage too (Windows)
    std::function<std::unique_ptr<inputfile>(const std::string&, fileerror&)> open;
};

// The program:
//   7rvk-digest [--] FILE...      a line "DIGEST  NAME" on out for each file (names shown safely)
//   7rvk-digest --version | -h | --help
// A name that gets no digest (missing, no regular file, not readable to its end) is reported on
// err. Returns the exit status: 0 when every file got its digest, 1 when one did not, 2 for a
// wrong command line (no file, an unknown option: named, then the usage). When the console is the
// program's alone (a file dropped on it), it waits for a key at the end.
int rundigest(const digestcommand& command, console& con, std::ostream& out, std::ostream& err);

}  // namespace rvk
