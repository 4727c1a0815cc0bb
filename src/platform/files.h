// Files relative to the game's root folder: what the installer reads and the one file it updates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rvk {

// What a file was when it was looked at: which file it is, its length, the time of its last
// write and the time of its last change of any kind. The last is kept by the system and cannot
// be set back by a program, as the time of the last write can. Two equal stamps of one held
// file mean that nothing has written to it in between.
struct filestamp {
    std::uint64_t volume = 0;  // POSIX: the device; Windows: the volume's serial number
    std::uint64_t index = 0;   // POSIX: the inode; Windows: the file index
    std::int64_t length = -1;
    std::int64_t modified = 0;  // in the system's own units
    std::int64_t changed = 0;   // in the system's own units
    bool operator==(const filestamp&) const = default;
};

// Why a file could not be opened or written, told apart as far as a player needs to hear it:
// nothing by that name, another program has it, the user has not the rights, the file or its
// disk is read-only, its disk is full, the name stands for no regular file, the path no longer
// names the file that was opened (another program replaced it, renamed it away or put a link
// there), its disk stopped answering (no call came back within its bound), or anything else. number is the
// system's own error (errno; on Windows GetLastError), or what a system would give there when
// the refusal is the installer's own. holder names the program that has the file, where the
// refusal is "in use" and that program is known: its file name, UTF-8 as the system gives it (so
// not yet fit to be shown); on POSIX systems the command name the system keeps for the process,
// which is its file name's first 15 bytes (under wine the Windows program's). path names the
// file where the refusal is the rights or the read-only mark and a remedy is a command on it: its
// absolute path as the system names it (bytes, so not yet fit to be shown); empty where it is not
// known, and on Windows, whose remedies are clicks on the file the player is in front of.
enum class filecause { none, missing, inuse, denied, readonly, full, notregular, replaced, stalled, other };
struct fileerror {
    filecause cause = filecause::none;
    std::int64_t number = 0;
    std::string holder = {};
    std::string path = {};
    bool operator==(const fileerror&) const = default;
};

// What a name stands for. Links are followed: a link to a file is a file.
enum class entrykind { none, file, folder, other };

// An existing file opened for reading its raw bytes, shared with other programs.
class inputfile {
public:
    virtual ~inputfile() = default;     // closes the file
    virtual std::int64_t length() = 0;  // bytes in the file, -1 if unknown
    // Reads up to n bytes at the current position: the number read, 0 at the end of the file,
    // -1 on a read error.
    virtual std::int64_t read(void* data, std::size_t n) = 0;
    virtual filestamp stamp() {
        filestamp s;
        s.length = length();
        return s;
    }
    // Whether the file's disk stopped answering: a call did not come back within its bound, and
    // every call fails at once from then on (see watchedfile.h). Never for a file read directly.
    virtual bool stalled() const { return false; }
    // The system's error number (errno; on Windows GetLastError) of the last read that gave -1;
    // 0 when none did, or when the system gave none. Set on the thread that read; a caller on
    // another thread sees it once it has seen that read's -1.
    std::int64_t lastreaderror() const { return readerror_; }

protected:
    // What read returns on a failure: -1, with the system's number kept for lastreaderror.
    std::int64_t readfailed(std::int64_t number) {
        readerror_ = number;
        return -1;
    }

private:
    std::int64_t readerror_ = 0;
};

// Reads exactly n bytes; false when the file ends or a read fails first.
bool readexact(inputfile& file, void* data, std::size_t n);

