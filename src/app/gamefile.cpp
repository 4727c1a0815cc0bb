#include "app/gamefile.h"

#include <algorithm>
#include <ostream>

#include "app/dialogue.h"
#include "app/steambuild.h"
#include "errortype.h"
#include "platform/watchedfile.h"
#include "textpatch/movedtext.h"
#include "texts/messages.h"
#include "texts/report.h"

namespace rvk {

void gamefile::settle(filesystem& fs, std::shared_ptr<filesystem> keep, std::string folder) {
    fs_ = &fs;
    keep_ = std::move(keep);
    folder_ = std::move(folder);
}

// The open may be left behind on a disk that never answers: it keeps the folder's file system
// (keep_, where the run owns it) for as long as it takes. The working folder's is the program's,
// which lasts as long as the process.
void gamefile::open(bool digest) {
    digest_.reset();
    digesting_ = digest;
    filesystem* fs = fs_;
    file_ = openwatched(
        [fs, keep = keep_](fileerror& failed) {
            auto f = fs->openupdate(assetpath);
            if (!f) failed = fs->lasterror();
            return f;
        },
        sv_.stallbound, why_);
    if (file_ && digest) digest_.emplace(*file_);
}

updatefile& gamefile::held() {
    if (!file_ && why_.cause != filecause::stalled) open(digesting_);
    if (!file_) throw assetfailure(why_);
    return *file_;
}

// How far a long read of the game file has come, on the line after the checking line, on a
// console: written over in place and cleared when the reading is done (or has failed), so that
// what follows is printed as it would be without it. Output to a pipe or a file gets none of it.
class gamefile::progressline {
public:
    explicit progressline(services& sv) : sv_(sv) {}
    ~progressline() {
        if (shown_ > 0) sv_.out << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    }
    progressline(const progressline&) = delete;
    progressline& operator=(const progressline&) = delete;
    void show(const std::string& line) {
        if (sv_.con.width() <= 0) return;
        sv_.out << '\r' << line << std::string(shown_ > line.size() ? shown_ - line.size() : 0, ' ') << std::flush;
        shown_ = std::max(shown_, line.size());  // GBK bytes are columns
    }

private:
    services& sv_;
    std::size_t shown_ = 0;  // columns of the longest line written
};

// The rest of the digest, after the choice; a wait of more than a second shows how far it has
// come, a few times a second.
std::optional<std::string> gamefile::finishdigest() {
    constexpr int quietwaits = 4;  // of 250 ms
    int waits = 0;
    progressline line(sv_);
    return digest_->finish([&](std::int64_t done, std::int64_t length) {
        if (++waits >= quietwaits) line.show(texts::checkprogress(done, length));
    });
}

// The text assets of the whole file that could hold the pack's text; a search of more than a
// second shows how far it has come, as the digest's wait does.
std::vector<textregion> gamefile::searchtextassets(std::int64_t room, bool& readerror) {
    progressline line(sv_);
    const std::int64_t length = file_->length();
    const std::uint64_t began = sv_.clk.ms();
    std::uint64_t last = began;
    std::int64_t done = 0;
    return textassetsfor(*file_, room, readerror, [&](const unsigned char*, std::size_t n) {
        done += static_cast<std::int64_t>(n);
        const std::uint64_t now = sv_.clk.ms();
        if (now - began < 1000 || now - last < 250) return;
        last = now;
        line.show(texts::searchprogress(done, length));
    });
}

// The installed game's Steam build beside the pack's, as the messages name it, when the game's
// folder lies in a Steam library whose manifest says it; empty otherwise.
std::string gamefile::release(const std::string& packbuild) {
    if (!sv_.elsewhere || !sv_.open || folder_.empty()) return {};
    const std::optional<gamebuild> b = steambuild(*sv_.elsewhere, sv_.open, folder_);
    return b ? texts::gamerelease(b->buildid, b->lastupdated, packbuild) : std::string();
}

// The text of a file in none of the known states whose built-in region holds no text of the
// pack's release (refused so): an update that changed something before the text moved it. When
// the file holds exactly one text asset that is this pack's, the English table this pack
// translates or what an install of it leaves there, and nothing else of the kind, region becomes
// that asset's for this run; otherwise refused raises, naming the installed build where known.
// Returns whether the file already holds what the job would write there.
bool gamefile::findmovedtext(const job& j, textregion& region, errortype refused) {
    const std::int64_t room = region.end - region.start;
    // A search of part of the file could miss another place of the text: no guess from it.
    bool readerror = false;
    const std::vector<textregion> places = searchtextassets(room, readerror);
    if (readerror) throw errortype{errorcode::gamefileunreadable, file_->lastreaderror()};
    packtexts found;
    // No text asset that could be the pack's: the tables are not even looked at.
    if (!places.empty()) {
        restext english(sv_.res), chinese(sv_.res);
        english.loadres(resid::english);
        chinese.loadres(resid::chinese);
        found = packtextsamong(*file_, places, english.bytes(), chinese.bytes(), room);
        if (found.readerror) throw errortype{errorcode::gamefileunreadable, file_->lastreaderror()};
    }
    // The installed build is looked up only where it is told, once the game file has answered the
    // search: its manifest lies on the same disk, and is read with no bound of its own.
    if (found.english.size() + found.installed.size() != 1) {
        refused.release = release(j.build);
        throw refused;
    }
    const bool install = j.table == resid::chinese;
    const bool isenglish = !found.english.empty();
    region = isenglish ? found.english.front() : found.installed.front();
    if (install != isenglish) return true;
    const std::string installed = release(j.build);
    sv_.out << (isenglish ? texts::movedenglish(region, installed) : texts::movedinstalled(region, installed))
            << std::flush;
    return false;
}

std::optional<towrite> gamefile::prepare(const job& j, const textregion& builtin, restext& table) {
    // Shown before the open is judged, so a missing file also gets it before the failure message;
    // flushed because the digest of the whole file takes a while.
    sv_.out << texts::checking << std::flush;
    updatefile& file = held();
    return beforewrite(file, [&]() -> std::optional<towrite> {
        // A game that is running is told at once, not after the rest of the digest; the write
        // looks again, and further.
        if (const fileerror holder = file.holder(); holder.cause == filecause::inuse) throw assetfailure(holder);
        const std::optional<std::string> digest = finishdigest();
        // The digest of part of the file would pass for another release's: a disk or a file
        // system that fails is told as such, and nothing is asked.
        if (!digest) throw errortype{errorcode::gamefileunreadable, digest_->readerror()};
        // The digest holds for the file as it was when its reading began.
        towrite w{{}, builtin, {digest_->stamp()}};
        // The expected digest is judged first: a build whose two digests are the same writes.
        if (digest != j.expected) {
            if (digest == j.already) return std::nullopt;
            // Another state than the known ones: the player may say go on only where the region
            // still holds the game's text asset as it is long. After a game update the text has
            // another length, and the region would cut into it or into what follows it; no answer
            // must force that. (A known digest is its own proof: the real release's record is not
            // known here.)
            try {
                checktextasset(file, w.region, errorcode::gameupdated);
            } catch (const errortype& e) {
                if (e.code != errorcode::gameupdated && e.code != errorcode::notatable &&
                    e.code != errorcode::regionoutside)
                    throw;
                if (findmovedtext(j, w.region, e)) return std::nullopt;
            }
            confirm(j.prompt, sv_.in, sv_.out, sv_.con);
            w.checked.misfit = errorcode::gameupdated;
        }
        // The pack's table is the program's own, loaded once the file has passed its check.
        table.loadres(j.table);
        w.text = table.bytes();
        return w;
    });
}

towrite gamefile::preparetester(const textregion& region, bool posfile, std::optional<preparedtable>& prepared) {
    // The asset file first: when it cannot be had, the tester's table is never opened.
    updatefile& file = held();
    return beforewrite(file, [&] {
        if (const fileerror holder = file.holder(); holder.cause == filecause::inuse) throw assetfailure(holder);
        // No digest proves a tester's file: the region's record is held to it again at the write,
        // and the file must be as it was when its checks began.
        const checkedfile checked{file.stamp(), errorcode::notextasset};
        prepared = preparetable(testtablepath, region, *fs_, file);
        sv_.out << testsummary(prepared->check, posfile) << texts::testwayback;
        sv_.out.flush();
        return towrite{prepared->text, region, checked};
    });
}

}  // namespace rvk
