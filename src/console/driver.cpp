#include "console/driver.h"

#include <istream>
#include <limits>
#include <ostream>
#include <system_error>
#include <thread>

#include "console/messages.h"
#include "console/screens.h"
#include "errortype.h"
#include "textpatch/installfromcsv.h"
#include "textpatch/restext.h"
#include "textpatch/textregion.h"
#include "verify/verifygamefile.h"

namespace rvk {

namespace {

const verifytexts dialogue{texts::checking, texts::answerreprompt};

// Its name existing in the working folder, as a folder or a file, switches test mode on.
constexpr const char* testfolder = "7rvktest";

// How long the dedication stays on the screen.
constexpr std::uint32_t dedicationms = 6500;

// The music thread with its flag. Whatever way the run ends, the owner's end clears the flag and
// joins the thread, so the tune's temporary file is gone before the run returns.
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

enum class choice { install, restore, endofinput };

// Reads menu choices until one is accepted. Each read starts on a fresh line: what is left of
// the line read before is thrown away, up to its line feed and no further, so piped lines are
// taken one by one like typed ones. Nothing is discarded after the accepted choice; the
// confirmation reads the rest of that line first.
choice readchoice(bool testmode, std::istream& in, std::ostream& out) {
    bool lineread = false;
    for (;;) {
        in.clear();
        if (lineread) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        char c;
        if (!(in >> c)) return choice::endofinput;
        lineread = true;
        if (c == '1') return choice::install;
        if (c == '2' && !testmode) return choice::restore;
        out << texts::menureprompt;
    }
}

// The run from the dedication to the exit status; the music plays until it returns.
int runwithmusic(services& sv, const digests& expected) {
    sv.out << dedication;
    sv.out.flush();
    // The asset file is digested while the dedication is on the screen, so that the player does
    // not wait for it after the choice; what the pause leaves undone is read then. The file is
    // held from here on, so that the file checked is the file written. Nothing is read early
    // for a tester.
    const std::uint64_t deadline = sv.clk.ms() + dedicationms;
    std::unique_ptr<updatefile> asset;
    assetdigest digest;
    if (!sv.fs.exists(testfolder)) {
        asset = sv.fs.openupdate(assetpath);
        digest = assetdigest(asset.get());
        digest.advance(sv.clk, deadline);
    }
    if (const std::uint64_t now = sv.clk.ms(); now < deadline) sv.clk.sleep(static_cast<std::uint32_t>(deadline - now));
    sv.con.clear();
    const bool testmode = sv.fs.exists(testfolder);
    if (testmode) {
        digest = assetdigest();
        asset.reset();  // the test-mode install holds the file itself
    }
    textregion region;

    try {
        restext holder(sv.res);
        showmenu(testmode, sv.out, sv.con, sv.res);
        if (testmode) {
            // Read after the screen: the test screen always shows the built-in positions.
            if (auto posfile = sv.fs.opentext(regionfilepath)) readregionfile(*posfile, region);
        }

        // A file that could not be had during the dedication (missing, or held by another
        // installer then) is asked for once more, as it would be without the early digest.
        auto holdasset = [&] {
            if (asset) return;
            asset = sv.fs.openupdate(assetpath);
            digest = assetdigest(asset.get());
        };
        switch (readchoice(testmode, sv.in, sv.out)) {
        case choice::install:
            if (testmode) {
                installfromcsv(testtablepath, region, sv.fs, sv.intr);
            } else {
                holdasset();
                verifygamefile({expected.install, texts::installprompt}, digest, testmode, dialogue, sv.in, sv.out);
                holder.loadres(resid::chinese);
                writeregion(holder, region, *asset, sv.intr);
            }
            break;
        case choice::restore:
            holdasset();
            verifygamefile({expected.restore, texts::restoreprompt}, digest, testmode, dialogue, sv.in, sv.out);
            holder.loadres(resid::english);
            writeregion(holder, region, *asset, sv.intr);
            break;
        case choice::endofinput:
            // Nobody is there to choose: end without writing, and without waiting for a key.
            sv.out << "\n";
            sv.out.flush();
            return 1;
        }

        sv.out << texts::done;
        sv.out.flush();
        sv.con.waitkey();
        return 0;
    } catch (const errortype& e) {
        sv.out << message(e.code, testmode) << texts::exitprompt;
        sv.out.flush();
        sv.con.waitkey();
        return 1;
    } catch (const exittype&) {
        return 0;
    }
}

}  // namespace

int runinstaller(services& sv, const digests& expected) {
    musicthread music(sv.music, sv.intr);
    return runwithmusic(sv, expected);
}

}  // namespace rvk
