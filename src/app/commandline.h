// What a program's command line asks for: its usage, its version, or a run with its options and
// names.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rvk {

enum class request { run, help, version };

// The first argument that asks for the usage (--help, -h, and /? where the system writes options
// with a slash) or for the version (--version) decides; any other argument asks for nothing.
// The installer's rule: it takes no other option and ignores every other argument.
request readrequest(const std::vector<std::string>& args, bool slashoptions);

// An option a tool knows besides --help, -h and --version: its name, and whether the argument
// after it is its value.
struct optionrule {
    std::string_view name;
    bool value = false;
};

// A tool's command line. what is readrequest's answer, whatever else the line holds. Until "--",
// an argument that begins with a dash (a lone "-" is a name) is an option: known ones are kept in
// order with their values; the first unknown one is kept for naming it. After "--", and wherever
// it does not begin with a dash, an argument is a name.
struct commandline {
    request what = request::run;
    struct option {
        std::string name, value;
    };
    std::vector<option> options;
    std::vector<std::string> names;
    std::string unknown;        // the first option the tool does not know; empty when none
    bool valuemissing = false;  // an option that takes a value ends the line
    // How many times the option was given.
    std::size_t count(std::string_view name) const;
    // The value of the option's last occurrence, or null.
    const std::string* value(std::string_view name) const;
};
commandline readcommandline(const std::vector<std::string>& args, bool slashoptions,
                            std::initializer_list<optionrule> known = {});

}  // namespace rvk
