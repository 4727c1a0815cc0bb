// A machine's places held in memory, over a memoryfs whose paths are absolute ("/home/p/...",
// "C:\\Steam\\..."): the folders the system names, links between folders, and each folder seen
// as a root, as filesystem::make sees the disk. Its calls may come from several threads at once,
// as the search makes them; a folder may stop answering.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/places.h"
#include "support/memoryfs.h"

namespace rvk::test {

class fakeplaces final : public places {
public:
    explicit fakeplaces(memoryfs& fs) : fs_(fs) {}
    // Lets every call that waits on a stalled folder go, each finding nothing, and waits until
    // they have left.
    ~fakeplaces() override;
    fakeplaces(const fakeplaces&) = delete;
    fakeplaces& operator=(const fakeplaces&) = delete;

    std::string working = "/work";
    std::string program;             // empty: the system cannot tell
    std::vector<std::string> steam;  // what steamfolders() answers
    // A folder name that leads to another folder (a symbolic link, a junction, another case).
    std::map<std::string, std::string> links;
    // Names in Steam's lists that the system's paths cannot hold.
    std::vector<std::string> unconvertible;
    // Folders whose file system has stopped answering: a call that reaches one (to locate a
    // folder in it, or through a folder opened in it) never returns while the fake lives.
    std::vector<std::string> stalled;

    std::string workingfolder() override { return working; }
    std::string programfolder() override { return program; }
    std::vector<std::string> steamfolders() override { return steam; }
    std::optional<std::string> fromutf8(const std::string& text) override;
    // The path with '/' for every separator, links followed; a folder of the memoryfs only.
    std::optional<std::string> locate(const std::string& path) override;
    // The two joined by '/'.
    std::string join(const std::string& folder, const std::string& below) override;
    // The path with '/' between square brackets, so that a test sees which names came through here.
    std::string shown(const std::string& path) override;

    // The memoryfs seen from root: every path is root, a backslash and the path.
    std::unique_ptr<filesystem> open(const std::string& root);
    // Every root opened, in order; read it once the search is over.
    std::vector<std::string> opened;
    // How many calls are waiting on a stalled folder now.
    int waiting();

    // Each call of the fake and of a file system it opened, under one lock: false, after a
    // wait for the fake's end, when path lies in a stalled folder.
    bool answers(const std::string& path, std::unique_lock<std::mutex>& lock);
    std::mutex lock;
    memoryfs& fs() { return fs_; }

private:
    memoryfs& fs_;
    std::condition_variable changed_;
    bool ending_ = false;
    int waiting_ = 0;
};

}  // namespace rvk::test
