// The program's own data files, reached as resources of type "TXT" by number.
#pragma once

#include <cstdint>
#include <string_view>

namespace rvk {

class resources {
public:
    virtual ~resources() = default;
    // The bytes of resource id, valid while the program runs and never written; empty when there
    // is no such resource, when it is empty, or when it cannot be had.
    virtual std::string_view bytes(std::uint16_t id) = 0;

    // The running program's own resources.
    static resources& program();
};

}  // namespace rvk
