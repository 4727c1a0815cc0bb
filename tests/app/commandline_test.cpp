// What a program's arguments ask for before any run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commandline.h"

namespace rvk {
namespace {

// Runs rows of sample arguments through the two readers of a command line: readrequest, which only
// tells whether a program should run or print its help or version, and readcommandline, which also
// sorts a tool's arguments into options, names and the first unknown option. Both take the slash
// rule as a parameter, so the Windows and the other reading of "/?" are tested on any system. The
// two tests share no state, and a failing row does not stop the rows after it.
TEST(commandline, TheFirstArgumentThatAsksDecides) {
    using args = std::vector<std::string>;
    const struct {
        args given;
        bool slashoptions;
        request asked;
    } rows[] = {
        {{}, false, request::run},
        {{"--help"}, false, request::help},
        {{"-h"}, false, request::help},
        {{"--version"}, false, request::version},
        {{"/?"}, true, request::help},
        {{"/?"}, false, request::run},  // a path where options are never written with a slash
        {{"game", "--version", "--help"}, false, request::version},
        {{"-h", "--version"}, false, request::help},
        // Only the exact words: the installer ignores any other argument, as it always has.
        {{"--HELP", "-H", "help", "--help=1", "-hv", "--versions", "/h", "-?"}, true, request::run},
        {{""}, true, request::run},
    };
    for (const auto& r : rows) {
        // The arguments are quoted for the failure message, so that an empty argument still shows
        // as '' and a blank inside one can be told from the gap between two.
        std::string shown;
        for (const auto& a : r.given) shown += "'" + a + "' ";
        EXPECT_EQ(readrequest(r.given, r.slashoptions), r.asked) << shown << r.slashoptions;
    }
}

// A tool's command line: its options and names, the first unknown option, and "--".
TEST(commandline, ToolsTellOptionsNamesAndUnknownOptions) {
    using args = std::vector<std::string>;
    const struct {
        const char* name;
        args given;
        bool slashoptions;
        request asked;
        args options;  // name=value of each, in order
        args names;
        std::string unknown;
        bool valuemissing;
    } rows[] = {
        {"names and options mixed",
         {"a", "--all", "--pos", "p", "b"},
         false,
         request::run,
         {"--all=", "--pos=p"},
         {"a", "b"},
         "",
         false},
        {"a value that begins with a dash", {"--pos", "-x"}, false, request::run, {"--pos=-x"}, {}, "", false},
        {"a value missing", {"a", "--pos"}, false, request::run, {}, {"a"}, "", true},
        {"the first unknown option", {"-x", "--all", "--y"}, false, request::run, {"--all="}, {}, "-x", false},
        {"no option after --", {"--", "--all", "-h", "--"}, false, request::run, {}, {"--all", "-h", "--"}, "", false},
        {"a lone dash is a name", {"-"}, false, request::run, {}, {"-"}, "", false},
        {"help whatever else is there",
         {"-x", "a", "--help", "--version"},
         false,
         request::help,
         {},
         {"a"},
         "-x",
         false},
        {"/? on Windows", {"/?", "a"}, true, request::help, {}, {"a"}, "", false},
        {"/? elsewhere: a name", {"/?"}, false, request::run, {}, {"/?"}, "", false},
        {"an option spelt with its value", {"--pos=p"}, false, request::run, {}, {}, "--pos=p", false},
    };
    for (const auto& r : rows) {
        // The true beside --pos makes it take the next argument as its value, whatever that looks
        // like; --all takes none. So "--pos -x" is one option with the value -x, not an unknown
        // option.
        const commandline line = readcommandline(r.given, r.slashoptions, {{"--pos", true}, {"--all"}});
        EXPECT_EQ(line.what, r.asked) << r.name;
        args options;
        // An option without a value has an empty one, hence "--all=" in the rows.
        for (const auto& o : line.options) options.push_back(o.name + "=" + o.value);
        EXPECT_EQ(options, r.options) << r.name;
        EXPECT_EQ(line.names, r.names) << r.name;
        EXPECT_EQ(line.unknown, r.unknown) << r.name;
        EXPECT_EQ(line.valuemissing, r.valuemissing) << r.name;
    }
    // Repeats are kept, so a tool can refuse them by their count; value gives the last one and is
    // null for an option not given.
    const commandline twice = readcommandline({"--pos", "a", "--pos", "b"}, false, {{"--pos", true}});
    EXPECT_EQ(twice.count("--pos"), 2u);
    EXPECT_EQ(*twice.value("--pos"), "b");
    EXPECT_EQ(twice.value("--all"), nullptr);
}

}  // namespace
}  // namespace rvk
