#include "app/driver.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>
#include <thread>

#include "app/dialogue.h"
#include "app/gamefolder.h"
#include "app/steambuild.h"
#include "errortype.h"
#include "platform/restext.h"
#include "platform/watchedfile.h"
#include "textpatch/movedtext.h"
#include "textpatch/regionfile.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"
#include "texts/report.h"
#include "texts/screens.h"
#include "verify/assetdigest.h"

namespace rvk {

namespace {

// How long the dedication stays on the screen.
constexpr std::uint32_t dedicationms = 6500;

// The music thread with its flag. Whatever way the run ends, the owner's end clears the flag and
// joins the thread, so the tune is stopped and let go before the run returns.
class musicthread {
public:
    musicthread(const std::function<void(std::atomic<bool>&)>& body, interrupts& intr) {
        if (!body) return;
        // Interrupts go to the main thread, which holds them during the write.
        intr.beforethread();
        struct restore {
            interrupts& i;
            ~restore() { i.afterthread(); }
        } restored{intr};
        try {
            thread_ = std::thread([this, body] {
                try {
                    body(keepplaying_);
                } catch (...) {
                    // The music never reports anything; the installer goes on without it.
                }
            });
        } catch (const std::system_error&) {
            // No second thread to be had: the run goes on in silence.
        }
    }
    ~musicthread() {
        keepplaying_ = false;
        if (thread_.joinable()) thread_.join();
    }
    musicthread(const musicthread&) = delete;
    musicthread& operator=(const musicthread&) = delete;

private:
    std::atomic<bool> keepplaying_{true};  // set before the thread exists
    std::thread thread_;
};

// What a menu choice does outside test mode: the digest the file must have before it, the
// question put when it has another, the table it writes, and the digest and text of a file that
// already holds that table.
struct job {
    const std::string& expected;
    const char* prompt;
    std::uint16_t table;
    const std::string& already;
    const char* alreadytext;
    const std::string& build;  // the Steam build of the release the pack is made for
};

// The game's asset file, opened and held for update, watched for a disk that stops answering
// (sv.stallbound): null when it cannot be had, with why set.
// The open may be left behind on a disk that never answers: it keeps the folder's file system
// (keep, where the run owns it) for as long as it takes. The working folder's is the program's,
// which lasts as long as the process.
std::unique_ptr<updatefile> openheld(filesystem& fs, const std::shared_ptr<filesystem>& keep, services& sv,
                                     fileerror& why) {
    return openwatched(
        [&fs, keep](fileerror& failed) {
            auto f = fs.openupdate(assetpath);
            if (!f) failed = fs.lasterror();
            return f;
        },
        sv.stallbound, sv.intr, why);
}

// The game's asset file outside test mode, held from the moment it is opened to the end of the
// run, so that the file checked is the file written, with its digest.
struct heldasset {
    services& sv;  // the digest's reading thread takes no interrupt
    std::unique_ptr<updatefile> file;
    std::optional<assetdigest> digest;
    fileerror why;                          // why it could not be had
    std::shared_ptr<filesystem> keep = {};  // the file system of a folder found elsewhere
    std::string folder = {};                // the game's folder, a path of the system where known

