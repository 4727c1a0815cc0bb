// The kernel's records of processes, as Linux keeps them in /proc: the calls that read them, and
// the pure reading of their lines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rvk {

// A file as the kernel's records name it: the device of its file system and its inode.
struct fileid {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    bool operator==(const fileid&) const = default;
};

// One line of a process's maps, "START-END PERMS OFFSET MAJ:MIN INODE [PATH]" (the device in hex):
// where the mapping starts and what it maps (inode 0 for memory of no file). Nothing for a line
// of another shape. The path is neither needed nor trusted: it may hold spaces, " (deleted)" or
// anything that looks like the numbers before it.
struct mapping {
    std::uint64_t start = 0;
    fileid file;
};
std::optional<mapping> mapsline(std::string_view line);
// Each line of a maps file read as mapsline reads it, those of another shape left out.
std::vector<mapping> mappings(std::string_view maps);

// The mount and inode of a descriptor, from its fdinfo ("mnt_id:" and "ino:" lines, decimal);
// each is missing where the kernel does not give it (no "ino:" before Linux 5.14).
struct fdfields {
    std::optional<std::uint64_t> mount;
    std::optional<std::uint64_t> ino;
};
fdfields fdinfofields(std::string_view info);

// The device of each mount by its id, from a mountinfo: "ID PARENT MAJ:MIN ROOT POINT ..." (the
// device in decimal). Lines of another shape are passed over.
std::map<std::uint64_t, std::uint64_t> mountdevices(std::string_view mountinfo);

// What a descriptor's link text names when it is a file's: its path and whether that name has
// gone (the kernel adds " (deleted)"). Nothing for what has no path: pipes, sockets and the
// kernel's own objects ("pipe:[1234]", "anon_inode:[eventfd]").
struct linkedname {
    std::string path;
    bool deleted = false;
    bool operator==(const linkedname&) const = default;
};
std::optional<linkedname> linkedfile(std::string_view link);

// The records of the processes, read one at a time: a process may go between any two calls,
// and each call then gives nothing. A process is named as /proc names it: its number, or "self".
class procfs {
public:
    virtual ~procfs() = default;
    // The numbers of the processes there now, this one's among them.
    virtual std::vector<std::string> processes() = 0;
    // This process's number, as processes() gives it (which need not be its own getpid()).
    virtual std::string self() = 0;
    virtual std::optional<std::string> maps(const std::string& process) = 0;
    // The process's descriptors, by number; nothing where the user may not look.
    virtual std::optional<std::vector<std::string>> descriptors(const std::string& process) = 0;
    virtual std::optional<std::string> fdinfo(const std::string& process, const std::string& fd) = 0;
    virtual std::optional<std::string> fdlink(const std::string& process, const std::string& fd) = 0;
    virtual std::optional<std::string> mountinfo(const std::string& process) = 0;
    // The name of the process's mount namespace, the same for all processes in it.
    virtual std::optional<std::string> mountspace(const std::string& process) = 0;
    // The command name the system keeps for the process, as ps shows it.
    virtual std::optional<std::string> command(const std::string& process) = 0;

    // The system's own, in /proc.
    static std::unique_ptr<procfs> make();
};

}  // namespace rvk
