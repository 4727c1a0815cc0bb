// A look in a process of its own holds nothing of the installer's open: a child left behind on
// a mount that never answers must not keep the sound device, a pipe's reader or the game file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/lookout.h"
#include "support/scratch.h"

namespace rvk {
namespace {

std::string target(const std::string& link) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// This process's open descriptors, and where each leads ("pipe" for a pipe), one a line.
std::string openhere() {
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
}

TEST(lookout, AChildHoldsNothingOfTheCallersOpen) {
    test::scratch dir;
    dir.put("held", "x");
    const int held = ::open(dir.path("held").c_str(), O_RDONLY);  // as the game file may be
    ASSERT_GE(held, 0);
    const auto got = lookout::system().look({openhere}, std::chrono::seconds(10));
    ::close(held);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0]);
    // The standard streams on the null device, and one pipe: the way back.
    EXPECT_EQ(*got[0], "0=/dev/null\n1=/dev/null\n2=/dev/null\nN=pipe\n");
}

}  // namespace
}  // namespace rvk
