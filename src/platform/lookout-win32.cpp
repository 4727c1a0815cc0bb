// Windows ends a process whatever its other threads wait for: a thread left waiting on a share
// that has gone away does not keep the program from ending.
#include "platform/lookout.h"

namespace rvk {

lookout& lookout::system() { return threads(); }

}  // namespace rvk
