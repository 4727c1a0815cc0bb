/*
 * Checks writetune against real files in a scratch folder, with the tune served from fake
 * resources under number 115. Each test builds its own rig, calls writetune with the rig's path,
 * and then looks at the folder itself, not at the log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "errortype.h"
#include "music/musicfakes.h"
#include "music/writetune.h"
#include "support/fakes.h"
#include "support/scratch.h"

namespace rvk::test {
namespace {

namespace fs = std::filesystem;

// The explicit 12 keeps the zero bytes, where a plain literal would end after "MThd"; the whole is
// 12 + 1000 + 3 = 1015 bytes.
const std::string tunebytes = std::string("MThd\0\0\0\x06\r\n\x1a\n", 12) + std::string(1000, '\0') + "end";

// The tune's file is written only for a sequencer that needs one (MCI); the calls are the
// system's own on Windows, and of the same promise elsewhere.
struct tunerig {
    scratch dir;
    fakeresources res;
    virtualclock clk;
    musiclog log;
    // Holds references to clk and log, so both are declared before it and outlive it.
    scratchenvironment env{clk, log};
    tunerig() { res.data[115] = tunebytes; }
    std::wstring path() const { return dir.root().wstring() + L"\\zem_chinese_bgm.tmp"; }
    bool exists() const { return fs::exists(dir.root() / "zem_chinese_bgm.tmp"); }
};

TEST(writetune, WritesTheTunesBytesExactlyAndReleasesIt) {
    tunerig r;
    writetune(r.path(), r.res, r.env);
    EXPECT_EQ(r.dir.get("zem_chinese_bgm.tmp"), tunebytes);
}

TEST(writetune, LeavesAnExistingFileAsItIs) {
    tunerig r;
    r.dir.put("zem_chinese_bgm.tmp", "old");
    writetune(r.path(), r.res, r.env);
    EXPECT_EQ(r.dir.get("zem_chinese_bgm.tmp"), "old");
}

TEST(writetune, FileThatCannotBeCreatedIsNoError) {
    tunerig r;
    // The parent folder does not exist, so the create fails; writetune must not make the folder
    // either.
    std::wstring path = (r.dir.root() / "missing").wstring() + L"\\zem_chinese_bgm.tmp";
    EXPECT_NO_THROW(writetune(path, r.res, r.env));
    EXPECT_FALSE(fs::exists(r.dir.root() / "missing"));
}

TEST(writetune, RaisesCodeOneWithoutTouchingTheFile) {
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "no resource 115" : "size 0");
        tunerig r;
        if (missing)
            r.res.data.erase(115);
        else
            r.res.data[115].clear();
        // Shows that the error concerns 115 itself and not an empty set of resources.
        r.res.data[104] = "another resource";
        try {
            writetune(r.path(), r.res, r.env);
            ADD_FAILURE() << "no error raised";
        } catch (const errortype& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_FALSE(r.exists());
    }
}

}  // namespace
}  // namespace rvk::test
