#include "console/driver.h"

#include <fstream>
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

const char* const installprompt =
    "游戏文件MD5校验失败，这可能是由于游戏版本不同，或是已经安装了汉化包引起的。强行安装可能破环游戏文件，是否继续安装？（Y/N）:";
const char* const restoreprompt =
    "游戏文件MD5校验失败，这可能是由于游戏版本不同、未安装汉化包或是安装了其他版本汉化包引起的。强行卸载汉化可能破环游戏文件，是否继续卸载？（Y/N）:";

// The music thread with its flag. Whatever way the run ends, the flag is cleared and the
// thread joined before the owner goes away, so the tune's temporary file is gone at exit.
class musicthread {
public:
    explicit musicthread(const std::function<void(std::atomic<bool>&)>& body) {
        if (!body) return;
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
    ~musicthread() { stop(); }
    musicthread(const musicthread&) = delete;
    musicthread& operator=(const musicthread&) = delete;

    void stop() {
        keepplaying_ = false;
        if (thread_.joinable()) thread_.join();
    }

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
        out << "\t无效的选项，请重新选择：";
    }
}

}  // namespace

int runinstaller(services& sv, const digests& expected) {
    musicthread music(sv.music);

    sv.out << dedication;
    sv.out.flush();
    sv.clk.sleep(6500);
    sv.con.clear();
    const bool testmode = sv.fs.exists("7rvktest");
    textregion region;

    try {
        restext holder(sv.res);
        std::ifstream posfile;
        showmenu(testmode, sv.out, sv.con, sv.res);
        if (testmode) {
            // Read after the screen: the test screen always shows the built-in positions.
            posfile.open(sv.fs.nativepath("7rvktest\\pos.txt"));
            if (posfile.is_open()) readregionfile(posfile, region);
            posfile.close();
        }

        switch (readchoice(testmode, sv.in, sv.out)) {
        case choice::install:
            verifygamefile(assetpath, expected.install, installprompt, testmode, sv.in, sv.out, sv.fs);
            if (testmode) {
                installfromcsv("7rvktest\\English.csv", region, sv.fs);
            } else {
                holder.loadres(resid::chinese);
                writeregion(holder, region, sv.fs);
            }
            break;
        case choice::restore:
            verifygamefile(assetpath, expected.restore, restoreprompt, testmode, sv.in, sv.out, sv.fs);
            holder.loadres(resid::english);
            writeregion(holder, region, sv.fs);
            break;
        case choice::endofinput:
            // Nobody is there to choose: end without writing, and without waiting for a key.
            sv.out << "\n";
            sv.out.flush();
            music.stop();
            return 1;
        }

        sv.out << "\n完成！按任意键退出！\n";
        sv.out.flush();
        sv.con.waitkey();
        music.stop();
        return 0;
    } catch (const errortype& e) {
        sv.out << message(e.code) << "\n按任意键退出程序……";
        sv.out.flush();
        sv.con.waitkey();
        music.stop();
        return 1;
    } catch (const exittype&) {
        music.stop();
        return 0;
    }
}

}  // namespace rvk
