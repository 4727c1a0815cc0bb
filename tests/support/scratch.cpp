/*
 * Gives a test its own folder under the system's temporary directory: the constructor makes it,
 * put and sparse fill it, and the destructor removes it. Paths are taken relative to that folder,
 * except by readat, which opens the path as given.
 */
#include "support/scratch.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "support/fakes.h"

namespace rvk::test {

namespace fs = std::filesystem;

scratch::scratch() {
    static std::atomic<unsigned> serial{0};
    std::random_device rd;
    fs::path base = fs::temp_directory_path();
    for (;;) {
        // The serial keeps names apart within one process even if the random numbers repeat;
        // create_directory returns false for a folder that already exists, and the loop then tries
        // another name.
        fs::path p = base / ("rvk-test-" + std::to_string(rd()) + "-" + std::to_string(serial++));
        if (fs::create_directory(p)) {
            root_ = p;
            return;
        }
    }
}

scratch::~scratch() {
    std::error_code ec;
    // Read-only files left by a test must not keep the folder alive.
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // With ec passed, a failed removal does not throw out of the destructor.
    fs::remove_all(root_, ec);
}

void scratch::put(const std::string& relative, const std::string& bytes) const {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string scratch::get(const std::string& relative) const { return readfile(path(relative)); }

void scratch::sparse(const std::string& relative, std::int64_t length, const std::string& bytes,
                     std::int64_t at) const {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    { std::ofstream create(p, std::ios::binary | std::ios::trunc); }
    // resize_file needs an existing file, hence the empty one created and closed just before.
    fs::resize_file(p, static_cast<std::uintmax_t>(length));
    if (!bytes.empty()) {
        // Opening with in as well as out keeps the length just set; out alone would truncate the
        // file to nothing.
        std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(at);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + p.string());
    }
}

std::string readat(const std::string& path, std::int64_t offset, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    // Near the end fewer than n bytes arrive, and the zero filler behind them is cut off: 20 asked
    // with 10 left gives 10.
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
}

}  // namespace rvk::test
