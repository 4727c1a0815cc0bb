// The music thread's loop on a fake sequencer and a virtual clock: a sequencer that takes the
// tune's bytes, and one that plays files only (as MCI does), with the temporary file in a
// scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "errortype.h"
#include "music/bgmplayer.h"
#include "music/musicfakes.h"
#include "music/musicloop.h"
#include "support/fakes.h"
#include "support/scratch.h"

namespace rvk::test {
namespace {

namespace fs = std::filesystem;

// Bytes that a text-mode write or a terminated copy would change.
const std::string tunebytes = std::string("MThd\0\0\0\x06\r\n\x1a", 11) + std::string(300, '\x90');

// Both kinds of sequencer: one that takes the tune's bytes (FluidSynth) and one that plays
// files only (MCI).
enum class kind { bytes, file };
const kind bothkinds[] = {kind::bytes, kind::file};
std::string shown(kind k) { return k == kind::file ? "a sequencer that needs a file" : "a sequencer that takes bytes"; }

struct musicrig {
    scratch dir;
    musiclog log;
    virtualclock clk;
    fakedevice device{clk, log};
    scratchenvironment env{clk, log};
    fakeresources res;
    std::atomic<bool> keepplaying{true};

    explicit musicrig(kind k = kind::file) {
        device.file = k == kind::file;
        res.data[115] = tunebytes;
        env.folder = dir.root().wstring();
        clk.flag = &keepplaying;
    }
    fs::path tunefile() const { return dir.root() / "zem_chinese_bgm.tmp"; }
    std::wstring tunepath() const { return dir.root().wstring() + L"\\zem_chinese_bgm.tmp"; }
    std::wstring opencommand() const { return device.file ? L"open " + tunepath() : L"open bytes"; }
    void stopat(std::uint64_t ms) {
        clk.onsleep = [this, ms](std::uint64_t now) {
            if (now >= ms) keepplaying = false;
        };
    }
    void run() {
        musicloop(keepplaying, musicservices{device, clk, res, env});
        ASSERT_FALSE(clk.ranaway) << "the loop did not end when the flag was cleared";
    }
    // Position of the first log entry equal to what, or the log's size.
    std::size_t find(const std::wstring& what) const {
        auto it = std::find_if(log.begin(), log.end(), [&](const logentry& e) { return e.what == what; });
        return static_cast<std::size_t>(it - log.begin());
    }
    std::uint64_t timeof(const std::wstring& what) const { return log.at(find(what)).at; }
    int count(const std::wstring& what) const {
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const logentry& e) { return e.what == what; }));
    }
    // Whether the log holds any file work.
    bool touchedfiles() const {
        return std::any_of(log.begin(), log.end(), [](const logentry& e) {
            return e.what.compare(0, 7, L"create ") == 0 || e.what.compare(0, 7, L"remove ") == 0;
        });
    }
};

// --- what the loop does with either kind of sequencer --------------------------------------

// Whatever the tune's length against the poll, the restart comes at the first poll after the
// end, never before it.
TEST(musicloop, RestartsWithinOnePollOfTheEnd) {
    for (kind k : bothkinds) {
        for (std::uint64_t length : {1050u, 1000u, 999u, 230u, 100u, 40u}) {
            SCOPED_TRACE(shown(k) + ", tune of " + std::to_string(length) + " ms");
            musicrig r(k);
            r.device.tunelength = length;
            r.stopat(6000);
            r.run();
            const auto& plays = r.device.plays;
            ASSERT_GE(plays.size(), 3u);
            EXPECT_EQ(plays.front(), 0u) << "the tune starts at once";
            for (std::size_t i = 1; i < plays.size(); ++i) {
                std::uint64_t end = plays[i - 1] + length;
                EXPECT_GE(plays[i], end) << "restarted before the end";
                EXPECT_LE(plays[i], end + musicpoll) << "more than one poll after the end";
            }
            EXPECT_EQ(r.count(L"playfromstart"), static_cast<int>(plays.size()));
            EXPECT_TRUE(std::all_of(r.clk.sleeps.begin(), r.clk.sleeps.end(),
                                    [](std::uint32_t ms) { return ms == musicpoll; }));
        }
    }
}

