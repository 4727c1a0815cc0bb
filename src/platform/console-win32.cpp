// The console on Windows: the commands go to the command processor, as players' consoles
// expect.
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace rvk {
namespace {

class win32console final : public console {
public:
    void clear() override { std::system("cls"); }
    void setsize() override { std::system("mode con cols=123 lines=40"); }
    void waitkey() override { std::system("pause>nul"); }
};

}  // namespace

console& console::system() {
    static win32console c;
    return c;
}

std::ostream& consoleout() { return std::cout; }
std::istream& consolein() { return std::cin; }

}  // namespace rvk
