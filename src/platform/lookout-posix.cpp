// Each look in a child process. A thread that waits in the kernel on a FUSE file system whose
// server has taken the request and never answers waits uninterruptibly: not even the process's
// own end stops it, so the program's main would return and the process would never end (the
// shell that started it waiting too). A child left so is only killed and forgotten; the
// program ends all the same, and the child with the mount's answer or its end.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/lookout.h"

namespace rvk {
namespace {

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

// Every descriptor from 3 on but keep.
void closeallbut(int keep) {
    const auto closefrom = [](unsigned from, unsigned to) {
        if (from > to) return;
        if (::close_range(from, to, 0) == 0) return;
        // A kernel before 5.9: one by one, as far as descriptors may go.
        const long most = ::sysconf(_SC_OPEN_MAX);
        const unsigned last = std::min<unsigned>(to, most > 0 && most < 65536 ? static_cast<unsigned>(most) : 65536);
        for (unsigned f = from; f <= last; ++f) ::close(static_cast<int>(f));
    };
    const auto k = static_cast<unsigned>(keep);
    if (keep < 3) return closefrom(3, ~0u);
    closefrom(3, k - 1);
    closefrom(k + 1, ~0u);
}

// In the child: the job's bytes after their length, then the child's end. Nothing of the
// parent's is ended on the way (no destructor, no handler at exit): _exit.
[[noreturn]] void runchild(const lookout::job& j, int fd) {
    // Out of the terminal's process group: an interrupt typed for the installer is the
    // installer's to handle, not its children's.
    ::setpgid(0, 0);
    // A child left behind must hold nothing of the parent's open: not the sound device or the
    // sound server's connection, not the standard streams (a pipe's reader would wait for it
    // after the installer's end). Only the pipe back is kept.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0)
        for (int stream = 0; stream <= 2; ++stream) ::dup2(null, stream);
    closeallbut(fd);
    std::string bytes;
    try {
        bytes = j();
    } catch (...) {
        ::_exit(1);
    }
    std::uint64_t n = bytes.size();
    char length[sizeof n];
    std::memcpy(length, &n, sizeof n);
    const bool ok = writeall(fd, length, sizeof length) && writeall(fd, bytes.data(), bytes.size());
    ::_exit(ok ? 0 : 1);
}

struct child {
    pid_t pid = -1;
    int fd = -1;
    std::string got;
};

// The job's bytes, when all that the child wrote is there.
std::optional<std::string> complete(const std::string& got) {
    std::uint64_t n = 0;
    if (got.size() < sizeof n) return std::nullopt;
    std::memcpy(&n, got.data(), sizeof n);
    if (got.size() - sizeof n != n) return std::nullopt;
    return got.substr(sizeof n);
}

class processlookout final : public lookout {
public:
    std::vector<std::optional<std::string>> look(std::vector<job> jobs, std::chrono::milliseconds bound) override {
        std::vector<std::optional<std::string>> results(jobs.size());
        std::vector<child> children(jobs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            int p[2];
            if (::pipe2(p, O_CLOEXEC) == 0) {
                const pid_t pid = ::fork();
                if (pid == 0) {
                    ::close(p[0]);
                    runchild(jobs[i], p[1]);
                }
                ::close(p[1]);
                if (pid > 0) {
                    children[i] = {pid, p[0], {}};
                    continue;
                }
                ::close(p[0]);
            }
            // No process to be had: the look is made here, without its bound.
            try {
                results[i] = jobs[i]();
            } catch (...) {}
        }
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            std::vector<pollfd> waiting;
            std::vector<std::size_t> whose;
            for (std::size_t i = 0; i < children.size(); ++i)
                if (children[i].fd >= 0) {
                    waiting.push_back({children[i].fd, POLLIN, 0});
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
                child& c = children[whose[k]];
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
                // Its bytes are all there, so it is ending: reaped if it has, else left to the
                // system with those that did not answer.
                ::waitpid(c.pid, nullptr, WNOHANG);
            }
        }
        for (child& c : children)
            if (c.fd >= 0) {
                ::kill(c.pid, SIGKILL);
                ::close(c.fd);
            }
        return results;
    }
};

}  // namespace

bool startunjoined(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

lookout& lookout::system() {
    static processlookout l;
    return l;
}

}  // namespace rvk