// The asset file, held for the installer from the moment it is opened: it is read from the
// start, and no other program may open it for writing (a second installer included) until it is
// closed. Programs that only read it are not shut out until the write: writing needs write
// access, taken by startwrite when the write begins (on Windows for the file alone).
class updatefile : public inputfile {
public:
    ~updatefile() override = default;            // closes the file if still open
    virtual bool seek(std::int64_t offset) = 0;  // absolute position
    // Takes write access to the file that was opened, right before its first byte is written:
    // false when the file cannot be written (read-only, no rights, held by another program: on
    // POSIX systems any other process that has it open or mapped; on Windows any other program
    // that has it open or mapped, once waited for about 2 s, and any program that runs from the
    // root folder or below it, the game itself above all), or when its path no longer names the
    // file that was opened and read (renamed away, replaced, a link put in its place). Nothing has
    // been written then, and lasterror tells why.
    virtual bool startwrite() = 0;
    // Why startwrite refused.
    virtual fileerror lasterror() const { return {filecause::other, 0}; }
    // Another program that stands in the way of a write now, as far as it can be told before the
    // write (on POSIX systems any other process that has the file open or mapped; on Windows a
    // program running from the root folder or below it, the game above all): cause inuse, with its
    // name where it is known; cause none otherwise. startwrite looks again, and further.
    virtual fileerror holder() { return {}; }
    // Writes n bytes at the current position; returns how many reached the file (n on success).
    virtual std::size_t write(const void* data, std::size_t n) = 0;
    // The system's error number of the last write that put fewer bytes than asked (a full disk:
    // ENOSPC, ERROR_DISK_FULL); 0 when none did, or when the system gave none.
    std::int64_t lastwriteerror() const { return writeerror_; }
    virtual bool flush() = 0;  // through to the disk
    virtual bool close() = 0;

protected:
    // What write returns when it stops short: the bytes put, with the system's number kept for
    // lastwriteerror.
    std::size_t writefailed(std::size_t put, std::int64_t number) {
        writeerror_ = number;
        return put;
    }

private:
    std::int64_t writeerror_ = 0;
};

// Paths are given as the installer names them, relative to the root folder with a backslash
// between the parts ("Data\\sharedassets0.assets"); each implementation finds them its own way.
class filesystem {
public:
    virtual ~filesystem() = default;
    virtual entrykind kind(const std::string& path) = 0;
    // Whether the name exists, as a file, a folder or anything else.
    bool exists(const std::string& path) { return kind(path) != entrykind::none; }
    // The existing regular file (or a link to one) opened for reading raw bytes, or null when it
    // cannot be opened so. Folders, pipes and devices are never opened.
    virtual std::unique_ptr<inputfile> openread(const std::string& path) = 0;
    // The existing regular file (or a link to one) opened and held for update, or null when it
    // cannot be opened or is held by another installer; lasterror then tells why. Never
    // created, never truncated.
    virtual std::unique_ptr<updatefile> openupdate(const std::string& path) = 0;
    // Why the last openupdate that gave null failed.
    virtual fileerror lasterror() const { return {filecause::other, 0}; }
    // The names of the entries of the folder at path (an empty path: the root), as the system
    // gives them, in no particular order; none when it is no folder or cannot be read.
    virtual std::vector<std::string> names(const std::string& path) {
        static_cast<void>(path);
        return {};
    }

    // The file system of this machine seen from root; an empty root is the working folder.
    static std::unique_ptr<filesystem> make(const std::string& root);
};

// What a system error number (errno; on Windows GetLastError) met on opening or writing a file
// means to a player. On Windows, access denied to a folder or to a file marked read-only is told
// apart where the path is known.
fileerror fileerrorof(std::int64_t number);

// Whose rules decide who may write a file on this system, for telling a player what to do about a
// refusal: Windows' administrator rights and read-only attribute, or POSIX owners and permissions.
enum class filerules { windows, posix };
filerules localfilerules();

// A file named on a command line, exactly as it is written there (no other letter case is looked
// for), opened for reading its raw bytes and shared with other programs. Only a regular file, or
// a link to one, is opened: null otherwise, with why set.
std::unique_ptr<inputfile> opennamed(const std::string& name, fileerror& why);

// Creates an empty file by that name (UTF-8 text, as opennamed takes it) only if nothing has the
// name yet: a file, a link (never followed) or anything else there, or a folder that cannot be
// written, gives false and leaves it as it was. A new file of one's own in a folder that others
// can write, such as a sticky /tmp, cannot then be one they planted.
bool createnewfile(const std::string& name);

}  // namespace rvk
