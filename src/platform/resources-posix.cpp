// The program's data files compiled into its image, by resource number.
#include "platform/resources.h"

#include <cstddef>

#include "buildconfig.h"

extern "C" {
// Declared as arrays, not pointers, so that each name is itself the address of the data; a pointer
// would take the file's first bytes for an address.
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
    // One past the last byte, so the length is end - begin, and equal pointers give an empty view.
    const unsigned char* end;
};

const entry entries[] = {
    {RVK_RES_ENGLISH, rvk_english_begin, rvk_english_end},
    {RVK_RES_BANNER, rvk_banner_begin, rvk_banner_end},
    {RVK_RES_CHINESE, rvk_chinese_begin, rvk_chinese_end},
    {RVK_RES_TUNE, rvk_tune_begin, rvk_tune_end},
};

class embedded final : public resources {
public:
    std::string_view bytes(std::uint16_t id) override {
        // The first match wins, so a second row with the same id would never be reached.
        for (const entry& e : entries)
            if (e.id == id) return {reinterpret_cast<const char*>(e.begin), static_cast<std::size_t>(e.end - e.begin)};
        return {};
    }
};

}  // namespace

resources& resources::program() {
    // Built on the first call, and every caller shares it.
    static embedded r;
    return r;
}

}  // namespace rvk
