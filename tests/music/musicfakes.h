// Stand-ins for the music thread's services: a clock that only counts, a sequencer that plays a
// tune of a given length on that clock (from a file, as MCI does, or from the tune's bytes), and
// create-only and delete calls on a scratch folder, all writing into one log so that the order
// of device commands and file work can be checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "music/musicloop.h"

namespace rvk::test {

struct logentry {
    std::uint64_t at;   // virtual milliseconds
    std::wstring what;  // a device call ("open <path>", "playfromstart", "playing", "stop",
                        // "close"), or "create <path>" / "remove <path>"
};
using musiclog = std::vector<logentry>;

// Sleeping advances virtual time at once; a hook may act at the new time (clear the flag, as
// the main thread would). A loop that runs past limit has the flag cleared and is marked.
class virtualclock final : public clock {
public:
    void sleep(std::uint32_t ms) override;
    std::uint64_t ms() override { return now; }
    std::uint64_t now = 0;
    std::vector<std::uint32_t> sleeps;
    std::function<void(std::uint64_t)> onsleep;
    std::atomic<bool>* flag = nullptr;
    std::uint64_t limit = 600000;
    bool ranaway = false;
};

// A sequencer whose one tune lasts tunelength virtual milliseconds from each start. With
// needsfile it reads the file at the open as MCI would, and a missing file makes the open and
// all that follows fail; without, it takes the bytes it is handed.
class fakedevice final : public mididevice {
public:
    fakedevice(const virtualclock& clk, musiclog& log) : clk_(clk), log_(log) {}
    bool needsfile() const override { return file; }
    void openfile(const std::wstring& path) override;
    void openbytes(const void* data, std::size_t n) override;
    void playfromstart() override;
    bool playing() override;
    void stop() override;
    void close() override;

    bool file = true;
    std::uint64_t tunelength = 1000;
    // When set, the answer to every question whether the tune still plays.
    std::function<bool()> status;

    std::optional<std::string> openedbytes;  // the file as it was at the open, or the bytes
    std::vector<std::uint64_t> plays;        // virtual times of each start of an opened tune
    std::vector<std::wstring> commands() const;

private:
    const virtualclock& clk_;
    musiclog& log_;
    bool open_ = false;
    bool playing_ = false;
    std::uint64_t playedat_ = 0;
};

// Create-only and delete calls, logged; the temporary folder as given. On Windows they are the
// system's own; elsewhere, where the system's keep no file, calls of the same promise.
class scratchenvironment final : public environment {
public:
    scratchenvironment(const virtualclock& clk, musiclog& log) : clk_(clk), log_(log) {}
    std::optional<std::wstring> tempfolder() override { return folder; }
    bool createnew(const std::wstring& path, const void* data, std::size_t n) override;
    void removefile(const std::wstring& path) override;

    std::optional<std::wstring> folder;
    std::vector<bool> created;  // result of each createnew

private:
    const virtualclock& clk_;
    musiclog& log_;
};

// The file a path of the player's form names: on POSIX systems each character of the path
// stands for one byte of the name, and backslashes become slashes.
std::filesystem::path filepath(const std::wstring& path);

}  // namespace rvk::test