TEST(musicloop, StopsWithinOnePollOfClearingTheFlag) {
    for (kind k : bothkinds) {
        for (std::uint64_t clearedat : {1u, 100u, 250u, 999u, 1000u, 4321u}) {
            SCOPED_TRACE(shown(k) + ", flag cleared at " + std::to_string(clearedat) + " ms");
            musicrig r(k);
            r.device.tunelength = 1000;
            // The main thread clears the flag somewhere inside a sleep.
            r.clk.onsleep = [&r, clearedat](std::uint64_t now) {
                if (now >= clearedat) r.keepplaying = false;
            };
            r.run();
            std::uint64_t stoppedat = r.timeof(L"stop");
            EXPECT_LE(stoppedat, clearedat + musicpoll);
            ASSERT_EQ(r.device.commands().back(), L"close");
            if (k == kind::file) {
                EXPECT_EQ(r.log.back().what, L"remove " + r.tunepath());
            }
            EXPECT_EQ(r.log.back().at, stoppedat) << "stop, close (and delete) follow at once";
            EXPECT_FALSE(fs::exists(r.tunefile()));
        }
    }
}

TEST(musicloop, FlagClearedBeforeTheLoopStillOpensStartsAndCleansUp) {
    for (kind k : bothkinds) {
        SCOPED_TRACE(shown(k));
        musicrig r(k);
        r.keepplaying = false;
        r.run();
        std::vector<std::wstring> expected = {r.opencommand(), L"playfromstart", L"stop", L"close"};
        EXPECT_EQ(r.device.commands(), expected);
        EXPECT_TRUE(r.clk.sleeps.empty());
        EXPECT_EQ(r.device.openedbytes, std::optional<std::string>(tunebytes));
        EXPECT_FALSE(fs::exists(r.tunefile()));
    }
}

// The tune is started again exactly when the device says it no longer plays.
TEST(musicloop, RestartsOnlyWhenTheDeviceSaysTheTuneIsOver) {
    for (kind k : bothkinds) {
        SCOPED_TRACE(shown(k));
        musicrig r(k);
        const std::vector<bool> answers = {true, false, true, true, false, false, true};
        std::size_t asked = 0;
        r.device.status = [&] { return asked < answers.size() ? answers[asked++] : true; };
        r.stopat(1000);
        r.run();
        EXPECT_EQ(asked, answers.size());
        // One start at the open, then one after each "no longer plays", at that poll.
        EXPECT_EQ(r.device.plays, (std::vector<std::uint64_t>{0, 100, 400, 500}));
    }
}

// A build without its tune: the error stays on the music thread, which plays nothing, touches
// no file and still ends when told.
TEST(musicloop, TuneThatCannotBeHadIsSilence) {
    for (kind k : bothkinds) {
        for (bool missing : {true, false}) {
            SCOPED_TRACE(shown(k) + (missing ? ", no tune" : ", an empty tune"));
            musicrig r(k);
            if (missing)
                r.res.data.erase(115);
            else
                r.res.data[115].clear();
            r.dir.put("zem_chinese_bgm.tmp", "earlier");
            r.stopat(400);
            ASSERT_NO_THROW(r.run());
            EXPECT_TRUE(r.device.commands().empty());
            EXPECT_FALSE(r.touchedfiles());
            EXPECT_EQ(r.clk.sleeps, (std::vector<std::uint32_t>{100, 100, 100, 100}));
            EXPECT_EQ(r.dir.get("zem_chinese_bgm.tmp"), "earlier") << "nothing was opened, so nothing is deleted";
        }
    }
}

// --- a sequencer that takes the tune's bytes ---------------------------------------------

TEST(musicloop, SequencerThatTakesBytesGetsTheTunesBytesAndNoFileIsMade) {
    musicrig r(kind::bytes);
    r.stopat(350);
    r.run();
    std::vector<std::wstring> expected = {L"open bytes", L"playfromstart", L"playing", L"playing",
                                          L"playing",    L"playing",       L"stop",    L"close"};
    EXPECT_EQ(r.device.commands(), expected);
    EXPECT_EQ(r.device.openedbytes, std::optional<std::string>(tunebytes));
    EXPECT_FALSE(r.touchedfiles());
    EXPECT_TRUE(fs::is_empty(r.dir.root())) << "something was made in the temporary folder";
}

