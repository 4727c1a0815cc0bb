// Files relative to the game's root folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rvk {

// An existing file opened for in-place update: reading and writing raw bytes, never created,
// never truncated, open to other programs as well. Every operation says whether it succeeded.
class updatefile {
public:
    virtual ~updatefile() = default;  // closes the file if still open
    virtual std::int64_t length() = 0;                       // bytes in the file, -1 if unknown
    virtual bool seek(std::int64_t offset) = 0;              // absolute position
    virtual bool write(const void* data, std::size_t n) = 0; // all n bytes
    virtual bool read(void* data, std::size_t n) = 0;        // exactly n bytes
    virtual bool flush() = 0;                                // through to the disk
    virtual bool close() = 0;
};

// Paths are given as the installer names them, relative to the root folder with a backslash
// between the parts ("Data\\sharedassets0.assets"); the platform turns them into its own form.
class filesystem {
public:
    virtual ~filesystem() = default;
    // Whether the name exists, as a file, a folder or anything else.
    virtual bool exists(const std::string& path) = 0;
    // The existing file opened for update, or null when it cannot be opened so.
    virtual std::unique_ptr<updatefile> openupdate(const std::string& path) = 0;
    // The path in the platform's form, for opening standard streams on it.
    virtual std::string nativepath(const std::string& path) = 0;

    // The file system seen from root; an empty root is the working folder.
    static std::unique_ptr<filesystem> make(const std::string& root);
};

}  // namespace rvk
