// The program's tune as a file of its own.
#pragma once

#include <string>

#include "platform/environment.h"
#include "platform/resources.h"

namespace rvk {

// Writes the bytes of the tune resource into a new file at path. Raises errortype 1 when the
// resource cannot be had; the file is not touched then. A file that cannot be created, or a
// name that exists already, is no error: nothing is written.
void writetune(const std::wstring& path, resources& res, environment& env);

}  // namespace rvk
