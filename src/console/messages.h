// The texts the driver shows for failures.
#pragma once

#include <cstdint>
#include <string>

namespace rvk {

// The message for an error code, with no line feed after it. Codes without a message of their
// own get the generic text followed by the code in decimal.
std::string message(std::int32_t code);

}  // namespace rvk
