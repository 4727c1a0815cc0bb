// 7rvk-digest FILE...: prints the digest of each file as the installer computes it, for filling in
// the expected digests of a new game release.
#include <string>
#include <vector>

#include "app/digest.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "programs/arguments.h"

namespace {

int run(std::vector<std::string> args) {
    rvk::startprocess();
    const rvk::digestcommand command{std::move(args), RVK_SLASH_OPTIONS, &rvk::opennamed};
    const int status = rvk::rundigest(command, rvk::console::system(), rvk::consoleout(), rvk::consoleerr());
    // A digest lost on its way out would pass for a complete list.
    return rvk::consoleoutfailed() && status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }

// The Windows program starts here instead (it is linked with -municode): its arguments as wide
// characters, so that a file of any name has its digest whatever the console's code page.
int wmain(int argc, wchar_t** argv) { return run(utf8arguments(argc, argv)); }
