// The probes of the system's lookout on POSIX systems: fresh processes of this program that hold
// nothing of the caller's open, start with every signal's default, none blocked, in a group of
// their own; one that does not answer in time is killed and reaped, and one that answers leaves
// no zombie behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/interrupts-undo.h"
#include "platform/lookout.h"
#include "support/probeanswers.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using namespace std::chrono_literals;

std::string target(const std::string& link) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// The probe's open descriptors, and where each leads ("pipe" for a pipe), one a line.
const test::probeanswer fds("fds", [](const lookout::request&) {
    std::string open;
    DIR* d = ::opendir("/proc/self/fd");
    const std::string own = std::to_string(::dirfd(d));
    while (const dirent* e = ::readdir(d)) {
        const std::string fd = e->d_name;
        if (fd == "." || fd == ".." || fd == own) continue;
        const std::string to = target("/proc/self/fd/" + fd);
        open += (std::stoi(fd) <= 2 ? fd : "N") + "=" + (to.starts_with("pipe:") ? "pipe" : to) + "\n";
    }
    ::closedir(d);
    return open;
});

// The lines of /proc/self/status that name the signals blocked and ignored, and the probe's pid,
// group, session and parent.
const test::probeanswer state("state", [](const lookout::request&) {
    std::ifstream status("/proc/self/status");
    std::string said;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) said += line + "\n";
    return said + std::to_string(::getpid()) + " " + std::to_string(::getpgrp()) + " " + std::to_string(::getsid(0)) +
           " " + std::to_string(::getppid());
});

// Its pid, written to the file the request names, then no answer for ten minutes.
const test::probeanswer hang("hang", [](const lookout::request& r) {
    std::ofstream(r.at(1)) << ::getpid() << std::flush;
    std::this_thread::sleep_for(10min);
    return std::string("woke");
});

// Its pid.
const test::probeanswer pid("pid", [](const lookout::request&) { return std::to_string(::getpid()); });

// A process's state letter (R, S, D, Z, ...) from /proc, or nothing when there is no such process.
std::string stateof(pid_t p) {
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string all;
    if (!std::getline(stat, all)) return {};
    const std::size_t name = all.rfind(')');
    return name == std::string::npos || name + 2 >= all.size() ? std::string() : all.substr(name + 2, 1);
}

// This process's children that are zombies: ended and not reaped.
std::vector<pid_t> zombiechildren() {
    std::vector<pid_t> zombies;
    DIR* d = ::opendir("/proc");
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string all;
        if (!std::getline(stat, all)) continue;
        std::istringstream rest(all.substr(all.rfind(')') + 2));
        std::string letter;
        pid_t parent = 0;
        rest >> letter >> parent;
        if (parent == ::getpid() && letter == "Z") zombies.push_back(std::stoi(name));
    }
    ::closedir(d);
    return zombies;
}

// Whether every pid is gone (ended and reaped) within a time that ends, however slowly a loaded
// machine lets a killed process die and its reaper run.
bool allgone(const std::vector<pid_t>& pids) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        bool gone = true;
        for (pid_t p : pids) gone = gone && stateof(p).empty();
        if (gone || std::chrono::steady_clock::now() > until) return gone;
        std::this_thread::sleep_for(20ms);
    }
}

// The signals a line of /proc/self/status names ("SigIgn:\t..." and its mask in hexadecimal),
// but for the C library's own (those between the classic signals and SIGRTMIN): the C library
// has a child it starts ignore them until it installs their handlers again itself.
unsigned long long signalsin(const std::string& line) {
    unsigned long long mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    for (int sig = 32; sig < SIGRTMIN; ++sig) mask &= ~(1ull << (sig - 1));
    return mask;
}

TEST(lookout, AProbeHoldsNothingOfTheCallersOpen) {
    test::scratch dir;
    dir.put("held", "x");
    const int held = ::open(dir.path("held").c_str(), O_RDONLY);  // as the game file may be, without O_CLOEXEC
    ASSERT_GE(held, 0);
    const auto got = lookout::system().look({{"fds"}}, test::answerprobed, 20s);
    ::close(held);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0]);
    // Standard input and error on the null device, standard output the pipe back, and no other.
    EXPECT_EQ(*got[0], "0=/dev/null\n1=pipe\n2=/dev/null\n");
}

