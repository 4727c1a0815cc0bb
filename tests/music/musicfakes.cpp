/*
 * Implements the fakes on virtual time, so that a test of minutes of music takes no real waiting.
 * Device and file calls stamp an entry with the clock's current time and push it into a log held
 * by reference, which is how one log can show the order of both kinds. The entry is made before
 * any check, so a call that then does nothing is still logged. Time moves only in sleep, whose
 * hook lets a test act between two steps of the loop.
 */
#include "music/musicfakes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace rvk::test {

void virtualclock::sleep(std::uint32_t ms) {
    sleeps.push_back(ms);
    now += ms;
    if (onsleep) onsleep(now);
    // Strictly past the limit and after the hook: with the default 600000 and sleeps of 100 ms,
    // the sleep ending at 600100 marks the runaway. With no flag set there is no check.
    if (now > limit && flag) {
        ranaway = true;
        *flag = false;
    }
}

void fakedevice::openfile(const std::wstring& path) {
    log_.push_back({clk_.now, L"open " + path});
    if (!file) return;
    std::ifstream in(filepath(path), std::ios::binary);
    if (!in) return;
    // Copied whole at the open, so removing the file later does not change what a test compares.
    openedbytes = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    open_ = true;
}

void fakedevice::openbytes(const void* data, std::size_t n) {
    log_.push_back({clk_.now, L"open bytes"});
    if (file) return;
    openedbytes = std::string(static_cast<const char*>(data), n);
    open_ = true;
}

void fakedevice::playfromstart() {
    log_.push_back({clk_.now, L"playfromstart"});
    if (!open_) return;  // a failed open: every later call does nothing
    playing_ = true;
    playedat_ = clk_.now;
    plays.push_back(clk_.now);
}

bool fakedevice::playing() {
    log_.push_back({clk_.now, L"playing"});
    if (status) return status();
    if (!open_) return true;  // cannot tell
    // The end is exclusive: a tune of 1000 ms started at 0 plays at 999 and is over at 1000.
    return playing_ && clk_.now < playedat_ + tunelength;
}

void fakedevice::stop() {
    log_.push_back({clk_.now, L"stop"});
    playing_ = false;
}

void fakedevice::close() {
    log_.push_back({clk_.now, L"close"});
    // openedbytes and plays are kept, so they can be checked after the close.
    open_ = false;
    playing_ = false;
}

std::vector<std::wstring> fakedevice::commands() const {
    std::vector<std::wstring> out;
    for (const logentry& e : log_)
        if (e.what.compare(0, 7, L"create ") != 0 && e.what.compare(0, 7, L"remove ") != 0) out.push_back(e.what);
    return out;
}

#ifdef _WIN32

bool scratchenvironment::createnew(const std::wstring& path, const void* data, std::size_t n) {
    log_.push_back({clk_.now, L"create " + path});
    bool ok = environment::system().createnew(path, data, n);
    created.push_back(ok);
    return ok;
}

void scratchenvironment::removefile(const std::wstring& path) {
    log_.push_back({clk_.now, L"remove " + path});
    environment::system().removefile(path);
}

std::filesystem::path filepath(const std::wstring& path) { return path; }

#else

bool scratchenvironment::createnew(const std::wstring& path, const void* data, std::size_t n) {
    log_.push_back({clk_.now, L"create " + path});
    // O_EXCL refuses any name that exists, a symbolic link (dangling or not) included.
    int fd = ::open(filepath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A short write counts as failure, as a failed open does.
    bool ok = fd >= 0 && ::write(fd, data, n) == static_cast<ssize_t>(n);
    if (fd >= 0) ::close(fd);
    created.push_back(ok);
    return ok;
}

void scratchenvironment::removefile(const std::wstring& path) {
    log_.push_back({clk_.now, L"remove " + path});
    ::unlink(filepath(path).c_str());
}

std::filesystem::path filepath(const std::wstring& path) {
    std::string s;
    // Keeps the low eight bits of each character: 0xE9 becomes the byte E9.
    for (wchar_t c : path) s += c == L'\\' ? '/' : static_cast<char>(static_cast<unsigned char>(c));
    return s;
}

#endif

}  // namespace rvk::test