// Whatever another user may have put at the name the tune's file would have, in the folder
// offered as the temporary one, stays as it is: never opened, followed or removed.
TEST(musicloop, SequencerThatTakesBytesLeavesWhatIsPlantedAtTheFilesNameAlone) {
    enum class plant { file, link, fifo, folder };
    for (plant p : {plant::file, plant::link, plant::fifo, plant::folder}) {
        SCOPED_TRACE("planted: " + std::to_string(static_cast<int>(p)));
        musicrig r(kind::bytes);
        std::error_code ec;
        switch (p) {
        case plant::file: r.dir.put("zem_chinese_bgm.tmp", "another user's"); break;
        case plant::link:
            r.dir.put("elsewhere.txt", "not the player's");
            fs::create_symlink(r.dir.root() / "elsewhere.txt", r.tunefile(), ec);
            break;
        case plant::fifo:
#ifdef _WIN32
            continue;
#else
            if (mkfifo(r.tunefile().c_str(), 0666) != 0) ec = std::error_code(errno, std::generic_category());
            break;
#endif
        case plant::folder: fs::create_directory(r.tunefile()); break;
        }
        if (ec) {
            std::cout << "cannot be planted here: " << ec.message() << "\n";
            continue;
        }
        const fs::file_type was = fs::symlink_status(r.tunefile()).type();
        r.stopat(300);
        r.run();
        EXPECT_FALSE(r.touchedfiles());
        EXPECT_EQ(r.device.openedbytes, std::optional<std::string>(tunebytes));
        EXPECT_EQ(fs::symlink_status(r.tunefile()).type(), was) << "what was planted was removed or replaced";
        if (p == plant::file) {
            EXPECT_EQ(r.dir.get("zem_chinese_bgm.tmp"), "another user's");
        }
        if (p == plant::link) {
            EXPECT_EQ(r.dir.get("elsewhere.txt"), "not the player's");
        }
    }
}

TEST(musicloop, SequencerThatTakesBytesPlaysWithoutATemporaryFolder) {
    musicrig r(kind::bytes);
    r.env.folder = std::nullopt;
    r.stopat(300);
    r.run();
    EXPECT_EQ(r.device.plays, std::vector<std::uint64_t>{0});
    EXPECT_EQ(r.device.commands().back(), L"close");
}

// --- a sequencer that needs a file --------------------------------------------------------

TEST(musicloop, WritesOpensPlaysAndCleansUpInOrder) {
    musicrig r;
    r.stopat(350);
    r.run();

    std::vector<std::wstring> expected = {r.opencommand(), L"playfromstart", L"playing", L"playing",
                                          L"playing",      L"playing",       L"stop",    L"close"};
    EXPECT_EQ(r.device.commands(), expected);
    // The file is written before the open, and deleted only once the alias is closed.
    EXPECT_LT(r.find(L"create " + r.tunepath()), r.find(r.opencommand()));
    EXPECT_GT(r.find(L"remove " + r.tunepath()), r.find(L"close"));
    ASSERT_TRUE(r.device.openedbytes.has_value()) << "the file was not there at the open";
    EXPECT_EQ(*r.device.openedbytes, tunebytes);
    EXPECT_FALSE(fs::exists(r.tunefile()));
}

TEST(musicloop, PlaysAFileLeftByAnEarlierRunAsItIsAndDeletesIt) {
    musicrig r;
    r.dir.put("zem_chinese_bgm.tmp", "left behind by a run that was killed");
    r.stopat(300);
    r.run();
    ASSERT_EQ(r.env.created, std::vector<bool>{false}) << "create-only must refuse the existing name";
    ASSERT_TRUE(r.device.openedbytes.has_value());
    EXPECT_EQ(*r.device.openedbytes, "left behind by a run that was killed");
    EXPECT_FALSE(fs::exists(r.tunefile()));
}

TEST(musicloop, NeverFollowsALinkOfTheTemporaryFilesName) {
    musicrig r;
    r.dir.put("elsewhere.txt", "not the player's");
    std::error_code ec;
    fs::create_symlink(r.dir.root() / "elsewhere.txt", r.tunefile(), ec);
    if (ec) GTEST_SKIP() << "symbolic links cannot be made here: " << ec.message();
    r.stopat(200);
    r.run();
    EXPECT_EQ(r.env.created, std::vector<bool>{false});
    EXPECT_EQ(r.dir.get("elsewhere.txt"), "not the player's");
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.tunefile()))) << "the link itself is deleted at the end";
}

