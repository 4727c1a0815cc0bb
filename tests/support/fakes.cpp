#include "support/fakes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "errortype.h"
#include "platform/restext.h"

namespace rvk::test {

std::string fakesink::received() const {
    std::string s;
    for (const call& c : calls) s += c.data;
    return s;
}

void fakeconsole::note(const char* what) {
    events.push_back({what, out_ ? out_->str().size() : screen_ ? screen_->received().size() : 0});
}

int fakeconsole::width() {
    ++widthqueries;
    commandsbeforewidth = events.size();
    return columns;
}

std::string fakeconsole::commands() const {
    std::string s;
    for (const event& e : events) s += (s.empty() ? "" : ",") + e.command;
    return s;
}

std::string readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int codeof(const std::function<void()>& f) {
    try {
        f();
    } catch (const errortype& e) {
        return e.code;
    }
    return 0;
}

fakeresources fakeresources::withprogramdata() {
    fakeresources r;
    r.data[resid::english] = readfile(RVK_ENGLISH_CSV);
    r.data[resid::banner] = readfile(RVK_BANNER_TXT);
    r.data[resid::chinese] = readfile(RVK_CHINESE_CSV);
    r.data[resid::tune] = readfile(RVK_TUNE_MID);
    return r;
}

// A handle is the address of the map entry; both steps' handles are the same entry.
fakeresources::failat fakeresources::failure(handle h) const {
    for (const auto& [id, bytes] : data)
        if (&bytes == h) {
            auto f = failures.find(id);
            return f == failures.end() ? failat::none : f->second;
        }
    return failat::none;
}

resourcemodule::handle fakeresources::find(std::uint16_t id) {
    auto it = data.find(id);
    if (it == data.end()) return nullptr;
    auto f = failures.find(id);
    if (f != failures.end() && f->second == failat::find) return nullptr;
    return &it->second;
}

std::uint32_t fakeresources::size(handle resource) {
    if (failure(resource) == failat::size) return 0;
    return static_cast<std::uint32_t>(static_cast<const std::string*>(resource)->size());
}

resourcemodule::handle fakeresources::load(handle resource) {
    return failure(resource) == failat::load ? nullptr : resource;
}

const unsigned char* fakeresources::lock(handle loaded) {
    if (failure(loaded) == failat::lock) return nullptr;
    return reinterpret_cast<const unsigned char*>(static_cast<const std::string*>(loaded)->data());
}

void fakeresources::free(handle) { ++frees; }

}  // namespace rvk::test
