// The program's resources through the Windows resource API, on its own module.
#include "platform/resources.h"

#include <windows.h>

namespace rvk {
namespace {

class win32module final : public resourcemodule {
public:
    handle find(std::uint16_t id) override { return FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"TXT"); }
    std::uint32_t size(handle resource) override {
        return SizeofResource(nullptr, static_cast<HRSRC>(const_cast<void*>(resource)));
    }
    handle load(handle resource) override {
        return LoadResource(nullptr, static_cast<HRSRC>(const_cast<void*>(resource)));
    }
    const unsigned char* lock(handle loaded) override {
        return static_cast<const unsigned char*>(LockResource(static_cast<HGLOBAL>(const_cast<void*>(loaded))));
    }
    void free(handle loaded) override { FreeResource(static_cast<HGLOBAL>(const_cast<void*>(loaded))); }
};

}  // namespace

resourcemodule& resourcemodule::program() {
    static win32module module;
    return module;
}

}  // namespace rvk
