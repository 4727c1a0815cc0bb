// The program's resources through the Windows resource API, on its own module.
#include "platform/resources.h"

#include <windows.h>

namespace rvk {
namespace {

class win32resources final : public resources {
public:
    // The four steps in their order, each result tested before the next step. A module's own
    // resources live as long as its image, so nothing is released: FreeResource has had nothing
    // to free since 16-bit Windows.
    std::string_view bytes(std::uint16_t id) override {
        HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"TXT");
        if (!found) return {};
        const DWORD size = SizeofResource(nullptr, found);
        if (size == 0) return {};
        HGLOBAL loaded = LoadResource(nullptr, found);
        if (!loaded) return {};
        const void* data = LockResource(loaded);
        if (!data) return {};
        return {static_cast<const char*>(data), size};
    }
};

}  // namespace

resources& resources::program() {
    static win32resources r;
    return r;
}

}  // namespace rvk
