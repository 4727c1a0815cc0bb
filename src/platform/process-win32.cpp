#include "platform/process.h"

namespace rvk {

void startprocess() {}

}  // namespace rvk
