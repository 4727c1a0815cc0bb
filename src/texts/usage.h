// What the installer prints when asked for its usage or its version instead of a run.
#pragma once

#include <cstdint>
#include <string>

namespace rvk::texts {

// The usage in Chinese: the options, where the program belongs, its menu and test mode. The
// options written with a slash (/?) are named where the system takes them.
std::string installerusage(bool slashoptions);
// The program's name and version text, with a line feed.
std::string installerversion();

// The line that names an option a tool does not know (shown safely), before its usage.
std::string unknownoption(const std::string& option);

// 7rvk-digest's usage (the options written with a slash named where the system takes them) and
// version, and what it says of a file that gets no digest.
std::string digestusage(bool slashoptions);
std::string digestversion();
std::string nodigest(const std::string& name, const std::string& why);
extern const char* const digestmissing;
extern const char* const digestnotfile;
std::string digestcannotopen(std::int64_t number);
extern const char* const digestreaderror;

}  // namespace rvk::texts
