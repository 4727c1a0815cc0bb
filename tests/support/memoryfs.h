// A file system held in memory, beside the real ones, so that a whole run or a single write can
// be driven without a disk: files are sparse (a stand-in asset file of hundreds of megabytes
// costs only the bytes written into it), and every request is noted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace rvk {

// Bytes of a file: a length, zero everywhere except where something was written.
class sparsebytes {
public:
    std::int64_t length() const { return length_; }
    void write(std::int64_t at, const char* data, std::size_t n);
    void read(std::int64_t at, char* data, std::size_t n) const;
    std::string read(std::int64_t at, std::size_t n) const;
    // Makes the file n bytes long; bytes past the end are dropped, new bytes are zero.
    void resize(std::int64_t n);

private:
    std::int64_t length_ = 0;
    std::map<std::int64_t, std::string> extents_;  // written stretches, none overlapping
};

class memoryfs final : public filesystem {
public:
    // Paths as the installer names them; a slash is taken as a backslash. Folders on the way
    // to a file exist by themselves.
    void put(const std::string& path, const std::string& bytes);
    // A file of the given length, zero but for bytes at offset at.
    void sparse(const std::string& path, std::int64_t length, const std::string& bytes = {}, std::int64_t at = 0);
    void folder(const std::string& path);
    // Something that is neither a file nor a folder (a pipe, a device).
    void special(const std::string& path);
    void remove(const std::string& path);
    // A second name for an existing file, as a hard link or another spelling of its name gives.
    void link(const std::string& existing, const std::string& path);
    // Gives the file at from the name to, in place of whatever had it; a file held under from
    // stays held (the held file is the file, not its name).
    void rename(const std::string& from, const std::string& to);
    // A read-only file: it is held and read, and refuses the write.
    void readonly(const std::string& path, bool on = true);

    // What a file does wrong on purpose, for the writer's failure paths.
    struct faults {
        std::int64_t room = -1;  // bytes the file takes in all before writes fail (-1: any)
        bool flushfails = false;
        // Once the file was written, a read that takes the byte at this offset sees it with one bit
        // changed (-1: none), as a disk that lost it would hand it back.
        std::int64_t readbackflip = -1;
        std::function<void(std::int64_t at, std::size_t n)> afterwrite;  // called after each write
        std::function<void(std::int64_t at, std::size_t n)> afterread;   // after each read of a held file
        // Every read of the file, held or not (a tester's files), fails with readerror from byte
        // failat on (see below), as a disk with a bad block there does.
        // Reads stop short of byte failat: a read from it on fails with the system error
        // readerror (EIO), one that would reach it delivers the bytes before it (-1: none).
        std::int64_t failat = -1;
        std::int64_t readerror = 5;
        std::int64_t endat = -1;  // a held file's reads find its end here, short of its length (-1: none)
        fileerror openerror;      // the open fails so (a cause other than none)
        fileerror writeerror;     // startwrite refuses so: another program has it, say
        bool seenearly = false;   // and an inuse writeerror is what holder() tells before the write
    };
    faults& fault(const std::string& path);
    // Whether an installer holds the file now.
    bool held(const std::string& path) const;

    // The whole file (for small ones), or n bytes of it from at.
    std::string get(const std::string& path) const;
    std::string get(const std::string& path, std::int64_t at, std::size_t n) const;
    std::int64_t length(const std::string& path) const;
    sparsebytes& bytes(const std::string& path);

    // Every request in order: "kind P", "read P", "text P", "update P".
    std::vector<std::string> asked;

    entrykind kind(const std::string& path) override;
    std::unique_ptr<inputfile> openread(const std::string& path) override;
    std::unique_ptr<updatefile> openupdate(const std::string& path) override;
    // The names right below path, of files and folders alike (folders on the way to a file too).
    std::vector<std::string> names(const std::string& path) override;
    // Why the last openupdate gave null: missing, held (by another installer), no regular file,
    // or the fault set for it.
    fileerror lasterror() const override { return lasterror_; }

    struct node {
        entrykind kind = entrykind::file;
        bool readonly = false;
        bool held = false;
        sparsebytes bytes;
        faults fault;
        std::uint64_t id = 0;       // the file's identity, one per file made
        std::int64_t modified = 0;  // the stamp's time of the last write, which a program may set
        std::int64_t changed = 0;   // the stamp's time of the last change of any kind
        // Reads of the held file that found its end or failed: a reader that got one is done
        // with the file, so that a test may change it from then on without racing the reader.
        std::atomic<int> readsended{0};
    };
    // A change by another program, as a stamp sees it.
    void touch(const std::string& path);
    // The time of the last write set to a time of the caller's choice, as "touch -r" does; the
    // time of the last change moves on all the same.
    void settime(const std::string& path, std::int64_t modified);
    const node& info(const std::string& path) const;

private:
    static std::string key(const std::string& path);
    const node* find(const std::string& path) const;
    entrykind lookup(const std::string& key) const;
    std::shared_ptr<node> made(entrykind kind);
    std::map<std::string, std::shared_ptr<node>> nodes_;
    std::uint64_t made_ = 0;
    std::int64_t clock_ = 0;  // every change of a file moves it on
    fileerror lasterror_;
};

// A file system that hands every call on to another, the reason for an open's failure included;
// a fake derives from it and changes only the calls it is about.
class forwardingfs : public filesystem {
public:
    explicit forwardingfs(filesystem& inner) : inner_(inner) {}
    entrykind kind(const std::string& path) override { return inner_.kind(path); }
    std::unique_ptr<inputfile> openread(const std::string& path) override { return inner_.openread(path); }
    std::unique_ptr<updatefile> openupdate(const std::string& path) override { return inner_.openupdate(path); }
    fileerror lasterror() const override { return inner_.lasterror(); }
    std::vector<std::string> names(const std::string& path) override { return inner_.names(path); }

protected:
    filesystem& inner_;
};

}  // namespace rvk
