// The console on Windows: the commands go to the command processor, as players' consoles
// expect. Output is flushed first so that everything printed is on the screen before a command.
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace rvk {
namespace {

void run(const char* command) {
    std::cout.flush();
    std::fflush(stdout);
    std::system(command);
}

class win32console final : public console {
public:
    void clear() override { run("cls"); }
    void setsize() override { run("mode con cols=123 lines=40"); }
    void waitkey() override { run("pause>nul"); }
};

}  // namespace

console& console::system() {
    static win32console c;
    return c;
}

std::ostream& consoleout() { return std::cout; }
std::istream& consolein() { return std::cin; }

}  // namespace rvk