// The caller ignores one signal, catches another and blocks a third, as the installer does
// with its own: none of it reaches a probe, which is another program's image started anew. The
// probes of one look share a group, not the caller's, in the caller's session.
TEST(lookout, AProbeStartsWithEverySignalsDefaultInAGroupOfTheLooks) {
    struct sigaction ignore {
    }, catchit{}, oldignore{}, oldcatch{};
    ignore.sa_handler = SIG_IGN;
    catchit.sa_handler = [](int) {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &oldignore), 0);
    ASSERT_EQ(::sigaction(SIGHUP, &catchit, &oldcatch), 0);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
    const auto got = lookout::system().look({{"state"}, {"state"}}, test::answerprobed, 20s);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::sigaction(SIGHUP, &oldcatch, nullptr);
    ::sigaction(SIGUSR1, &oldignore, nullptr);

    ASSERT_EQ(got.size(), 2u);
    std::vector<std::vector<long>> ids;
    for (const auto& g : got) {
        ASSERT_TRUE(g);
        std::istringstream said(*g);
        std::string blk, ign;
        std::getline(said, blk);
        std::getline(said, ign);
        EXPECT_EQ(blk, "SigBlk:\t0000000000000000");
        EXPECT_EQ(signalsin(ign), 0u) << ign;
        long p = 0, group = 0, session = 0, parent = 0;
        said >> p >> group >> session >> parent;
        ids.push_back({p, group, session, parent});
    }
    EXPECT_EQ(ids[0][1], ids[0][0]) << "the first probe leads the look's group";
    EXPECT_EQ(ids[1][1], ids[0][0]) << "the second probe is in the first one's group";
    EXPECT_NE(ids[0][1], ::getpgrp()) << "a probe in the caller's group takes the terminal's interrupts";
    for (const auto& id : ids) {
        EXPECT_EQ(id[2], ::getsid(0));
        EXPECT_EQ(id[3], ::getpid());
    }
}

// A probe that does not answer within the bound is killed, then reaped: afterwards its pid
// names no process, neither a running one nor a zombie.
TEST(lookout, AProbeThatDoesNotAnswerIsKilledAndReaped) {
    test::scratch dir;
    const std::string pidfile = dir.path("pid");
    const auto start = std::chrono::steady_clock::now();
    const auto got = lookout::system().look({{"hang", pidfile}, {"pid"}}, test::answerprobed, 3s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0]);
    ASSERT_TRUE(got[1]);
    std::ifstream written(pidfile);
    pid_t hung = 0;
    ASSERT_TRUE(written >> hung) << "the probe never began its look";
    const pid_t answered = std::stoi(*got[1]);
    const bool gone = allgone({hung, answered});
    const std::string left = stateof(hung);
    if (!left.empty()) ::kill(hung, SIGKILL);  // not left for ten minutes
    EXPECT_TRUE(gone) << "the probe that did not answer is "
                      << (left == "Z" ? "a zombie: killed, never reaped" : "still there, state " + left);
    EXPECT_TRUE(zombiechildren().empty());
}

// An interrupt that ends the run while a look waits kills its probes, from the interrupt's own
// context (here called as the interrupt's handler calls it): the look ends as soon as they do.
TEST(lookout, AnInterruptsUndoKillsTheProbesOfALookUnderWay) {
    test::scratch dir;
    const std::string pidfile = dir.path("pid");
    const auto start = std::chrono::steady_clock::now();
    auto look = std::async(std::launch::async, [&] {
        return lookout::system().look({{"hang", pidfile}, {"hang", dir.path("other")}}, test::answerprobed, 60s);
    });
    // Both probes under way: a signal would wait until each is in the group its undo kills, a
    // call made here would not.
    pid_t hung = 0, other = 0;
    while (!((std::ifstream(pidfile) >> hung) && (std::ifstream(dir.path("other")) >> other)) &&
           std::chrono::steady_clock::now() - start < 20s)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(hung, 0) << "the probe never began its look";
    ASSERT_GT(other, 0) << "the other probe never began its look";
    runundos();
    const bool ended = look.wait_for(30s) == std::future_status::ready;
    if (!ended) ::kill(hung, SIGKILL), ::kill(other, SIGKILL);
    EXPECT_TRUE(ended) << "the look waited out its bound: the undo left its probes alone";
    EXPECT_EQ(look.get(), (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    EXPECT_TRUE(allgone({hung, other}));
}

// Probes that answer are reaped as they end: however many looks there were, no zombie stays.
TEST(lookout, ProbesThatAnswerLeaveNoZombie) {
    std::vector<pid_t> probes;
    for (int n = 0; n < 5; ++n) {
        const auto got = lookout::system().look({{"pid"}, {"pid"}, {"pid"}}, test::answerprobed, 20s);
        for (const auto& g : got) {
            ASSERT_TRUE(g);
            probes.push_back(std::stoi(*g));
        }
    }
    EXPECT_TRUE(allgone(probes));
    EXPECT_TRUE(zombiechildren().empty());
}

}  // namespace
}  // namespace rvk
