#include "support/fakeplaces.h"

#include <algorithm>

namespace rvk::test {

namespace {

std::string slashes(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

class rootedfs final : public forwardingfs {
public:
    rootedfs(memoryfs& fs, std::string root) : forwardingfs(fs), root_(std::move(root)) {}
    entrykind kind(const std::string& path) override { return inner_.kind(at(path)); }
    std::unique_ptr<inputfile> openread(const std::string& path) override { return inner_.openread(at(path)); }
    std::unique_ptr<std::istream> opentext(const std::string& path) override { return inner_.opentext(at(path)); }
    std::unique_ptr<updatefile> openupdate(const std::string& path) override { return inner_.openupdate(at(path)); }

private:
    std::string at(const std::string& path) const { return root_ + "\\" + path; }
    std::string root_;
};

}  // namespace

std::optional<std::string> fakeplaces::fromutf8(const std::string& text) {
    if (std::find(unconvertible.begin(), unconvertible.end(), text) != unconvertible.end()) return std::nullopt;
    return text;
}

std::optional<std::string> fakeplaces::locate(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::string p = slashes(path);
    // The longest linked folder that p lies in leads elsewhere; a link may lead to a link.
    for (int hops = 0; hops < 8; ++hops) {
        std::string from, to;
        for (const auto& [f, t] : links) {
            const std::string name = slashes(f);
            if ((p == name || p.rfind(name + "/", 0) == 0) && name.size() > from.size()) {
                from = name;
                to = slashes(t);
            }
        }
        if (from.empty()) break;
        p = to + p.substr(from.size());
    }
    if (fs_.kind(p) != entrykind::folder) return std::nullopt;
    return p;
}

std::string fakeplaces::shown(const std::string& path) { return "[" + slashes(path) + "]"; }

std::unique_ptr<filesystem> fakeplaces::open(const std::string& root) {
    opened.push_back(root);
    return std::make_unique<rootedfs>(fs_, root);
}

}  // namespace rvk::test
