// The Windows sequencer's MCI command strings, sent to a fake in place of mciSendStringW.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "music/musicfakes.h"
#include "music/musicloop.h"
#include "platform/mididevice.h"
#include "support/fakes.h"
#include "support/scratch.h"

namespace rvk::test {
namespace {

// Records every command with the reply length it came with, and answers status requests with
// the text given (nullopt: writes nothing, as a failing request may leave the buffer alone).
struct fakemci {
    struct sent {
        std::wstring command;
        bool withreply;
        std::uint32_t replylength;
        bool operator==(const sent&) const = default;
    };
    std::vector<sent> log;
    std::function<std::optional<std::wstring>()> status = [] { return std::optional<std::wstring>(L"playing"); };

    mcisender sender() {
        return [this](const wchar_t* command, wchar_t* reply, std::uint32_t n) {
            log.push_back({command, reply != nullptr, n});
            if (!reply || std::wstring(command) != L"status bgm mode") return;
            if (auto text = status()) {
                std::size_t k = std::min<std::size_t>(text->size(), n - 1);
                text->copy(reply, k);
                reply[k] = L'\0';
            }
        };
    }
    std::vector<std::wstring> commands() const {
        std::vector<std::wstring> out;
        for (const sent& s : log) out.push_back(s.command);
        return out;
    }
};

TEST(mcidevice, SendsTheCommandStringOfEachCall) {
    fakemci mci;
    auto d = makemcidevice(mci.sender());
    d->openfile(L"C:\\Temp\\zem_chinese_bgm.tmp");
    d->playfromstart();
    d->playing();
    d->stop();
    d->close();
    const std::vector<fakemci::sent> expected = {
        {L"open \"C:\\Temp\\zem_chinese_bgm.tmp\" type sequencer alias bgm", false, 0},
        {L"seek bgm to start", false, 0},
        {L"play bgm", false, 0},
        {L"status bgm mode", true, 128},
        {L"stop bgm", false, 0},
        {L"close bgm", false, 0},
    };
    EXPECT_EQ(mci.log, expected);
}

// MCI's sequencer opens files only: the tune's bytes are no command.
TEST(mcidevice, NeedsAFileAndSendsNothingForBytes) {
    fakemci mci;
    auto d = makemcidevice(mci.sender());
    EXPECT_TRUE(d->needsfile());
    const std::string tune("MThd\0\0\0\x06", 8);
    d->openbytes(tune.data(), tune.size());
    EXPECT_TRUE(mci.log.empty());
}

// A temporary folder with blanks (a user name with a space) stays one path for MCI.
TEST(mcidevice, OpenQuotesAPathWithBlanks) {
    fakemci mci;
    auto d = makemcidevice(mci.sender());
    d->openfile(L"C:\\Users\\Li Wei\\AppData\\Local\\Temp\\zem_chinese_bgm.tmp");
    ASSERT_EQ(mci.commands().size(), 1u);
    EXPECT_EQ(mci.commands()[0],
              L"open \"C:\\Users\\Li Wei\\AppData\\Local\\Temp\\zem_chinese_bgm.tmp\" type sequencer alias bgm");
}

// Only the exact reply "stopped" means the tune no longer plays; a request that fails and
// writes nothing is not read as the reply before it.
TEST(mcidevice, TuneHasEndedOnlyOnTheExactReplyStopped) {
    struct replycase {
        std::optional<std::wstring> reply;
        bool playing;
    };
    const replycase cases[] = {
        {L"stopped", false},  {L"Stopped", true},   {L"stopped ", true},
        {L"stop", true},      {L"playing", true},   {L"", true},
        {L"not ready", true}, {std::nullopt, true}, {std::wstring(200, L'x'), true},
    };
    for (const replycase& c : cases) {
        SCOPED_TRACE(c.reply ? "reply \"" + std::string(c.reply->begin(), c.reply->end()) + "\"" : "no reply");
        fakemci mci;
        auto d = makemcidevice(mci.sender());
        if (!c.reply) {
            // The request before it said "stopped"; a failing one must not repeat that.
            mci.status = [] { return std::optional<std::wstring>(L"stopped"); };
            EXPECT_FALSE(d->playing());
        }
        mci.status = [&] { return c.reply; };
        EXPECT_EQ(d->playing(), c.playing);
    }
}

// The music thread's whole conversation with MCI, as the Windows program has it: written file,
// open, start; a status request every poll and a restart at the first one after the end; stop
// and close when the flag is cleared, and the file deleted after that.
TEST(mcidevice, MusicLoopSendsTheStringsInTheirOrder) {
    scratch dir;
    std::filesystem::create_directories(dir.root() / "my temp");
    musiclog log;
    virtualclock clk;
    scratchenvironment env{clk, log};
    env.folder = (dir.root() / "my temp").wstring();
    fakeresources res;
    res.data[115] = std::string("MThd\0\0\0\x06", 8);
    fakemci mci;
    int asked = 0;
    mci.status = [&] { return std::optional<std::wstring>(++asked == 3 ? L"stopped" : L"playing"); };
    auto d = makemcidevice([&](const wchar_t* c, wchar_t* reply, std::uint32_t n) {
        log.push_back({clk.now, c});
        mci.sender()(c, reply, n);
    });
    std::atomic<bool> keepplaying{true};
    clk.flag = &keepplaying;
    clk.onsleep = [&](std::uint64_t now) {
        if (now >= 400) keepplaying = false;
    };
    musicloop(keepplaying, musicservices{*d, clk, res, env});

    std::wstring path = *env.folder + L"\\zem_chinese_bgm.tmp";
    std::vector<std::wstring> expected = {
        L"create " + path,    L"open \"" + path + L"\" type sequencer alias bgm",
        L"seek bgm to start", L"play bgm",
        L"status bgm mode",   L"status bgm mode",
        L"status bgm mode",   L"seek bgm to start",
        L"play bgm",          L"status bgm mode",
        L"stop bgm",          L"close bgm",
        L"remove " + path,
    };
    std::vector<std::wstring> got;
    for (const logentry& e : log) got.push_back(e.what);
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace rvk::test
