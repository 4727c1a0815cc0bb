// Stand-ins for the platform services, for driving the logic in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/resources.h"

namespace rvk::test {

// Records each console command with how much output had been flushed when it ran.
class fakeconsole final : public console {
public:
    explicit fakeconsole(std::ostringstream* out = nullptr) : out_(out) {}
    void clear() override { note("cls"); }
    void setsize() override { note("mode"); }
    void waitkey() override { note("pause"); }

    struct event {
        std::string command;
        std::size_t outputbefore;  // bytes of output written before the command ran
    };
    std::vector<event> events;
    std::string commands() const;  // "cls,mode,pause"

private:
    void note(const char* what);
    std::ostringstream* out_;
};

// Returns at once and remembers what was asked. Time passes by the sleeps, and by perlook
// milliseconds at every look at the time (work that takes a while).
class fakeclock final : public clock {
public:
    void sleep(std::uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    std::uint64_t ms() override {
        const std::uint64_t t = now;
        now += perlook;
        return t;
    }
    std::vector<std::uint32_t> sleeps;
    std::uint64_t now = 0;
    std::uint64_t perlook = 0;
};

// A resource module holding given bytes, with any step made to fail on demand.
class fakeresources final : public resourcemodule {
public:
    enum class failat { none, find, size, load, lock };

    std::map<std::uint16_t, std::string> data;
    std::map<std::uint16_t, failat> failures;
    int frees = 0;

    // The program's real data files, read from disk.
    static fakeresources withprogramdata();

    handle find(std::uint16_t id) override;
    std::uint32_t size(handle resource) override;
    handle load(handle resource) override;
    const unsigned char* lock(handle loaded) override;
    void free(handle loaded) override;

private:
    failat failure(handle h) const;
};

std::string readfile(const std::string& path);

// The code of the errortype that f raises; 0 when it returns normally.
int codeof(const std::function<void()>& f);

}  // namespace rvk::test
