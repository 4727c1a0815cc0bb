// Holder of one loaded resource of type "TXT", over the resource service.
#pragma once

#include <cstdint>
#include <string_view>

#include "buildconfig.h"
#include "platform/resources.h"

namespace rvk {

// Reaches a resource in four steps (find, size, load, lock) and releases it when it goes away.
// The bytes stay in the program's image; they are not terminated, size() is their length.
class restext {
public:
    explicit restext(resourcemodule& module) : module_(module) {}
    ~restext() { freeres(); }
    restext(const restext&) = delete;
    restext& operator=(const restext&) = delete;

    // Fills the empty holder with resource id. Raises errortype 1 at the first step that fails;
    // the steps that succeeded keep their results, data stays null.
    void loadres(std::uint16_t id);
    // Releases the resource if one is held; calls nothing otherwise.
    void freeres();

    const unsigned char* data() const { return data_; }
    std::uint32_t size() const { return size_; }
    std::string_view bytes() const { return {reinterpret_cast<const char*>(data_), size_}; }

private:
    resourcemodule& module_;
    resourcemodule::handle resource_ = nullptr;
    std::uint32_t size_ = 0;
    resourcemodule::handle loaded_ = nullptr;
    const unsigned char* data_ = nullptr;
};

// Resource numbers.
namespace resid {
inline constexpr std::uint16_t english = RVK_RES_ENGLISH;
inline constexpr std::uint16_t banner = RVK_RES_BANNER;
inline constexpr std::uint16_t chinese = RVK_RES_CHINESE;
inline constexpr std::uint16_t tune = RVK_RES_TUNE;
}  // namespace resid

}  // namespace rvk