    void hold(filesystem& fs) {
        digest.reset();
        file = openheld(fs, keep, sv, why);
        if (file) digest.emplace(*file, sv.intr);
    }
};

// The rest of the digest, after the choice. On a console, a wait of more than a second shows how
// far the digest has come on the line after the checking line, written over in place a few times
// a second and cleared when the digest is done, so that what follows is printed as it would be
// without it. Output to a pipe or a file gets none of it.
std::optional<std::string> finishdigest(assetdigest& digest, services& sv) {
    constexpr int quietwaits = 4;  // of 250 ms
    int waits = 0;
    std::size_t shown = 0;  // columns of the longest line written: GBK bytes are columns
    const auto progress = [&](std::int64_t done, std::int64_t length) {
        if (++waits < quietwaits || sv.con.width() <= 0) return;
        const std::string line = texts::checkprogress(done, length);
        sv.out << '\r' << line << std::string(shown > line.size() ? shown - line.size() : 0, ' ') << std::flush;
        shown = std::max(shown, line.size());
    };
    std::optional<std::string> text = digest.finish(progress);
    if (shown > 0) sv.out << '\r' << std::string(shown, ' ') << '\r' << std::flush;
    return text;
}

// The text of a file in none of the known states whose built-in region holds no text of the
// pack's release (refused so): an update that changed something before the text moved it. When
// the file holds exactly one text asset that is this pack's, the English table this pack
// translates or what an install of it leaves there, and nothing else of the kind, region becomes
// that asset's for this run; otherwise refused raises. Returns whether the file already holds
// what the job would write there.
// The installed game's Steam build beside the pack's, as the messages name it, when the game's
// folder lies in a Steam library whose manifest says it; empty otherwise.
std::string releaseof(services& sv, const std::string& folder, const std::string& packbuild) {
    if (!sv.elsewhere || !sv.open || folder.empty()) return {};
    const std::optional<gamebuild> b = steambuild(*sv.elsewhere, sv.open, folder);
    return b ? texts::gamerelease(b->buildid, b->lastupdated, packbuild) : std::string();
}

bool findmovedtext(const job& j, textregion& region, updatefile& file, services& sv, errortype refused,
                   const std::string& release) {
    refused.release = release;
    const std::int64_t room = region.end - region.start;
    // A search of part of the file could miss another place of the text: no guess from it.
    const auto unreadable = [&] {
        if (file.stalled()) return errortype{errorcode::gamefilestalled};
        return errortype{errorcode::gamefileunreadable, file.lastreaderror()};
    };
    bool readerror = false;
    const std::vector<textregion> places = textassetsfor(file, room, readerror);
    if (readerror) throw unreadable();
    // No text asset that could be the pack's: the tables are not even looked at.
    if (places.empty()) throw refused;
    restext english(sv.res), chinese(sv.res);
    english.loadres(resid::english);
    chinese.loadres(resid::chinese);
    const packtexts found = packtextsamong(file, places, english.bytes(), chinese.bytes(), room);
    if (found.readerror) throw unreadable();
    if (found.english.size() + found.installed.size() != 1) throw refused;
    const bool install = j.table == resid::chinese;
    const bool isenglish = !found.english.empty();
    region = isenglish ? found.english.front() : found.installed.front();
    if (install != isenglish) return true;
    sv.out << (isenglish ? texts::movedenglish(region, release) : texts::movedinstalled(region, release)) << std::flush;
    return false;
}

// The check before a write outside test mode: the file's digest against the job's, and the
// player's word when they differ. What the write must find the file to be, or nothing when the
// file already holds what the job would write: there is nothing to do and nothing to ask. region
// is where the write goes, the built-in region unless an update moved the text elsewhere.
std::optional<checkedfile> verifygamefile(const job& j, textregion& region, heldasset& asset, filesystem& fs,
                                          services& sv) {
    // Shown before the open is judged, so a missing file also gets it before the failure message;
    // flushed because the digest of the whole file takes a while.
    sv.out << texts::checking << std::flush;
    // A file that could not be had during the dedication (missing, or held by another installer
    // then) is asked for once more, as it would be without the early digest.
    // (One whose disk stopped answering then is not waited for again.)
    if (!asset.file && asset.why.cause != filecause::stalled) asset.hold(fs);
    if (!asset.file) throw assetfailure(asset.why);
    // A game that is running is told at once, not after the rest of the digest; the write looks
    // again, and further.
    if (const fileerror held = asset.file->holder(); held.cause == filecause::inuse) throw assetfailure(held);
    const std::optional<std::string> digest = finishdigest(*asset.digest, sv);
    // The digest of part of the file would pass for another release's: a disk or a file system
    // that fails is told as such, and nothing is asked.
    if (!digest && asset.file->stalled()) throw errortype{errorcode::gamefilestalled};
    if (!digest) throw errortype{errorcode::gamefileunreadable, asset.digest->readerror()};
    // The digest holds for the file as it was when its reading began.
    const filestamp digested = asset.digest->stamp();
    if (digest == j.expected) return checkedfile{digested};
    if (digest == j.already) return std::nullopt;
    // Another state than the known ones: the player may say go on only where the region still
    // holds the game's text asset as it is long. After a game update the text has another length,
    // and the region would cut into it or into what follows it; no answer must force that.
    // (A known digest is its own proof: the real release's record is not known here.)
    try {
        checktextasset(*asset.file, region, errorcode::gameupdated);
    } catch (const errortype& e) {
        if (e.code != errorcode::gameupdated && e.code != errorcode::notatable && e.code != errorcode::regionoutside)
            throw;
        if (findmovedtext(j, region, *asset.file, sv, e, releaseof(sv, asset.folder, j.build))) return std::nullopt;
    }
    confirm(j.prompt, sv.in, sv.out, sv.con);
    return checkedfile{digested, errorcode::gameupdated};
}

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
    // player takes a folder found after it. fs is the folder's file system from then on.
    filesystem* fs = &sv.fs;
    const bool here = !sv.elsewhere || !sv.open || holdsgame(sv.fs);
    // Its name existing in the game's folder switches test mode on; nothing is opened before.
    bool testmode = here && fs->exists(testfolder);
    sv.out << dedication;
    sv.out.flush();
    // The asset file is digested from now on, through the dedication and the menu, so that the
    // player waits after the choice only for what is left of it. Nothing is read early for a
    // tester: test mode has no digest, and holds the file from the choice on.
    const std::uint64_t deadline = sv.clk.ms() + dedicationms;
    std::shared_ptr<filesystem> taken;  // a folder's found elsewhere; it outlives the file held in it
    heldasset asset{sv, {}, {}, {}};
    std::optional<gamesearch> search;
    if (!here) {
        // A place may take the dedication's time to answer: a disk waking up, a busy machine.
        const std::uint64_t now = sv.clk.ms();
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(now < deadline ? static_cast<std::int64_t>(deadline - now) : 0);
        search = findgame(*sv.elsewhere, sv.open, sv.look ? *sv.look : lookout::threads(), placebound, until);
    } else if (!testmode) {
        asset.folder = sv.elsewhere ? sv.elsewhere->workingfolder() : std::string();
        asset.hold(*fs);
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
            fs = taken.get();
            takenfolder = shown[*which];
            // From here on the run is as if started in that folder, its digest begun now.
            testmode = fs->exists(testfolder);
            asset.keep = taken;
            asset.folder = search->found[*which];
            if (!testmode) asset.hold(*fs);
            sv.con.clear();
        }

