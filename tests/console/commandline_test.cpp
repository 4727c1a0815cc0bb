// What a program's arguments ask for before any run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/commandline.h"

namespace rvk {
namespace {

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
        std::string shown;
        for (const auto& a : r.given) shown += "'" + a + "' ";
        EXPECT_EQ(readrequest(r.given, r.slashoptions), r.asked) << shown << r.slashoptions;
    }
}

}  // namespace
}  // namespace rvk
