// Holder of one loaded resource of type "TXT", over the resource service.
#pragma once

#include <cstdint>
#include <string_view>

#include "buildconfig.h"
#include "platform/resources.h"

namespace rvk {

// The bytes of one resource, for the one operation that uses them. They stay in the program's
// image; they are not terminated, size() is their length.
class restext {
public:
    explicit restext(resources& res) : res_(res) {}
    restext(const restext&) = delete;
    restext& operator=(const restext&) = delete;

    // Fills the empty holder with resource id. Raises errortype resource when the resource cannot
    // be had or is empty; the holder stays empty then.
    void loadres(std::uint16_t id);

    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(bytes_.data()); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    std::string_view bytes() const { return bytes_; }

private:
    resources& res_;
    std::string_view bytes_;
};

// Resource numbers.
namespace resid {
inline constexpr std::uint16_t english = RVK_RES_ENGLISH;
inline constexpr std::uint16_t banner = RVK_RES_BANNER;
inline constexpr std::uint16_t chinese = RVK_RES_CHINESE;
inline constexpr std::uint16_t tune = RVK_RES_TUNE;
}  // namespace resid

}  // namespace rvk