        showmenu(testmode, sv.out, sv.con, sv.res, takenfolder);
        textregion region = expected.region;
        bool posfile = false;
        if (testmode) {
            // Read after the screen: the test screen always shows the built-in positions. A file
            // that is not in its form is refused here, before anything can be written.
            posfile = readregionfile(*fs, regionfilepath, region);
        }

        const choice c = readchoice(testmode, sv.in, sv.out);
        if (c == choice::endofinput) {
            // Nobody is there to choose: end without writing, and without waiting for a key.
            sv.out << "\n";
            sv.out.flush();
            return 1;
        }
        // Both modes write the same way: the held asset file, the region, the bytes. A tester's
        // table is prepared and shown before anything is written; the pack's table is the
        // program's own, loaded once the file has passed its check. Test mode holds the file
        // from the choice on, here, so that a refusal lets go of it before it is told.
        restext table(sv.res);
        std::unique_ptr<updatefile> testfile;
        std::optional<preparedtable> tester;
        std::string_view text;
        checkedfile checked;
        if (testmode) {
            // The asset file first: when it cannot be had, the tester's table is never opened.
            fileerror why;
            testfile = openheld(*fs, taken, sv, why);
            if (!testfile) throw assetfailure(why);
            if (const fileerror held = testfile->holder(); held.cause == filecause::inuse) throw assetfailure(held);
            // No digest proves a tester's file: the region's record is held to it again at the
            // write, and the file must be as it was when its checks began.
            checked = {testfile->stamp(), errorcode::notextasset};
            tester = preparetable(testtablepath, region, *fs, *testfile);
            sv.out << testsummary(tester->check, posfile) << texts::testwayback;
            sv.out.flush();
            text = tester->text;
        } else {
            const job install{expected.install, texts::installprompt,    resid::chinese,
                              expected.restore, texts::alreadyinstalled, expected.build};
            const job restore{expected.restore, texts::restoreprompt,  resid::english,
                              expected.install, texts::alreadyenglish, expected.build};
            const job& j = c == choice::install ? install : restore;
            const std::optional<checkedfile> verified = verifygamefile(j, region, asset, *fs, sv);
            if (!verified) {
                // Already in the state asked for: said so, nothing written, no question.
                sv.out << j.alreadytext;
                sv.out.flush();
                sv.con.waitkey();
                return 0;
            }
            checked = *verified;
            table.loadres(j.table);
            text = table.bytes();
        }
        writeregion(testmode ? *testfile : *asset.file, region, text, sv.intr, checked);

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
    musicthread music(sv.music, sv.intr);
    return runwithmusic(sv, expected);
}

}  // namespace rvk
