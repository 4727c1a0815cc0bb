// A machine's places held in memory, over a memoryfs whose paths are absolute ("/home/p/...",
// "C:\\Steam\\..."): the folders the system names, links between folders, and each folder seen
// as a root, as filesystem::make sees the disk.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/places.h"
#include "support/memoryfs.h"

namespace rvk::test {

class fakeplaces final : public places {
public:
    explicit fakeplaces(memoryfs& fs) : fs_(fs) {}

    std::string working = "/work";
    std::string program;             // empty: the system cannot tell
    std::vector<std::string> steam;  // what steamfolders() answers
    // A folder name that leads to another folder (a symbolic link, a junction, another case).
    std::map<std::string, std::string> links;
    // Names in Steam's lists that the system's paths cannot hold.
    std::vector<std::string> unconvertible;

    std::string workingfolder() override { return working; }
    std::string programfolder() override { return program; }
    std::vector<std::string> steamfolders() override { return steam; }
    std::optional<std::string> fromutf8(const std::string& text) override;
    // The path with '/' for every separator, links followed; a folder of the memoryfs only.
    std::optional<std::string> locate(const std::string& path) override;
    // The path with '/' between square brackets, so that a test sees which names came through here.
    std::string shown(const std::string& path) override;

    // The memoryfs seen from root: every path is root, a backslash and the path.
    std::unique_ptr<filesystem> open(const std::string& root);
    // Every root opened, in order.
    std::vector<std::string> opened;

private:
    memoryfs& fs_;
};

}  // namespace rvk::test
