// Failure records of the installer. Only the driver catches them.
#pragma once

#include <cstdint>

namespace rvk {

// A failure with a code; the driver's message table turns the code into text.
struct errortype {
    std::int32_t code;
};

// The user declined to go on at the confirmation; the run ends quietly with status 0.
struct exittype {};

// Codes raised by this program. 3 to 8 have messages but no operation raises them.
namespace errorcode {
inline constexpr std::int32_t resource = 1;       // a resource (or the tester's table) cannot be had
inline constexpr std::int32_t gamefile = 2;       // the asset file cannot be opened, or a write to it failed
inline constexpr std::int32_t regionoutside = 9;  // the text region does not lie inside the asset file
inline constexpr std::int32_t texttoolong = 10;   // the text does not fit the text region
}  // namespace errorcode

}  // namespace rvk
