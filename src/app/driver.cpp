#include "app/driver.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>

#include "app/dialogue.h"
#include "app/gamefile.h"
#include "app/gamefolder.h"
#include "errortype.h"
#include "platform/quietthread.h"
#include "platform/restext.h"
#include "textpatch/regionfile.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"
#include "texts/report.h"
#include "texts/screens.h"

namespace rvk {

namespace {

// How long the dedication stays on the screen.
constexpr std::uint32_t dedicationms = 6500;

// The music thread with its flag. Whatever way the run ends, the owner's end clears the flag and
// joins the thread, so the tune is stopped and let go before the run returns. Interrupts go to the
// main thread, which holds them during the write: the thread takes none.
class musicthread {
public:
    explicit musicthread(const std::function<void(std::atomic<bool>&)>& body) {
        if (!body) return;
        // Without a second thread to be had, the run goes on in silence.
        thread_ = startthread([this, body] {
            try {
                body(keepplaying_);
            } catch (...) {
                // The music never reports anything; the installer goes on without it.
            }
        });
    }
    ~musicthread() {
        keepplaying_ = false;
        thread_.join();
    }
    musicthread(const musicthread&) = delete;
    musicthread& operator=(const musicthread&) = delete;

private:
    std::atomic<bool> keepplaying_{true};  // set before the thread exists
    quietthread thread_;
};

// The folders looked in, one a line, for the message that none was taken.
std::string oneperline(const std::vector<std::string>& folders) {
    std::string lines;
    for (const std::string& f : folders) lines += (lines.empty() ? "" : "\n") + f;
    return lines;
}

// The run from the dedication to the exit status; the music plays until it returns.
int runwithmusic(services& sv, const knownrelease& expected) {
    // The game's folder is the working folder when that holds the game, or when nothing else can
    // be looked in; otherwise it is looked for elsewhere while the dedication is shown, and the
    // player takes a folder found after it.
    const bool here = !sv.elsewhere || !sv.open || holdsgame(sv.fs);
    std::shared_ptr<filesystem> taken;  // a folder's found elsewhere; it outlives the file held in it
    gamefile asset(sv);
    // The folder settled, once, where it is known: its test folder's name switches test mode on;
    // outside test mode the asset file is opened at once and digested from then on, through the
    // dedication and the menu, so that the player waits after the choice only for what is left
    // of it. Nothing is read early for a tester: test mode has no digest, and holds the file from
    // the choice on.
    bool testmode = false;
    const auto settle = [&](filesystem& fs, std::shared_ptr<filesystem> keep, std::string folder) {
        testmode = fs.exists(testfolder);
        asset.settle(fs, std::move(keep), std::move(folder));
        if (!testmode) asset.open(true);
    };
    sv.out << dedication;
    sv.out.flush();
    const std::uint64_t deadline = sv.clk.ms() + dedicationms;
    // On the screen first: the open waits, within its bound, for a disk that is slow to answer.
    if (here) settle(sv.fs, nullptr, sv.elsewhere ? sv.elsewhere->workingfolder() : std::string());
    std::optional<gamesearch> search;
    if (!here) {
        // A place may take the dedication's time to answer: a disk waking up, a busy machine.
        const std::uint64_t now = sv.clk.ms();
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(now < deadline ? static_cast<std::int64_t>(deadline - now) : 0);
        search = findgame(*sv.elsewhere, sv.open, sv.look ? *sv.look : lookout::threads(), placebound, until);
    }
    if (const std::uint64_t now = sv.clk.ms(); now < deadline) sv.clk.sleep(static_cast<std::uint32_t>(deadline - now));
    sv.con.clear();

    try {
        std::string takenfolder;  // as the console shows it, for the menu screen
        if (search) {
            std::vector<std::string> shown;
            for (const std::string& f : search->found) shown.push_back(sv.elsewhere->shown(f));
            const std::optional<std::size_t> which = choosefolder(shown, sv.in, sv.out, sv.con);
            if (!which && !shown.empty()) throw errortype{errorcode::folderdeclined, 0, oneperline(shown)};
            if (which) taken = sv.open(search->found[*which]);
            if (!taken) throw errortype{errorcode::nogamefolder, 0, oneperline(search->lookedin)};
            takenfolder = shown[*which];
            // From here on the run is as if started in that folder.
            settle(*taken, taken, search->found[*which]);
            sv.con.clear();
        }

        showmenu(testmode, sv.out, sv.con, sv.res, takenfolder);
        textregion region = expected.region;
        bool posfile = false;
        if (testmode) {
            // Read after the screen: the test screen always shows the built-in positions. A file
            // that is not in its form is refused here, before anything can be written.
            posfile = readregionfile(asset.fs(), regionfilepath, region);
        }

        const choice c = readchoice(testmode, sv.in, sv.out);
        if (c == choice::endofinput) {
            // Nobody is there to choose: end without writing, and without waiting for a key.
            sv.out << "\n";
            sv.out.flush();
            return 1;
        }
        // Each mode prepares what it writes, and both write the same way. A tester's table is
        // prepared and shown before anything is written; test mode has the file opened from the
        // choice on, when its preparation first asks for it.
        restext table(sv.res);
        std::optional<preparedtable> tester;
        std::optional<towrite> w;
        if (testmode) {
            w = asset.preparetester(region, posfile, tester);
        } else {
            const job install{expected.install, texts::installprompt,    resid::chinese,
                              expected.restore, texts::alreadyinstalled, expected.build};
            const job restore{expected.restore, texts::restoreprompt,  resid::english,
                              expected.install, texts::alreadyenglish, expected.build};
            const job& j = c == choice::install ? install : restore;
            w = asset.prepare(j, region, table);
            if (!w) {
                // Already in the state asked for: said so, nothing written, no question.
                sv.out << j.alreadytext;
                sv.out.flush();
                sv.con.waitkey();
                return 0;
            }
        }
        writeregion(asset.held(), w->region, w->text, sv.intr, w->checked);

        sv.out << texts::done;
        sv.out.flush();
        sv.con.waitkey();
        return 0;
    } catch (const errortype& e) {
        sv.out << message(e, testmode) << texts::exitprompt;
        sv.out.flush();
        sv.con.waitkey();
        return 1;
    } catch (const exittype&) {
        return 0;
    } catch (const inputended&) {
        // As at the menu: nobody is there to answer, so nothing is written and no key awaited.
        sv.out << "\n";
        sv.out.flush();
        return 1;
    }
}

}  // namespace

int runinstaller(services& sv, const knownrelease& expected) {
    musicthread music(sv.music);
    return runwithmusic(sv, expected);
}

}  // namespace rvk
