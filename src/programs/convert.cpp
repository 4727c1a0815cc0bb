// 7rvk-convert [--pos FILE] [--all] TABLE [OUTPUT]: converts a tester's table as test mode converts
// it, writes the game's form to OUTPUT when given, and reports in Chinese what was kept, what was
// dropped and why, and whether test mode would write the table. No game file is touched.
// 7rvk-convert --repair INPUT OUTPUT: a table a spreadsheet saved, back in the export form.
// 7rvk-convert --locate GAMEFILE: the region of the text asset in a game file, as pos.txt takes it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/convert.h"
#include "buildconfig.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "programs/arguments.h"

namespace {

// The converted table goes to a new file beside the output, which takes the output's place only
// once it is whole: an interrupted or failed conversion leaves the old output as it was.
// Names are UTF-8 text, as the file seam takes them (on Windows the arguments come as wide
// characters and go on as UTF-8).
std::filesystem::path pathof(const std::string& name) { return std::u8string(name.begin(), name.end()); }

class filesink final : public rvk::tablesink {
public:
    explicit filesink(std::filesystem::path path) : path_(std::move(path)) {
        // A name of its own beside the output, in the same folder (so that the rename stays on one
        // volume), hidden as a dot file on Linux.
        const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned n = 0; n < 100 && !out_.is_open(); ++n) {
            char suffix[48];
            std::snprintf(suffix, sizeof suffix, ".%llx-%u.part", stamp, n);
            temp_ = path_.parent_path() / (u8"." + path_.filename().u8string() + pathof(suffix).u8string());
            // Made new, never over a name that is there (another's file, a link planted in a
            // shared folder); only then opened, and only a file this sink made is ever removed.
            const std::u8string name = temp_.u8string();
            if (!rvk::createnewfile(std::string(name.begin(), name.end()))) continue;
            created_ = true;
            out_.open(temp_, std::ios::binary);
        }
    }
    ~filesink() override {
        if (created_ && !placed_) {
            out_.close();
            std::error_code e;
            std::filesystem::remove(temp_, e);
        }
    }
    bool isopen() const { return out_.is_open(); }
    std::ostream& stream() override { return out_; }
    bool close() override {
        out_.close();
        if (out_.fail()) return false;
        std::error_code e;
        std::filesystem::rename(temp_, path_, e);
        placed_ = !e;
        return placed_;
    }

private:
    std::filesystem::path path_, temp_;
    std::ofstream out_;
    bool created_ = false, placed_ = false;
};

class diskoutputs final : public rvk::outputfiles {
public:
    bool same(const std::string& a, const std::string& b) override {
        std::error_code e;
        return std::filesystem::equivalent(pathof(a), pathof(b), e) && !e;
    }
    std::unique_ptr<rvk::tablesink> create(const std::string& path) override {
        auto sink = std::make_unique<filesink>(pathof(path));
        if (!sink->isopen()) return nullptr;
        return sink;
    }
};

int run(std::vector<std::string> args, bool slashhelp) {
    rvk::startprocess();
    const rvk::convertcommand command{std::move(args), slashhelp, RVK_VERSION_TEXT};
    auto fs = rvk::filesystem::make("");
    diskoutputs files;
    return rvk::runconvert(command, *fs, files, rvk::console::system(), rvk::consoleout(), rvk::consoleerr());
}

}  // namespace

int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc), false); }

// The Windows program starts here instead (it is linked with -municode): its arguments as wide
// characters, so that any file name works whatever the console's code page; and "/?" asks for the
// usage there, as Windows programs take it.
int wmain(int argc, wchar_t** argv) { return run(utf8arguments(argc, argv), true); }
