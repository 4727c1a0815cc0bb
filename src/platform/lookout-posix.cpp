// Each look in a probe: this program started again, by posix_spawn, to answer one request and
// end. A thread that waits in the kernel on a FUSE file system whose server has taken the request
// and never answers waits uninterruptibly: not even the process's own end stops it, so the
// program's main would return and the process would never end (the shell that started it waiting
// too). A probe left so is killed; it ends with the mount's answer or its end, and is reaped then.
//
// The installer has threads (the music's, FluidSynth's, the digest's reader) when it looks, so no
// code of its own may run in a child between fork and exec: posix_spawn starts the probe, with
// every signal's default action, none blocked, a process group of its own, and only the null
// device and the pipe back as its descriptors. The probes of one look share one group: one kill
// ends them all, and one thread reaps them as they end.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/interrupts.h"
#include "platform/linktext-posix.h"
#include "platform/lookout.h"
#include "platform/quietthread-posix.h"
#include "platform/quietthread.h"

namespace rvk {
namespace {

// The argument that makes the program a probe: none a player would type.
constexpr const char* probeflag = "--rvk-probe";

bool writeall(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// The answer's bytes, when all that the probe wrote is there: its length, then the bytes.
std::optional<std::string> complete(const std::string& got) {
    std::uint64_t n = 0;
    if (got.size() < sizeof n) return std::nullopt;
    std::memcpy(&n, got.data(), sizeof n);
    if (got.size() - sizeof n != n) return std::nullopt;
    return got.substr(sizeof n);
}

// The process groups of the looks whose probes are not all reaped, for the interrupt's undo:
// 0 a free slot, -1 one taken by a look that has no probe yet. A group's number is let go before
// its last probe is reaped, while that probe still holds it, so that a kill never reaches a group
// that took the number since.
constexpr std::size_t mostgroups = 64;
std::atomic<pid_t> groups[mostgroups];
static_assert(std::atomic<pid_t>::is_always_lock_free, "the interrupt's undo reads the groups");

// Kills every probe: async-signal-safe, for an interrupt that ends the run.
void endprobes() {
    for (std::atomic<pid_t>& g : groups)
        if (const pid_t id = g.load(); id > 0) ::kill(-id, SIGKILL);
}

std::optional<std::size_t> takeslot() {
    // Registered with the first look, after the process's set-up: the undos run the last first,
    // so the probes are ended before the run's own undo (the terminal given back).
    static std::once_flag registered;
    std::call_once(registered, [] { interrupts::atend(endprobes); });
    for (std::size_t i = 0; i < mostgroups; ++i) {
        pid_t none = 0;
        if (groups[i].compare_exchange_strong(none, -1)) return i;
    }
    return std::nullopt;
}

// The probes of one look, shared by the look and the thread that reaps them.
struct probegroup {
    explicit probegroup(std::size_t s) : slot(s) {}
    const std::size_t slot;
    std::mutex m;
    std::condition_variable started;
    bool starting = true;     // while the look starts its probes
    pid_t id = 0;             // the first probe's pid
    std::size_t members = 0;  // probes not reaped yet
};

// Reaps the group's probes as they end, the last one too, however long it takes: a probe killed
// while it waits on a mount that does not answer ends only with the mount's answer or its end.
// It waits until all are started: until then the first probe, ended or not, holds the group's
// number for those that join it.
void reap(const std::shared_ptr<probegroup>& g) {
    {
        std::unique_lock lock(g->m);
        g->started.wait(lock, [&] { return !g->starting; });
        if (g->members == 0) return;
    }
    for (;;) {
        siginfo_t ended{};
        if (::waitid(P_PGID, static_cast<id_t>(g->id), &ended, WEXITED | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            // None left to wait for (reaped elsewhere): the number is no longer the group's.
            const std::lock_guard lock(g->m);
            g->members = 0;
            groups[g->slot].store(0);
            return;
        }
        bool last = false;
        {
            const std::lock_guard lock(g->m);
            last = --g->members == 0;
            if (last) groups[g->slot].store(0);
        }
        siginfo_t gone{};
        while (::waitid(P_PID, static_cast<id_t>(ended.si_pid), &gone, WEXITED) != 0 && errno == EINTR) {}
        if (last) return;
    }
}

// The probes' first argument (what ps shows): the program's own path, or its name where that
// cannot be had. The probe itself is started from /proc/self/exe, the image running now,
// whatever has become of its file since.
std::string probename() {
    std::string path = ownpath();
    return path.empty() ? std::string("7rvk-installer") : path;
}

// Starts the probe for r in group (0: a group of its own), its standard output the pipe's end
// out; its pid, or -1.
pid_t spawnprobe(const lookout::request& r, pid_t group, int out) {
    std::vector<std::string> words{probename(), probeflag, std::to_string(::getpid())};
    words.insert(words.end(), r.begin(), r.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return -1;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawn_file_actions_t files;
    if (posix_spawn_file_actions_init(&files) != 0) {
        posix_spawnattr_destroy(&attr);
        return -1;
    }
    pid_t pid = -1;
    // Out of the terminal's process group, too: an interrupt typed for the installer is the
    // installer's to handle, and its undo ends the probes. Nothing of the installer's stays open
    // in a probe (not the sound device, not the game file, not a pipe a reader waits on).
    const bool set =
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP) == 0 &&
        posix_spawnattr_setsigdefault(&attr, &all) == 0 && posix_spawnattr_setsigmask(&attr, &none) == 0 &&
        posix_spawnattr_setpgroup(&attr, group) == 0 &&
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&files, out, STDOUT_FILENO) == 0 &&
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1) == 0;
    if (set && posix_spawn(&pid, "/proc/self/exe", &files, &attr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    return set ? pid : -1;
}

struct probe {
    int fd = -1;  // the pipe from it while its answer is not all there
    std::string got;
};

class processlookout final : public lookout {
public:
    std::vector<std::optional<std::string>> look(const std::vector<request>& requests, const answerer& answer,
                                                 std::chrono::milliseconds bound) override {
        std::vector<std::optional<std::string>> results(requests.size());
        std::vector<probe> probes(requests.size());
        std::vector<std::size_t> here;  // the requests no probe could be had for
        const std::optional<std::size_t> slot = requests.empty() ? std::nullopt : takeslot();
        std::shared_ptr<probegroup> g;
        if (slot) {
            g = std::make_shared<probegroup>(*slot);
            if (!startthread([g] { reap(g); }).letgo()) {
                groups[*slot].store(0);
                g.reset();
            }
        }
        {
            // An interrupt waits until each probe is in the group that its undo kills.
            const outsideblocked blocked;
            for (std::size_t i = 0; i < requests.size(); ++i) {
                if (holdszero(requests[i])) continue;
                int p[2];
                if (!g || ::pipe2(p, O_CLOEXEC) != 0) {
                    here.push_back(i);
                    continue;
                }
                const pid_t pid = spawnprobe(requests[i], g->id, p[1]);
                ::close(p[1]);
                if (pid <= 0) {
                    ::close(p[0]);
                    here.push_back(i);
                    continue;
                }
                const std::lock_guard lock(g->m);
                if (g->members++ == 0) {
                    g->id = pid;
                    groups[g->slot].store(pid);
                }
                probes[i].fd = p[0];
            }
            if (g) {
                const std::lock_guard lock(g->m);
                if (g->members == 0) groups[g->slot].store(0);
                g->starting = false;
                g->started.notify_all();
            }
        }
        // No probe to be had: the look is made here, without its bound.
        for (std::size_t i : here) {
            try {
                results[i] = answer(requests[i]);
            } catch (...) {}
        }
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            std::vector<pollfd> waiting;
            std::vector<std::size_t> whose;
            for (std::size_t i = 0; i < probes.size(); ++i)
                if (probes[i].fd >= 0) {
                    waiting.push_back({probes[i].fd, POLLIN, 0});
                    whose.push_back(i);
                }
            if (waiting.empty()) break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const int ready = ::poll(waiting.data(), waiting.size(), static_cast<int>(left.count()) + 1);
            if (ready < 0 && errno != EINTR) break;
            for (std::size_t k = 0; k < waiting.size(); ++k) {
                if (waiting[k].revents == 0) continue;
                probe& c = probes[whose[k]];
                char buf[16384];
                const ssize_t n = ::read(c.fd, buf, sizeof buf);
                if (n > 0) {
                    c.got.append(buf, static_cast<std::size_t>(n));
                    continue;
                }
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                ::close(c.fd);
                c.fd = -1;
                results[whose[k]] = complete(c.got);
            }
        }
        bool unanswered = false;
        for (probe& c : probes)
            if (c.fd >= 0) {
                unanswered = true;
                ::close(c.fd);
            }
        if (unanswered) {
            // The group's number is still its own while a probe of it is not reaped (and a look
            // that has no group has no probe).
            const std::lock_guard lock(g->m);
            if (g->members > 0) ::kill(-g->id, SIGKILL);
        }
        return results;
    }
};

}  // namespace

std::optional<int> answerprobe(int argc, char** argv, const lookout::answerer& answer) {
    if (argc < 2 || std::strcmp(argv[1], probeflag) != 0) return std::nullopt;
    if (argc < 3) return 2;
    char* end = nullptr;
    const long parent = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0') return 2;
#ifdef __linux__
    // The installer's end is the probe's, however it ends (SIGKILL too, which no undo sees); an
    // installer gone before this line is seen by its pid no longer being the parent's.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Started from /proc/self/exe, the probe would be shown as "exe": it takes the program's name.
    const char* slash = std::strrchr(argv[0], '/');
    ::prctl(PR_SET_NAME, slash ? slash + 1 : argv[0]);
#endif
    if (::getppid() != static_cast<pid_t>(parent)) return 1;
    std::string bytes;
    try {
        bytes = answer(lookout::request(argv + 3, argv + argc));
    } catch (...) {
        return 1;
    }
    const std::uint64_t n = bytes.size();
    char length[sizeof n];
    std::memcpy(length, &n, sizeof n);
    return writeall(STDOUT_FILENO, length, sizeof length) && writeall(STDOUT_FILENO, bytes.data(), bytes.size()) ? 0
                                                                                                                 : 1;
}

lookout& lookout::system() {
    static processlookout l;
    return l;
}

}  // namespace rvk
