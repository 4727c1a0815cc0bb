// 7rvk-convert [--pos FILE] [--all] TABLE [OUTPUT]: converts a tester's table as test mode converts
// it, writes the game's form to OUTPUT when given, and reports in Chinese what was kept, what was
// dropped and why, and whether test mode would write the table. No game file is touched.
// 7rvk-convert --repair INPUT OUTPUT: a table a spreadsheet saved, back in the export form.
// 7rvk-convert --locate GAMEFILE: the region of the text asset in a game file, as pos.txt takes it.
#include <string>
#include <utility>
#include <vector>

#include "app/convert.h"
#include "buildconfig.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/outputfile.h"
#include "platform/places.h"
#include "platform/process.h"
#include "programs/arguments.h"

namespace {

int run(std::vector<std::string> args, bool slashhelp) {
    rvk::startprocess();
    const rvk::convertcommand command{std::move(args), slashhelp, RVK_VERSION_TEXT};
    auto fs = rvk::filesystem::make("");
    // The converted table goes to a new file beside the output, which takes the output's place
    // only once it is whole: an interrupted or failed conversion leaves the old output as it was.
    auto files = rvk::outputfiles::make();
    const rvk::steamplaces steam{&rvk::places::system(),
                                 [](const std::string& root) { return rvk::filesystem::make(root); }};
    return rvk::runconvert(command, *fs, *files, rvk::console::system(), rvk::consoleout(), rvk::consoleerr(), steam);
}

}  // namespace

int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc), false); }

// The Windows program starts here instead (it is linked with -municode): its arguments as wide
// characters, so that any file name works whatever the console's code page; and "/?" asks for the
// usage there, as Windows programs take it.
int wmain(int argc, wchar_t** argv) { return run(utf8arguments(argc, argv), true); }
