// Windows ends a process whatever its other threads wait for: a thread left waiting on a share
// that has gone away does not keep the program from ending, so every look is a thread of this
// process.
#include "platform/lookout.h"

namespace rvk {

// No probes here.
std::optional<int> answerprobe(int, char**, const lookout::answerer&) { return std::nullopt; }

lookout& lookout::system() { return threads(); }

}  // namespace rvk
