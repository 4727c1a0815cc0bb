#include "console/dialogue.h"

#include <istream>
#include <limits>
#include <ostream>

#include "errortype.h"
#include "texts/messages.h"

namespace rvk {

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

void confirm(const std::string& prompt, std::istream& in, std::ostream& out) {
    out << prompt << std::flush;
    for (;;) {
        // Formatted extraction skips white space, so empty lines and blanks bring nothing. What
        // follows the answer on its line is left where it is.
        char answer;
        if (!(in >> answer)) throw exittype{};
        if (answer == 'N' || answer == 'n') throw exittype{};
        if (answer == 'Y' || answer == 'y') return;
        out << texts::answerreprompt << std::flush;
    }
}

}  // namespace rvk
