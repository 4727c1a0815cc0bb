// 7rvk-digest FILE...: prints the digest of each file as the installer computes it, for filling in
// the expected digests of a new game release.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "buildconfig.h"
#include "console/commandline.h"
#include "platform/files.h"
#include "platform/process.h"
#include "verify/md5.h"

namespace {

// A file named on the command line, taken as the user wrote its name.
class namedfile final : public rvk::inputfile {
public:
    explicit namedfile(const char* name) : in_(name, std::ios::binary) {}
    bool isopen() const { return in_.is_open(); }
    std::int64_t length() override { return -1; }
    std::int64_t read(void* data, std::size_t n) override {
        // Reads of the digest's size bypass the stream's own buffer.
        in_.read(static_cast<char*>(data), static_cast<std::streamsize>(n));
        if (in_.bad()) return -1;
        return in_.gcount();
    }

private:
    std::ifstream in_;
};

}  // namespace

int main(int argc, char** argv) {
    rvk::startprocess();
    switch (rvk::readrequest(std::vector<std::string>(argv + 1, argv + argc), RVK_SLASH_OPTIONS)) {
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
    if (argc < 2) {
        std::cerr << "usage: 7rvk-digest FILE...\n";
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        namedfile file(argv[i]);
        if (!file.isopen()) {
            std::cerr << "7rvk-digest: cannot open " << argv[i] << "\n";
            status = 1;
            continue;
        }
        rvk::md5state state;
        rvk::md5file(state, file);  // a read error ends the digest as the end of the file would
        std::cout << rvk::md5hex(state) << "  " << argv[i] << "\n";
    }
    std::cout.flush();
    return std::cout ? status : 1;
}
