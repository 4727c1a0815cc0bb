// The digest tool: its command line, what it says of files that get no digest, the names it
// shows, and its key wait on a console of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/digest.h"
#include "buildconfig.h"
#include "support/fakes.h"
#include "support/golden.h"
#include "support/memoryfs.h"

namespace rvk {
namespace {

using test::golden;

struct result {
    int status;
    std::string out, err;
};

// The tool on files in memory: a name opens as the file seam opens it, exactly as written.
result digest(const std::vector<std::string>& args, memoryfs& fs, bool slash = false,
              test::toolconsole* con = nullptr) {
    test::toolconsole mine;
    std::ostringstream out, err;
    const digestcommand command{args, slash, [&fs](const std::string& name, fileerror& why) {
                                    std::unique_ptr<inputfile> f;
                                    const entrykind kind = fs.kind(name);
                                    if (kind == entrykind::file) f = fs.openread(name);
                                    why = {kind == entrykind::none   ? filecause::missing
                                           : kind != entrykind::file ? filecause::notregular
                                                                     : filecause::none,
                                           2};
                                    return f;
                                }};
    const int status = rundigest(command, con ? *con : mine, out, err);
    return {status, out.str(), err.str()};
}

// The digests of "abc" and of nothing, as md5sum gives them.
const std::string abc = "900150983CD24FB0D6963F7D28E17F72";
const std::string none = "D41D8CD98F00B204E9800998ECF8427E";

TEST(digesttool, CommandLines) {
    struct tcase {
        const char* name;
        std::vector<std::string> args;
        bool slash;
        int status;
        std::string out, err;
    };
    const std::string usage = golden("texts/digest-usage"), slashusage = golden("texts/digest-usage-windows");
    const tcase cases[] = {
        {"help", {"--help"}, false, 0, usage, ""},
        {"help, short, after a name", {"a.bin", "-h"}, false, 0, usage, ""},
        {"help with a slash", {"/?"}, true, 0, slashusage, ""},
        {"version", {"--version"}, false, 0, "7rvk-digest " RVK_VERSION_TEXT "\n", ""},
        {"no file", {}, false, 2, "", usage},
        {"an unknown option, named", {"--bogus", "a.bin"}, false, 2, "", golden("texts/unknown-option") + usage},
        {"a name that begins with a dash, after --", {"--", "-h"}, false, 0, abc + "  -h\n", ""},
        {"a second -- is a name",
         {"--", "--", "a.bin"},
         false,
         1,
         abc + "  a.bin\n",
         [] {
             std::string missing = golden("texts/digest-missing");
             return missing.replace(missing.find("missing"), 7, "--");
         }()},
        {"a lone dash is a name", {"-"}, false, 0, none + "  -\n", ""},
        {"\"/?\" is a name where options have no slash", {"/?"}, false, 0, none + "  /?\n", ""},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.put("a.bin", "abc");
        fs.put("-h", "abc");
        fs.put("-", "");
        fs.put("/?", "");
        const result r = digest(c.args, fs, c.slash);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST(digesttool, FilesWithoutADigestAreToldAndTheOthersDigested) {
    memoryfs fs;
    fs.put("a.bin", "abc");
    fs.folder("folder");
    fs.special("pipe");
    // A file of a control character's name is shown with it escaped, on both streams.
    fs.put("x\x1B[2J.bin", "");
    const result r = digest({"a.bin", "missing", "folder", "pipe", "x\x1B[2J.bin", "gone\x1B"}, fs);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, abc + "  a.bin\n" + none + "  x\\x1B[2J.bin\n");
    EXPECT_EQ(r.err, golden("texts/digest-missing") + golden("texts/digest-folder") + golden("texts/digest-pipe") +
                         golden("texts/digest-gone"));
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
}

TEST(digesttool, AReadErrorGivesNoDigest) {
    const digestcommand command{{"bad.bin", "b.bin"}, false, [](const std::string& name, fileerror&) {
                                    return name == "bad.bin" ? std::unique_ptr<inputfile>(new test::failingread("ab"))
                                                             : std::unique_ptr<inputfile>(new test::failingread(""));
                                }};
    test::toolconsole con;
    std::ostringstream out, err;
    EXPECT_EQ(rundigest(command, con, out, err), 1);
    EXPECT_EQ(out.str(), none + "  b.bin\n");
    EXPECT_EQ(err.str(), golden("texts/digest-readerror"));
}

// A file whose reads end at another point than its length: the reads stop short (a share that
// lost its connection, a file cut short while it was read) or go past it (a file that grew).
class endselsewhere final : public inputfile {
public:
    endselsewhere(std::string bytes, std::int64_t length) : bytes_(std::move(bytes)), length_(length) {}
    std::int64_t length() override { return length_; }
    std::int64_t read(void* data, std::size_t n) override {
        n = std::min(n, bytes_.size() - at_);
        std::memcpy(data, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    std::string bytes_;
    std::int64_t length_;
    std::size_t at_ = 0;
};

TEST(digesttool, ReadsThatEndElsewhereThanTheLengthGiveNoDigest) {
    const struct {
        const char* name;
        std::int64_t length;
        bool digested;
    } cases[] = {
        {"ended before the length", 4, false}, {"ended long before it", 1 << 20, false},
        {"went past the length", 2, false},    {"ended at the length", 3, true},
        {"length unknown", -1, true},
    };
    for (const auto& c : cases) {
        const digestcommand command{{"bad.bin"}, false, [&](const std::string&, fileerror&) {
                                        return std::unique_ptr<inputfile>(new endselsewhere("abc", c.length));
                                    }};
        test::toolconsole con;
        std::ostringstream out, err;
        EXPECT_EQ(rundigest(command, con, out, err), c.digested ? 0 : 1) << c.name;
        EXPECT_EQ(out.str(), c.digested ? abc + "  bad.bin\n" : "") << c.name;
        EXPECT_EQ(err.str(), c.digested ? "" : golden("texts/digest-readerror")) << c.name;
    }
}

TEST(digesttool, WaitsForAKeyWhenTheWindowIsItsAlone) {
    // A file dropped on the program: the digest, then the exit prompt, and the window stays.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"a.bin"}, {}, {"--help"}}) {
        memoryfs fs;
        fs.put("a.bin", "abc");
        test::toolconsole shared, own(true);
        const result s = digest(args, fs, true, &shared);
        const result o = digest(args, fs, true, &own);
        EXPECT_EQ(shared.waits, 0);
        EXPECT_EQ(own.waits, 1);
        EXPECT_EQ(o.status, s.status);
        EXPECT_EQ(o.out, s.out + golden("texts/exit-prompt"));
    }
}

}  // namespace
}  // namespace rvk
