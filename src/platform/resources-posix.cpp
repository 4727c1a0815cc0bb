// The program's data files compiled into its image, behind the same four-step lookup that the
// Windows resource API offers.
#include "platform/resources.h"

#include <cstddef>

#include "buildconfig.h"

extern "C" {
extern const unsigned char rvk_english_begin[], rvk_english_end[];
extern const unsigned char rvk_banner_begin[], rvk_banner_end[];
extern const unsigned char rvk_chinese_begin[], rvk_chinese_end[];
extern const unsigned char rvk_tune_begin[], rvk_tune_end[];
}

namespace rvk {
namespace {

struct entry {
    std::uint16_t id;
    const unsigned char* begin;
    const unsigned char* end;
};

const entry entries[] = {
    {RVK_RES_ENGLISH, rvk_english_begin, rvk_english_end},
    {RVK_RES_BANNER, rvk_banner_begin, rvk_banner_end},
    {RVK_RES_CHINESE, rvk_chinese_begin, rvk_chinese_end},
    {RVK_RES_TUNE, rvk_tune_begin, rvk_tune_end},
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
