// 7rvk-convert's run: the command line, the check of the table, the output file and the report.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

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
    // Whether the two names lead to one existing file.
    virtual bool same(const std::string& a, const std::string& b) = 0;
    // The file at path created, or emptied when it exists, for writing; null when it cannot be.
    virtual std::unique_ptr<tablesink> create(const std::string& path) = 0;
};

// The program: `7rvk-convert [--pos FILE] TABLE [OUTPUT]` with args as given after the program's
// name. Prints the report (or the usage line) to console and returns the exit status: 0 when
// test mode would write the table, 1 when it would refuse it, 2 for a wrong command line or an
// output that cannot be written.
int runconvert(const std::vector<std::string>& args, filesystem& fs, outputfiles& files, std::ostream& console);

}  // namespace rvk
