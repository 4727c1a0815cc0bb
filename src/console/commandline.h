// What a program's command line asks for besides a run: its usage or its version.
#pragma once

#include <string>
#include <vector>

namespace rvk {

enum class request { run, help, version };

// The first argument that asks for the usage (--help, -h, and /? where the system writes options
// with a slash) or for the version (--version) decides; any other argument asks for nothing.
request readrequest(const std::vector<std::string>& args, bool slashoptions);

}  // namespace rvk
