// 7rvk-digest FILE...: prints the digest of each file as the installer computes it, for filling in
// the expected digests of a new game release.
#include <iostream>
#include <string>
#include <vector>

#include "buildconfig.h"
#include "console/commandline.h"
#include "platform/files.h"
#include "platform/process.h"
#include "programs/arguments.h"
#include "verify/md5.h"

namespace {

// Why a name gets no digest, for standard error.
std::string whynot(const rvk::fileerror& why) {
    switch (why.cause) {
    case rvk::filecause::missing: return "no such file";
    case rvk::filecause::notregular: return "not a regular file (a folder, a pipe or a device has no digest)";
    default: return "cannot be opened (system error " + std::to_string(why.number) + ")";
    }
}

int run(const std::vector<std::string>& names) {
    rvk::startprocess();
    switch (rvk::readrequest(names, RVK_SLASH_OPTIONS)) {
    case rvk::request::help:
        std::cout << "usage: 7rvk-digest FILE...\n"
                     "Prints the digest of each file as 7rvk-installer computes it (its MD5 in upper-case\n"
                     "hexadecimal), for the expected digests of a new game release.\n"
                     "  --help, -h"
                  << (RVK_SLASH_OPTIONS ? ", /?" : "")
                  << "  this text\n"
                     "  --version   the version\n";
        return std::cout.flush() ? 0 : 1;
    case rvk::request::version: std::cout << "7rvk-digest " RVK_VERSION_TEXT "\n"; return std::cout.flush() ? 0 : 1;
    case rvk::request::run: break;
    }
    if (names.empty()) {
        std::cerr << "usage: 7rvk-digest FILE...\n";
        return 2;
    }
    int status = 0;
    for (const std::string& name : names) {
        // Taken as the user wrote the name; only a regular file has a digest.
        rvk::fileerror why;
        auto file = rvk::opennamed(name, why);
        if (!file) {
            std::cerr << "7rvk-digest: " << name << ": " << whynot(why) << "\n";
            status = 1;
            continue;
        }
        // A digest of part of a file would pass for the file's: a read error gives none.
        rvk::md5state state;
        if (!rvk::md5file(state, *file)) {
            std::cerr << "7rvk-digest: " << name << ": read error, no digest\n";
            status = 1;
            continue;
        }
        std::cout << rvk::md5hex(state) << "  " << name << "\n";
    }
    std::cout.flush();
    return std::cout ? status : 1;
}

}  // namespace

int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }

// The Windows program starts here instead (it is linked with -municode): its arguments as wide
// characters, so that a file of any name has its digest whatever the console's code page.
int wmain(int argc, wchar_t** argv) { return run(utf8arguments(argc, argv)); }
