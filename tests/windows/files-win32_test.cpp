// The asset file's write on Windows, on real files and real handles: the write takes the file for
// itself, so any other handle on it (whatever it shares, mapped or not) stops it, unless it goes
// within the wait; and a path that no longer names the file that was read is told as replaced.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/files.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using test::scratch;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

const std::string original = "0123456789abcdef";

std::wstring wide(const std::string& s) { return {s.begin(), s.end()}; }  // the scratch paths are ASCII

// Another program's hold on the file, here in this process: a handle with the given share mode,
// and a view of the file as well where asked.
class hold {
public:
    hold(const std::string& path, DWORD share, bool mapped) {
        file_ = CreateFileW(wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
        if (file_ == INVALID_HANDLE_VALUE || !mapped) return;
        mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping_) view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
        if (!view_) release();
    }
    ~hold() { release(); }
    hold(const hold&) = delete;
    hold& operator=(const hold&) = delete;
    bool holds() const { return file_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (view_) UnmapViewOfFile(view_);
        if (mapping_) CloseHandle(mapping_);
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        view_ = nullptr;
        mapping_ = nullptr;
        file_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
};

struct attempt {
    bool started = false;
    fileerror why;
    milliseconds took{0};
    std::size_t put = 0;
};

// Opens the asset file of dir for update, reads it as the digest does, and starts the write.
attempt startwrite(const scratch& dir, bool write) {
    auto fs = filesystem::make(dir.root().string());
    auto f = fs->openupdate("asset");
    if (!f) return {false, fs->lasterror()};
    std::string back(original.size(), '?');
    if (!readexact(*f, back.data(), back.size())) return {false, {filecause::other, -1}};
    const auto begun = steady_clock::now();
    attempt a;
    a.started = f->startwrite();
    a.took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - begun);
    a.why = a.started ? fileerror{} : f->lasterror();
    if (write && f->seek(4)) a.put = f->write("XY", 2);
    return a;
}

struct holdcase {
    const char* what;
    DWORD share;
    bool mapped;
};

