// 7rvk-convert [--pos FILE] [--all] TABLE [OUTPUT]: converts a tester's table as test mode converts
// it, writes the game's form to OUTPUT when given, and reports in Chinese what was kept, what was
// dropped and why, and whether test mode would write the table. No game file is touched.
// 7rvk-convert --locate GAMEFILE: the region of the text asset in a game file, as pos.txt takes it.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "buildconfig.h"
#include "console/convert.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

class filesink final : public rvk::tablesink {
public:
    explicit filesink(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
    bool isopen() const { return out_.is_open(); }
    std::ostream& stream() override { return out_; }
    bool close() override {
        out_.close();
        return !out_.fail();
    }

private:
    std::ofstream out_;
};

class diskoutputs final : public rvk::outputfiles {
public:
    bool same(const std::string& a, const std::string& b) override {
        std::error_code e;
        return std::filesystem::equivalent(a, b, e) && !e;
    }
    std::unique_ptr<rvk::tablesink> create(const std::string& path) override {
        auto sink = std::make_unique<filesink>(path);
        if (!sink->isopen()) return nullptr;
        return sink;
    }
};

}  // namespace

int main(int argc, char** argv) {
    rvk::startprocess();
    const rvk::convertcommand command{std::vector<std::string>(argv + 1, argv + argc), false, RVK_VERSION_TEXT};
    auto fs = rvk::filesystem::make("");
    diskoutputs files;
    return rvk::runconvert(command, *fs, files, rvk::consoleout(), rvk::consoleerr());
}
