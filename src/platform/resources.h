// The program's own data files, reached as resources of type "TXT" by number.
#pragma once

#include <cstdint>

namespace rvk {

// The four steps by which a resource is reached, as the Windows resource API offers them.
// Every step may fail; a null handle, a null pointer or a size of 0 is the failure.
class resourcemodule {
public:
    using handle = const void*;

    virtual ~resourcemodule() = default;
    virtual handle find(std::uint16_t id) = 0;             // the resource of type "TXT", or null
    virtual std::uint32_t size(handle resource) = 0;       // its size in bytes
    virtual handle load(handle resource) = 0;              // null on failure
    virtual const unsigned char* lock(handle loaded) = 0;  // first byte, or null
    virtual void free(handle loaded) = 0;                  // result not reported

    // The running program's own module.
    static resourcemodule& program();
};

}  // namespace rvk
