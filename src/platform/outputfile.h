// The file a tool writes its result to: what the name given for it leads to, and a new file made
// beside that, which takes its place as a whole once it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rvk {

// What a name given for the output leads to, its links followed.
enum class outputkind {
    none,        // nothing by that name: the output is made new
    file,        // a regular file, which is replaced
    notfile,     // a folder, a device (/dev/null; CON, NUL on Windows), a pipe, a socket
    console,     // the file the program's standard output or standard error goes to, by any name
    systemlink,  // a link the system makes for a file some process has open (/dev/stdout, /dev/fd/N)
    unresolved,  // a link that leads to nothing, or through too many links (a loop)
};
struct outputplace {
    outputkind kind = outputkind::none;
    // The name of the file that is replaced (UTF-8): the name given, or where its links end.
    std::string path;
    bool operator==(const outputplace&) const = default;
};

// Why the output could not be written: what was being done, and the cause as the system's error
// number tells it. number is that error (errno; on Windows GetLastError), 0 when it gave none.
enum class writestep { create, write, replace };
enum class writecause {
    none,
    full,
    quota,
    toolarge,
    denied,
    readonly,
    missing,
    nametoolong,
    badname,
    inuse,
    device,
    other
};
struct writeerror {
    writestep step = writestep::create;
    writecause cause = writecause::none;
    std::int64_t number = 0;
    bool operator==(const writeerror&) const = default;
};

// A new file under way, beside the file it is to replace. Until finish has put it in place, the
// file at its path is as it was.
class outputfile {
public:
    virtual ~outputfile() = default;  // removes the new file unless it took its path's place
    // Appends n bytes: false when they did not all reach the file; every write after one that
    // failed fails too.
    virtual bool write(const void* data, std::size_t n) = 0;
    // Puts the file, written through to the disk, in its path's place in one step (replacing the
    // file there): false when any write failed or that could not be done.
    virtual bool finish() = 0;
    // Why the last write or finish that gave false failed.
    virtual writeerror lasterror() const = 0;
};

// The outputs as this system finds and makes them.
class outputfiles {
public:
    virtual ~outputfiles() = default;
    // Whether the two names lead to one existing file, as the system resolves them: for files whose
    // identities the file seam cannot tell.
    virtual bool same(const std::string& a, const std::string& b) = 0;
    // What the name leads to: only a regular file is ever replaced, and never the program's own
    // standard output or error.
    virtual outputplace find(const std::string& name) = 0;
    // A new file in path's folder, hidden, under a name that was nobody's (made new, never over a
    // name that is there) and fits the system's limit however long path's own name is; null when
    // it cannot be made, with why set.
    virtual std::unique_ptr<outputfile> create(const std::string& path, writeerror& why) = 0;

    // This system's.
    static std::unique_ptr<outputfiles> make();
};

// The name of the new file made beside a file named name (its last part, UTF-8): a dot, as much
// of name as fits and then tag, in at most most units of the system's names (bytes; with utf16,
// UTF-16 units, as Windows counts them), never cutting a character in two.
std::string partname(const std::string& name, const std::string& tag, std::size_t most, bool utf16);

}  // namespace rvk
