// The list of what to undo when an interrupt ends the run, shared by both systems. It is read
// from a signal handler or the console's control thread, so it is a fixed array filled in order.
#include "platform/interrupts.h"

#include <atomic>

#include "platform/interrupts-undo.h"

namespace rvk {
namespace {

constexpr int most = 8;
interrupts::undofn undos[most];
std::atomic<int> count{0};

}  // namespace

void interrupts::atend(undofn f) {
    int at = count.load();
    if (at >= most || !f) return;
    undos[at] = f;
    count.store(at + 1);
}

void runundos() {
    const int n = count.load();
    for (int i = n - 1; i >= 0; --i) undos[i]();
}

}  // namespace rvk
