// Scratch folders for tests: a fresh game root that goes away with the test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace rvk::test {

class scratch {
public:
    scratch();
    ~scratch();
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }
    // Writes bytes to root/relative, making folders on the way.
    void put(const std::string& relative, const std::string& bytes) const;
    std::string get(const std::string& relative) const;
    // A sparse file of the given length with the given bytes at the given offsets.
    void sparse(const std::string& relative, std::int64_t length, const std::string& bytes = {},
                std::int64_t at = 0) const;

private:
    std::filesystem::path root_;
};

// Bytes of a file from offset on, n of them.
std::string readat(const std::string& path, std::int64_t offset, std::size_t n);

}  // namespace rvk::test
