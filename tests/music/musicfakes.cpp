#include "music/musicfakes.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace rvk::test {

void virtualclock::sleep(std::uint32_t ms) {
    sleeps.push_back(ms);
    now += ms;
    if (onsleep) onsleep(now);
    if (now > limit && flag) {
        ranaway = true;
        *flag = false;
    }
}

namespace {

void put(const std::wstring& text, wchar_t* reply, std::uint32_t replylength) {
    if (!reply || replylength == 0) return;
    std::size_t n = std::min<std::size_t>(text.size(), replylength - 1);
    text.copy(reply, n);
    reply[n] = L'\0';
}

}  // namespace

void fakedevice::send(const wchar_t* command, wchar_t* reply, std::uint32_t replylength) {
    std::wstring c = command;
    log_.push_back({clk_.now, c});
    const std::wstring open = L"open ", tail = L" type sequencer alias bgm";
    if (c.compare(0, open.size(), open) == 0 && c.size() > open.size() + tail.size() &&
        c.compare(c.size() - tail.size(), tail.size(), tail) == 0) {
        std::wstring path = c.substr(open.size(), c.size() - open.size() - tail.size());
        std::ifstream in(std::filesystem::path(narrowpath(path)), std::ios::binary);
        if (in) {
            openedbytes = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            open_ = true;
        }
        return;
    }
    if (!open_) return;  // a failed open: every later command fails and replies nothing
    if (c == L"seek bgm to start") {
        playing_ = false;
    } else if (c == L"play bgm") {
        playing_ = true;
        playedat_ = clk_.now;
        plays.push_back(clk_.now);
    } else if (c == L"status bgm mode") {
        if (status) {
            if (auto r = status()) put(*r, reply, replylength);
            return;
        }
        bool ended = !playing_ || clk_.now >= playedat_ + tunelength;
        put(ended ? L"stopped" : L"playing", reply, replylength);
    } else if (c == L"stop bgm") {
        playing_ = false;
    } else if (c == L"close bgm") {
        open_ = false;
    }
}

std::vector<std::wstring> fakedevice::commands() const {
    std::vector<std::wstring> out;
    for (const logentry& e : log_)
        if (e.what.compare(0, 7, L"create ") != 0 && e.what.compare(0, 7, L"remove ") != 0) out.push_back(e.what);
    return out;
}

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

}  // namespace rvk::test
