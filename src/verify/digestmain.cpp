// 7rvk-digest FILE...: prints the digest of each file as the installer computes it, for filling in
// the expected digests of a new game release.
#include <fstream>
#include <iostream>
#include <memory>

#include "errortype.h"
#include "verify/md5.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: 7rvk-digest FILE...\n";
        return 2;
    }
    int status = 0;
    std::unique_ptr<char[]> buffer(new char[rvk::md5streambuffer]);
    for (int i = 1; i < argc; ++i) {
        std::ifstream stream;
        stream.rdbuf()->pubsetbuf(buffer.get(), static_cast<std::streamsize>(rvk::md5streambuffer));
        stream.open(argv[i], std::ios::binary);
        rvk::md5state state;
        try {
            rvk::md5file(state, stream);
        } catch (const rvk::errortype&) {
            std::cerr << "7rvk-digest: cannot open " << argv[i] << "\n";
            status = 1;
            continue;
        }
        std::cout << rvk::md5hex(state) << "  " << argv[i] << "\n";
    }
    std::cout.flush();
    return std::cout ? status : 1;
}
