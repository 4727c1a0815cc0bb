#include "app/digest.h"

#include <ostream>

#include "app/commandline.h"
#include "platform/showntext.h"
#include "texts/messages.h"
#include "texts/usage.h"
#include "verify/md5.h"

namespace rvk {

namespace {

// Why a name gets no digest.
std::string whynot(const fileerror& why) {
    switch (why.cause) {
    case filecause::missing: return texts::digestmissing;
    case filecause::notregular: return texts::digestnotfile;
    default: return texts::digestcannotopen(why.number);
    }
}

int digests(const digestcommand& command, std::ostream& out, std::ostream& err) {
    const commandline line = readcommandline(command.args, command.slashoptions);
    if (line.what == request::help) {
        out << texts::digestusage(command.slashoptions) << std::flush;
        return 0;
    }
    if (line.what == request::version) {
        out << texts::digestversion() << std::flush;
        return 0;
    }
    if (!line.unknown.empty() || line.names.empty()) {
        if (!line.unknown.empty()) err << texts::unknownoption(line.unknown);
        err << texts::digestusage(command.slashoptions) << std::flush;
        return 2;
    }
    int status = 0;
    for (const std::string& name : line.names) {
        // Taken as the user wrote the name; only a regular file has a digest.
        fileerror why;
        auto file = command.open(name, why);
        if (!file) {
            err << texts::nodigest(name, whynot(why)) << std::flush;
            status = 1;
            continue;
        }
        // A digest of part of a file would pass for the file's: a read error gives none, and so
        // do reads that end before the file's length (a share that lost its connection, a file
        // cut short meanwhile) or after it (a file that grew while it was read).
        md5state state;
        const std::int64_t length = file->length();
        const std::int64_t fed = md5file(state, *file);
        if (fed < 0 || (length >= 0 && fed != length)) {
            err << texts::nodigest(name, texts::digestreaderror) << std::flush;
            status = 1;
            continue;
        }
        out << md5hex(state) << "  " << showntext(name) << "\n" << std::flush;
    }
    return status;
}

}  // namespace

int rundigest(const digestcommand& command, console& con, std::ostream& out, std::ostream& err) {
    const int status = digests(command, out, err);
    if (con.alone()) {
        out << texts::exitprompt << std::flush;
        con.waitkey();
    }
    return status;
}

}  // namespace rvk