// Every hold at once, each on a file of its own: the wait is two seconds for each.
TEST(win32files, AnyOtherHoldOnTheFileStopsTheWriteAfterTheWait) {
    const std::vector<holdcase> cases = {
        {"a reader that shares reading", FILE_SHARE_READ, false},
        {"a reader that shares writing", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"a reader that shares everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
        {"a reader that shares writing, with a view", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"a reader that shares everything, with a view", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
    };
    std::vector<scratch> dirs(cases.size());
    std::vector<std::future<attempt>> attempts;
    std::vector<std::unique_ptr<hold>> holds;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        dirs[i].put("asset", original);
        holds.push_back(std::make_unique<hold>(dirs[i].path("asset"), cases[i].share, cases[i].mapped));
        ASSERT_TRUE(holds[i]->holds()) << cases[i].what;
        attempts.push_back(std::async(std::launch::async, startwrite, std::cref(dirs[i]), true));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const attempt a = attempts[i].get();
        EXPECT_FALSE(a.started) << cases[i].what;
        // The holder is this very process: the Restart Manager's list leaves it out, and it runs
        // from no game folder, so it has no name to be told by.
        EXPECT_EQ(a.why, (fileerror{filecause::inuse, ERROR_SHARING_VIOLATION, ""})) << cases[i].what;
        EXPECT_GE(a.took, milliseconds(1900)) << cases[i].what << ": refused without waiting";
        EXPECT_LT(a.took, milliseconds(10000)) << cases[i].what;
        EXPECT_EQ(a.put, 0u) << cases[i].what;
        holds[i]->release();
        EXPECT_EQ(dirs[i].get("asset"), original) << cases[i].what;
    }
}

// A holder that goes half a second into the wait: the write goes ahead, and from then on the
// file is the write's alone until it is closed.
TEST(win32files, AHolderThatGoesWithinTheWaitIsWaitedForAndTheWriteSharesNothing) {
    scratch dir;
    dir.put("asset", original);
    auto fs = filesystem::make(dir.root().string());
    auto f = fs->openupdate("asset");
    ASSERT_TRUE(f);
    hold scanner(dir.path("asset"), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
    ASSERT_TRUE(scanner.holds());
    std::thread goes([&] {
        std::this_thread::sleep_for(milliseconds(500));
        scanner.release();
    });
    const auto begun = steady_clock::now();
    const bool started = f->startwrite();
    const auto took = steady_clock::now() - begun;
    goes.join();
    ASSERT_TRUE(started) << "refused: cause " << static_cast<int>(f->lasterror().cause);
    EXPECT_GE(took, milliseconds(450)) << "the write did not wait for the holder";

    for (DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        HANDLE h = CreateFileW(wide(dir.path("asset")).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "a reader sharing " << share << " got in while the write held the file";
        EXPECT_EQ(error, DWORD{ERROR_SHARING_VIOLATION});
    }
    EXPECT_EQ(fs->openread("asset"), nullptr) << "a reader while the file is written";
    ASSERT_TRUE(f->seek(4));
    ASSERT_EQ(f->write("XY", 2), 2u);
    ASSERT_TRUE(f->flush());
    ASSERT_TRUE(f->seek(0));
    std::string back(original.size(), '?');
    ASSERT_TRUE(readexact(*f, back.data(), back.size())) << "the read-back goes through the write's handle";
    EXPECT_EQ(back, "0123XY6789abcdef");
    EXPECT_TRUE(f->close());
    EXPECT_EQ(dir.get("asset"), "0123XY6789abcdef");
    EXPECT_NE(fs->openread("asset"), nullptr) << "free again once closed";
}

// The refusals that come before the wait keep their place: a file marked read-only is told so at
// once, held or not.
TEST(win32files, AReadOnlyFileIsRefusedAsSuchWithoutAWait) {
    scratch dir;
    dir.put("asset", original);
    hold reader(dir.path("asset"), FILE_SHARE_READ | FILE_SHARE_WRITE, false);
    ASSERT_TRUE(reader.holds());
    ASSERT_TRUE(SetFileAttributesW(wide(dir.path("asset")).c_str(), FILE_ATTRIBUTE_READONLY));
    const attempt a = startwrite(dir, true);
    EXPECT_FALSE(a.started);
    EXPECT_EQ(a.why.cause, filecause::readonly);
    EXPECT_LT(a.took, milliseconds(1000)) << "a read-only file waited for its holder";
    EXPECT_EQ(a.put, 0u);
    SetFileAttributesW(wide(dir.path("asset")).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir.get("asset"), original);
}

// The folder of the held file renamed away, with nothing, another copy of the file, or a folder
// put in the file's place: the path no longer names the file that was read.
TEST(win32files, APathThatNoLongerNamesTheFileReadIsToldAsReplaced) {
    enum class put { nothing, copy, folder };
    for (put what : {put::nothing, put::copy, put::folder}) {
        scratch dir;
        dir.put("Data/asset", original);
        auto fs = filesystem::make(dir.root().string());
        auto f = fs->openupdate("Data\\asset");
        ASSERT_TRUE(f);
        std::string back(original.size(), '?');
        ASSERT_TRUE(readexact(*f, back.data(), back.size()));
        if (!MoveFileExW(wide(dir.path("Data")).c_str(), wide(dir.path("Old")).c_str(), 0))
            GTEST_SKIP() << "this system keeps a folder whose file is open where it is (error " << GetLastError()
                         << ")";
        if (what == put::copy) dir.put("Data/asset", original);
        if (what == put::folder) std::filesystem::create_directories(dir.root() / "Data" / "asset");
        EXPECT_FALSE(f->startwrite()) << static_cast<int>(what);
        EXPECT_EQ(f->lasterror().cause, filecause::replaced) << static_cast<int>(what);
        EXPECT_EQ(f->write("XY", 2), 0u);
        f.reset();
        EXPECT_EQ(dir.get("Old/asset"), original) << "the file read was written";
        if (what == put::copy) {
            EXPECT_EQ(dir.get("Data/asset"), original) << "the file now at the path was written";
        }
    }
}

}  // namespace
}  // namespace rvk
