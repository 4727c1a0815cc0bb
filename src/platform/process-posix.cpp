#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/linktext-posix.h"
#include "platform/places.h"

namespace rvk {
namespace {

// Set for the run started in a terminal window, so that one whose terminal gave it no terminal
// after all does not start yet another.
constexpr const char* inwindow = "RVK_INWINDOW";

// Standard input as a file manager leaves it: closed, or the null device.
bool noinput() {
    struct stat in, null;
    if (::fstat(STDIN_FILENO, &in) != 0) return errno == EBADF;
    return S_ISCHR(in.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           in.st_rdev == null.st_rdev;
}

bool desktop() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// The words that have each terminal run program in folder, in the order they are tried: the
// Steam Deck's desktop and KDE's, GNOME's (its terminal, Console and Ptyxis), Xfce's, Debian's
// choice of the user's terminal (which promises -e alone, and starts in the folder it is started
// in), and xterm.
std::vector<std::vector<std::string>> terminals(const std::string& program, const std::string& folder) {
    return {
        {"/usr/bin/konsole", "--workdir", folder, "-e", program},
        {"/usr/bin/gnome-terminal", "--working-directory=" + folder, "--", program},
        {"/usr/bin/kgx", "--working-directory=" + folder, "--", program},
        {"/usr/bin/ptyxis", "--working-directory=" + folder, "--", program},
        {"/usr/bin/xfce4-terminal", "--working-directory=" + folder, "-x", program},
        {"/usr/bin/x-terminal-emulator", "-e", program},
        {"/usr/bin/xterm", "-e", program},
    };
}

bool runnable(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

void startprocess() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
    interrupts::atend(restoreconsole);
}

void takeconsolewindow() {
    if (!noinput() || ::isatty(STDOUT_FILENO) == 1 || !desktop()) return;
    if (const char* again = std::getenv(inwindow); again && *again) return;
    const std::string program = ownpath(), folder = places::system().workingfolder();
    if (program.empty() || program.front() != '/' || folder.empty()) return;
    if (::setenv(inwindow, "1", 1) != 0) return;
    // What startprocess ignores would stay ignored in the terminal and what it starts.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    for (const std::vector<std::string>& words : terminals(program, folder)) {
        if (!runnable(words.front())) continue;
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        ::execv(argv.front(), argv.data());
        // It could not be started after all: the next one.
    }
    ::unsetenv(inwindow);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace rvk
