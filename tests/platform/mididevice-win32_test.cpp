// The Windows sequencer: its MCI command strings, sent to a fake in place of mciSendStringW, and
// the tune's file of its own in the temporary folder it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "music/musicloop.h"
#include "platform/mididevice-win32.h"
#include "support/fakes.h"
#include "support/musicfakes.h"
#include "support/scratch.h"
#include "support/variable.h"

namespace rvk::test {
namespace {

namespace fs = std::filesystem;

// Bytes that a text-mode write or a terminated copy would change.
const std::string tunebytes = std::string("MThd\0\0\0\x06\r\n\x1a\n", 12) + std::string(1000, '\0') + "end";

// Records every command with the reply length it came with and what the tune's file held when it
// came (nullopt: no file), and answers status requests with the text given (nullopt: writes
// nothing, as a failing request may leave the buffer alone).
struct fakemci {
    struct sent {
        std::wstring command;
        bool withreply;
        std::uint32_t replylength;
        bool operator==(const sent&) const = default;
    };
    std::vector<sent> log;
    std::vector<std::optional<std::string>> filethen;
    fs::path file;  // the tune's file, to be looked at by each command
    std::function<std::optional<std::wstring>()> status = [] { return std::optional<std::wstring>(L"playing"); };

    mcisender sender() {
        return [this](const wchar_t* command, wchar_t* reply, std::uint32_t n) {
            log.push_back({command, reply != nullptr, n});
            std::error_code ec;
            filethen.push_back(fs::is_regular_file(file, ec) ? std::optional<std::string>(readfile(file.string()))
                                                             : std::nullopt);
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

// A device whose temporary folder is a scratch folder (or a folder below it), with its fake MCI.
struct mcirig {
    scratch dir;
    fs::path folder;
    fakemci mci;
    std::unique_ptr<mididevice> device;

    explicit mcirig(const std::string& below = "") : folder(below.empty() ? dir.root() : dir.root() / below) {
        mci.file = tunefile();
        device = makemcidevice(mci.sender(), [this] { return std::optional<std::wstring>(folder.wstring()); });
    }
    fs::path tunefile() const { return folder / "zem_chinese_bgm.tmp"; }
    std::wstring tunepath() const { return folder.wstring() + L"\\zem_chinese_bgm.tmp"; }
    std::wstring opencommand() const { return L"open \"" + tunepath() + L"\" type sequencer alias bgm"; }
};

TEST(mcidevice, SendsTheCommandStringOfEachCall) {
    mcirig r;
    r.device->open(tunebytes);
    r.device->playfromstart();
    r.device->playing();
    r.device->stop();
    r.device->close();
    const std::vector<fakemci::sent> expected = {
        {r.opencommand(), false, 0},     {L"seek bgm to start", false, 0}, {L"play bgm", false, 0},
        {L"status bgm mode", true, 128}, {L"stop bgm", false, 0},          {L"close bgm", false, 0},
    };
    EXPECT_EQ(r.mci.log, expected);
}

// The tune is written, create-only, before the open names it, and deleted once the alias is
// closed: the sequencer no longer holds it then.
TEST(mcidevice, WritesTheTunesBytesExactlyBeforeTheOpenAndDeletesThemAfterTheClose) {
    mcirig r;
    r.device->open(tunebytes);
    r.device->stop();
    r.device->close();
    ASSERT_EQ(r.mci.commands(), (std::vector<std::wstring>{r.opencommand(), L"stop bgm", L"close bgm"}));
    EXPECT_EQ(r.mci.filethen[0], std::optional<std::string>(tunebytes)) << "not the tune's bytes at the open";
    EXPECT_EQ(r.mci.filethen[2], std::optional<std::string>(tunebytes)) << "deleted before the close";
    EXPECT_FALSE(fs::exists(r.tunefile()));
}

// A file of that name left by a run that was killed is played as it is, and deleted at the end;
// a folder of that name is neither replaced nor removed.
TEST(mcidevice, NeverReplacesWhatHasTheFilesNameAlready) {
    {
        mcirig r;
        r.dir.put("zem_chinese_bgm.tmp", "left behind by a run that was killed");
        r.device->open(tunebytes);
        EXPECT_EQ(r.mci.filethen.at(0), std::optional<std::string>("left behind by a run that was killed"));
        r.device->close();
        EXPECT_FALSE(fs::exists(r.tunefile()));
    }
    {
        mcirig r;
        fs::create_directory(r.tunefile());
        r.device->open(tunebytes);
        r.device->close();
        EXPECT_EQ(r.mci.commands().front(), r.opencommand());
        EXPECT_TRUE(fs::is_directory(r.tunefile()));
    }
}

TEST(mcidevice, NeverFollowsALinkAtTheFilesName) {
    mcirig r;
    std::error_code ec;
    fs::create_symlink(r.dir.root() / "target.txt", r.tunefile(), ec);
    if (ec) GTEST_SKIP() << "symbolic links cannot be made here: " << ec.message();
    r.device->open(tunebytes);
    EXPECT_FALSE(fs::exists(r.dir.root() / "target.txt")) << "the link was followed";
    r.device->close();
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.tunefile()))) << "the link itself is deleted at the end";
}

// A folder that cannot be written to: nothing is made, and MCI is asked all the same (it finds
// no file, and the run is silent).
TEST(mcidevice, FileThatCannotBeCreatedIsNoError) {
    mcirig r("no such folder");
    r.device->open(tunebytes);
    r.device->close();
    EXPECT_EQ(r.mci.commands(), (std::vector<std::wstring>{r.opencommand(), L"close bgm"}));
    EXPECT_FALSE(fs::exists(r.folder));
}

// A temporary folder with blanks (a user name with a space) stays one path for MCI.
TEST(mcidevice, OpenQuotesAPathWithBlanks) {
    mcirig r("Li Wei");
    fs::create_directory(r.folder);
    r.device->open(tunebytes);
    ASSERT_EQ(r.mci.commands().size(), 1u);
    EXPECT_EQ(r.mci.commands()[0],
              L"open \"" + r.dir.root().wstring() + L"\\Li Wei\\zem_chinese_bgm.tmp\" type sequencer alias bgm");
    EXPECT_EQ(r.mci.filethen[0], std::optional<std::string>(tunebytes));
    r.device->close();
}

// Without a temporary folder there is nowhere for the file: nothing is written and nothing sent.
TEST(mcidevice, WithoutATemporaryFolderNothingIsWrittenOrSent) {
    fakemci mci;
    auto d = makemcidevice(mci.sender(), [] { return std::optional<std::wstring>(); });
    d->open(tunebytes);
    d->playfromstart();
    EXPECT_TRUE(d->playing()) << "nothing opened: the device cannot tell";
    d->stop();
    d->close();
    EXPECT_TRUE(mci.log.empty());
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
        mcirig r;
        r.device->open(tunebytes);
        if (!c.reply) {
            // The request before it said "stopped"; a failing one must not repeat that.
            r.mci.status = [] { return std::optional<std::wstring>(L"stopped"); };
            EXPECT_FALSE(r.device->playing());
        }
        r.mci.status = [&] { return c.reply; };
        EXPECT_EQ(r.device->playing(), c.playing);
        r.device->close();
    }
}

// The music thread's whole conversation with MCI, as the Windows program has it: the file
// written, open, start; a status request every poll and a restart at the first one after the
// end; stop and close when the flag is cleared, and the file deleted after that.
TEST(mcidevice, MusicLoopSendsTheStringsInTheirOrder) {
    mcirig r("my temp");
    fs::create_directory(r.folder);
    virtualclock clk;
    fakeresources res;
    res.data[115] = tunebytes;
    int asked = 0;
    r.mci.status = [&] { return std::optional<std::wstring>(++asked == 3 ? L"stopped" : L"playing"); };
    std::atomic<bool> keepplaying{true};
    clk.flag = &keepplaying;
    clk.onsleep = [&](std::uint64_t now) {
        if (now >= 400) keepplaying = false;
    };
    musicloop(keepplaying, musicservices{*r.device, clk, res});

    const std::vector<std::wstring> expected = {
        r.opencommand(),    L"seek bgm to start", L"play bgm",          L"status bgm mode",
        L"status bgm mode", L"status bgm mode",   L"seek bgm to start", L"play bgm",
        L"status bgm mode", L"stop bgm",          L"close bgm",
    };
    EXPECT_EQ(r.mci.commands(), expected);
    EXPECT_EQ(r.mci.filethen.front(), std::optional<std::string>(tunebytes));
    EXPECT_FALSE(fs::exists(r.tunefile()));
}

// Without its tune (a damaged build) the thread sends nothing and makes no file.
TEST(mcidevice, MusicLoopWithoutTheTuneSendsNothingAndMakesNoFile) {
    mcirig r;
    virtualclock clk;
    fakeresources res;
    std::atomic<bool> keepplaying{true};
    clk.flag = &keepplaying;
    clk.onsleep = [&](std::uint64_t now) {
        if (now >= 300) keepplaying = false;
    };
    r.dir.put("zem_chinese_bgm.tmp", "earlier");
    musicloop(keepplaying, musicservices{*r.device, clk, res});
    EXPECT_TRUE(r.mci.log.empty());
    EXPECT_EQ(r.dir.get("zem_chinese_bgm.tmp"), "earlier") << "nothing was opened, so nothing is deleted";
}

TEST(usertempfolder, IsTheVariableTempInAnyCase) {
    variable temp("TEMP", "C:\\some where");
    EXPECT_EQ(usertempfolder(), std::optional<std::wstring>(L"C:\\some where"));
}

TEST(usertempfolder, WithoutTempTheSystemsTemporaryPathWithoutItsBackslash) {
    variable temp("TEMP", nullptr);
    variable tmp("TMP", "C:\\windows\\temp\\");
    auto folder = usertempfolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->empty());
    EXPECT_NE(folder->back(), L'\\');
}

}  // namespace
}  // namespace rvk::test