TEST(musicloop, OpensThePathFormedFromTheFolderAsItIsEvenWithBlanks) {
    musicrig r;
    fs::create_directories(r.dir.root() / "my temp");
    r.env.folder = (r.dir.root() / "my temp").wstring();
    r.keepplaying = false;
    r.run();
    std::wstring path = (r.dir.root() / "my temp").wstring() + L"\\zem_chinese_bgm.tmp";
    EXPECT_EQ(r.device.commands().front(), L"open " + path);
    EXPECT_EQ(r.log.front().what, L"create " + path);
    EXPECT_EQ(r.log.back().what, L"remove " + path);
    EXPECT_FALSE(fs::exists(r.dir.root() / "my temp" / "zem_chinese_bgm.tmp"));
}

TEST(musicloop, SequencerThatFailsEverythingLeavesTheLoopPollingUntilStopped) {
    musicrig r;
    r.env.folder = (r.dir.root() / "no such folder").wstring();  // nothing can be created there
    r.stopat(1000);
    r.run();
    EXPECT_EQ(r.env.created, std::vector<bool>{false});
    EXPECT_FALSE(r.device.openedbytes.has_value());
    EXPECT_EQ(r.device.plays.size(), 0u);
    EXPECT_EQ(r.count(L"playing"), 10);
    EXPECT_EQ(r.clk.sleeps.size(), 10u);
    EXPECT_EQ(r.device.commands().back(), L"close");
}

TEST(musicloop, WithoutTemporaryFolderOnlyWaitsForTheFlag) {
    musicrig r;
    r.env.folder = std::nullopt;
    r.stopat(300);
    r.run();
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.clk.sleeps.size(), 3u);
}

// As the driver runs it: the flag cleared by another thread while the loop sleeps.
class realthreadclock final : public clock {
public:
    void sleep(std::uint32_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    std::uint64_t ms() override { return 0; }
};

TEST(musicloop, EndsWhenAnotherThreadClearsTheFlag) {
    musicrig r;
    realthreadclock clk;
    r.device.status = [] { return true; };
    std::atomic<int> polls{0};
    struct countingdevice final : public mididevice {
        mididevice& inner;
        std::atomic<int>& polls;
        countingdevice(mididevice& d, std::atomic<int>& p) : inner(d), polls(p) {}
        bool needsfile() const override { return inner.needsfile(); }
        void openfile(const std::wstring& path) override { inner.openfile(path); }
        void openbytes(const void* data, std::size_t n) override { inner.openbytes(data, n); }
        void playfromstart() override { inner.playfromstart(); }
        bool playing() override {
            ++polls;
            return inner.playing();
        }
        void stop() override { inner.stop(); }
        void close() override { inner.close(); }
    } device(r.device, polls);
    std::thread music(musicloop, std::ref(r.keepplaying), musicservices{device, clk, r.res, r.env});
    while (polls < 3) std::this_thread::yield();
    EXPECT_TRUE(fs::exists(r.tunefile())) << "the file is there while the tune plays";
    r.keepplaying = false;
    music.join();
    EXPECT_EQ(r.device.commands().back(), L"close");
    EXPECT_FALSE(fs::exists(r.tunefile()));
}

TEST(bgmplayer, ReleasesOnTheWayOutOfItsOwner) {
    for (kind k : bothkinds) {
        SCOPED_TRACE(shown(k));
        musicrig r(k);
        musicservices sv{r.device, r.clk, r.res, r.env};
        try {
            std::optional<bgmplayer> player;
            if (k == kind::file) {
                player.emplace(sv, r.dir.root().wstring());
                EXPECT_TRUE(fs::exists(r.tunefile()));
            } else {
                player.emplace(sv);
                EXPECT_FALSE(player->tempfolder().has_value());
            }
            throw exittype{};
        } catch (const exittype&) {}
        EXPECT_EQ(r.device.commands(), (std::vector<std::wstring>{r.opencommand(), L"stop", L"close"}));
        EXPECT_FALSE(fs::exists(r.tunefile()));
        EXPECT_EQ(r.touchedfiles(), k == kind::file);
    }
}

}  // namespace
}  // namespace rvk::test
