#include "verify/verifygamefile.h"

#include <fstream>
#include <istream>
#include <memory>
#include <ostream>

#include "errortype.h"
#include "verify/md5.h"

namespace rvk {

void verifygamefile(std::string path, std::string expected, std::string prompt, bool testmode,
                    std::istream& in, std::ostream& out, filesystem& fs) {
    // Testers install their own tables, whose digests nobody knows in advance.
    if (testmode) return;

    // Declared before the stream, so that it outlives the stream on every way out.
    std::unique_ptr<char[]> streambuffer(new char[md5streambuffer]);
    std::ifstream stream;
    stream.rdbuf()->pubsetbuf(streambuffer.get(), static_cast<std::streamsize>(md5streambuffer));
    stream.open(fs.nativepath(path), std::ios::binary);

    // Shown before the open is judged, so a missing file also gets it before the failure message;
    // flushed because the digest of the whole file takes a while.
    out << "正在校验游戏文件完整性，请稍候...\n" << std::flush;

    md5state state;
    md5file(state, stream);  // errortype 2 when the open failed
    if (md5hex(state) == expected) return;

    out << prompt << std::flush;
    for (;;) {
        // Formatted extraction skips white space, so empty lines and blanks bring nothing. What
        // follows the answer on its line is left where it is.
        char answer;
        if (!(in >> answer)) throw exittype{};  // input ended: a closed input never writes
        if (answer == 'N' || answer == 'n') throw exittype{};
        if (answer == 'Y' || answer == 'y') return;
        out << "无效的选项，请重新选择：" << std::flush;
    }
}

}  // namespace rvk
