#include "verify/verifygamefile.h"

#include <istream>
#include <ostream>

#include "errortype.h"

namespace rvk {

void verifygamefile(verifyrequest request, assetdigest& digest, bool testmode, const verifytexts& texts,
                    std::istream& in, std::ostream& out) {
    // Testers install their own tables, whose digests nobody knows in advance.
    if (testmode) return;

    // Shown before the open is judged, so a missing file also gets it before the failure message;
    // flushed because the digest of the whole file takes a while.
    out << texts.checking << std::flush;

    if (digest.finish() == request.expected) return;  // errortype 2 when the open failed

    out << request.prompt << std::flush;
    for (;;) {
        // Formatted extraction skips white space, so empty lines and blanks bring nothing. What
        // follows the answer on its line is left where it is.
        char answer;
        if (!(in >> answer)) throw exittype{};  // input ended: a closed input never writes
        if (answer == 'N' || answer == 'n') throw exittype{};
        if (answer == 'Y' || answer == 'y') return;
        out << texts.invalid << std::flush;
    }
}

}  // namespace rvk
