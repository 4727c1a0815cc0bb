/*
 * Sorts a command line into one request by exact, case-sensitive comparison of whole arguments.
 */
#include "console/commandline.h"

namespace rvk {

request readrequest(const std::vector<std::string>& args, bool slashoptions) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h" || (slashoptions && a == "/?")) return request::help;
        if (a == "--version") return request::version;
    }
    // An empty list or a near miss such as "-H" ends here.
    return request::run;
}

}  // namespace rvk
