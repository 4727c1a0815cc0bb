// The program's data files compiled into its image, behind the same four-step lookup that the
// Windows resource API offers.
#include "platform/resources.h"

#include <cstddef>

extern "C" {
extern const unsigned char rvk_res104_begin[], rvk_res104_end[];
extern const unsigned char rvk_res105_begin[], rvk_res105_end[];
extern const unsigned char rvk_res106_begin[], rvk_res106_end[];
extern const unsigned char rvk_res115_begin[], rvk_res115_end[];
}

namespace rvk {
namespace {

struct entry {
    std::uint16_t id;
    const unsigned char* begin;
    const unsigned char* end;
};

const entry entries[] = {
    {104, rvk_res104_begin, rvk_res104_end},
    {105, rvk_res105_begin, rvk_res105_end},
    {106, rvk_res106_begin, rvk_res106_end},
    {115, rvk_res115_begin, rvk_res115_end},
};

class embedded final : public resourcemodule {
public:
    handle find(std::uint16_t id) override {
        for (const entry& e : entries)
            if (e.id == id) return &e;
        return nullptr;
    }
    std::uint32_t size(handle resource) override {
        auto e = static_cast<const entry*>(resource);
        return e ? static_cast<std::uint32_t>(e->end - e->begin) : 0;
    }
    handle load(handle resource) override { return resource; }
    const unsigned char* lock(handle loaded) override {
        auto e = static_cast<const entry*>(loaded);
        return e ? e->begin : nullptr;
    }
    void free(handle) override {}
};

}  // namespace

resourcemodule& resourcemodule::program() {
    static embedded module;
    return module;
}

}  // namespace rvk
