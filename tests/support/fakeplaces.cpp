/*
 * Answers path questions over an in-memory file system and can make chosen folders hang. Lookups
 * take one mutex and pass their path to answers(), which blocks inside a stalled folder until the
 * destructor sets ending_, and then reports that nothing was found. locate() tidies a path,
 * follows links and accepts only a folder; open() gives a view that puts a root before each path
 * and goes through the same gate. A view refers back to the fake, which must outlive it.
 */
#include "support/fakeplaces.h"

#include <algorithm>
#include <vector>

namespace rvk::test {

namespace {

std::string slashes(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The lock is held until the inner_ call returns, so threads using several views take turns on the
// shared memoryfs.
class rootedfs final : public forwardingfs {
public:
    rootedfs(fakeplaces& where, std::string root) : forwardingfs(where.fs()), where_(where), root_(std::move(root)) {}
    entrykind kind(const std::string& path) override {
        std::unique_lock l(where_.lock);
        return where_.answers(at(path), l) ? inner_.kind(at(path)) : entrykind::none;
    }
    std::unique_ptr<inputfile> openread(const std::string& path) override {
        std::unique_lock l(where_.lock);
        return where_.answers(at(path), l) ? inner_.openread(at(path)) : nullptr;
    }
    std::unique_ptr<updatefile> openupdate(const std::string& path) override {
        std::unique_lock l(where_.lock);
        return where_.answers(at(path), l) ? inner_.openupdate(at(path)) : nullptr;
    }
    std::vector<std::string> names(const std::string& path) override {
        std::unique_lock l(where_.lock);
        // An empty path means the root itself, to which at() would add a trailing backslash.
        const std::string folder = path.empty() ? root_ : at(path);
        return where_.answers(folder, l) ? inner_.names(folder) : std::vector<std::string>();
    }

private:
    std::string at(const std::string& path) const { return root_ + "\\" + path; }
    fakeplaces& where_;
    std::string root_;
};

bool inside(const std::string& path, const std::string& folder) {
    const std::string p = slashes(path), f = slashes(folder);
    // The added slash keeps "/a/steam2" from counting as inside "/a/steam".
    return p == f || p.rfind(f + "/", 0) == 0;
}

}  // namespace

std::optional<std::string> fakeplaces::fromutf8(const std::string& text) {
    if (std::find(unconvertible.begin(), unconvertible.end(), text) != unconvertible.end()) return std::nullopt;
    return text;
}

fakeplaces::~fakeplaces() {
    std::unique_lock l(lock);
    ending_ = true;
    changed_.notify_all();
    // The wait lets go of the mutex so that woken calls can leave; without it they would wake to
    // destroyed members.
    changed_.wait(l, [this] { return waiting_ == 0; });
}

bool fakeplaces::answers(const std::string& path, std::unique_lock<std::mutex>& l) {
    if (!std::any_of(stalled.begin(), stalled.end(), [&](const std::string& f) { return inside(path, f); }))
        return true;
    ++waiting_;
    changed_.notify_all();
    // Waiting unlocks the mutex, so calls on other folders go on meanwhile.
    changed_.wait(l, [this] { return ending_; });
    --waiting_;
    changed_.notify_all();
    return false;
}

int fakeplaces::waiting() {
    const std::lock_guard l(lock);
    return waiting_;
}

std::string fakeplaces::join(const std::string& folder, const std::string& below) {
    // With below empty, slashes() drops the added separator and the folder comes back alone.
    return slashes(folder + "/" + below);
}

namespace {
// The path without its "." and ".." parts, as the system resolves them (links aside).
std::string resolved(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = path.find('/', from);
        const std::string part = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (part == "..") {
            // The empty first part stands for the leading slash and is never popped: "/a/../../b"
            // gives "/b".
            if (!parts.empty() && !parts.back().empty()) parts.pop_back();
        } else if (part != "." && !(part.empty() && !parts.empty())) {
            parts.push_back(part);
        }
        if (to == std::string::npos) break;
        from = to + 1;
    }
    std::string p;
    for (std::size_t i = 0; i < parts.size(); ++i) p += (i ? "/" : "") + parts[i];
    return p.empty() ? "/" : p;
}
}  // namespace

std::optional<std::string> fakeplaces::locate(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::unique_lock l(lock);
    if (!answers(path, l)) return std::nullopt;
    std::string p = slashes(path);
    if (p.find("/.") != std::string::npos) p = resolved(p);
    // The longest linked folder that p lies in leads elsewhere; a link may lead to a link.
    for (int hops = 0; hops < 8; ++hops) {
        // Eight hops at most, so links in a circle cannot loop forever.
        std::string from, to;
        for (const auto& [f, t] : links) {
            const std::string name = slashes(f);
            // With links from "/a" to "/x" and from "/a/b" to "/y", "/a/b/c" becomes "/y/c".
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
    const std::lock_guard l(lock);
    opened.push_back(root);
    return std::make_unique<rootedfs>(*this, root);
}

}  // namespace rvk::test
