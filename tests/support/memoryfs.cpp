/*
 * Keeps files as nodes in a map from normalised path to shared node, so links, renames and open
 * handles all work on the same bytes, times and faults. Openers hand out a reader or a single
 * updater per node; the updater needs a successful startwrite before write takes anything. Handles
 * look at the node's faults on each call, so a test can change the behaviour of a file that is
 * already open. Changes move a counter that serves as the clock for stamps.
 */
#include "support/memoryfs.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace rvk {

// Joins the new bytes with each stretch they overlap or touch, so that stretches stay disjoint
// with a gap between neighbours; read and resize rely on that. With "abcdef" at 0, writing "XY" at
// 2 gives head "ab" and tail "ef", stored as one stretch "abXYef" at 0.
void sparsebytes::write(std::int64_t at, const char* data, std::size_t n) {
    // An empty write must leave no empty stretch behind and must not lengthen the file, even at an
    // offset past its end.
    if (n == 0) return;
    std::int64_t start = at;
    const std::int64_t end = at + static_cast<std::int64_t>(n);
    std::string merged(data, n);
    // A stretch that begins before this write and reaches into it or touches it.
    auto it = extents_.upper_bound(at);
    if (it != extents_.begin()) {
        auto prev = std::prev(it);
        const std::int64_t prevend = prev->first + static_cast<std::int64_t>(prev->second.size());
        if (prevend >= at) {
            std::string head = prev->second.substr(0, static_cast<std::size_t>(at - prev->first));
            std::string tail = prevend > end ? prev->second.substr(static_cast<std::size_t>(end - prev->first)) : "";
            start = prev->first;
            merged = head + merged + tail;
            extents_.erase(prev);
        }
    }
    // Stretches that begin inside this write or right at its end.
    for (it = extents_.lower_bound(at); it != extents_.end() && it->first <= end;) {
        // Such a stretch may run past the write, and only that remainder survives. Four bytes
        // written at 0 over "vwxyz" at 2 keep "xyz", the part from offset 4 on.
        const std::int64_t itend = it->first + static_cast<std::int64_t>(it->second.size());
        if (itend > end) merged += it->second.substr(static_cast<std::size_t>(end - it->first));
        it = extents_.erase(it);
    }
    extents_.emplace(start, std::move(merged));
    length_ = std::max(length_, end);
}

// Fills the buffer with zeros first, so gaps and bytes past the end read as zero. It does not look
// at the length: callers that must stop at the end of the file cut n themselves.
void sparsebytes::read(std::int64_t at, char* data, std::size_t n) const {
    std::memset(data, 0, n);
    const std::int64_t end = at + static_cast<std::int64_t>(n);
    auto it = extents_.upper_bound(at);
    // The stretch before the first one past at may still reach into the range.
    if (it != extents_.begin()) --it;
    for (; it != extents_.end() && it->first < end; ++it) {
        const std::int64_t from = std::max(at, it->first);
        const std::int64_t to = std::min(end, it->first + static_cast<std::int64_t>(it->second.size()));
        // That earlier stretch may also end at or before at, and then there is nothing to copy.
        if (from < to)
            std::memcpy(data + (from - at), it->second.data() + (from - it->first),
                        static_cast<std::size_t>(to - from));
    }
}

std::string sparsebytes::read(std::int64_t at, std::size_t n) const {
    if (at >= length_) return {};
    n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), length_ - at));
    std::string s(n, '\0');
    read(at, s.data(), n);
    return s;
}

// Growing only moves the length, since a gap already reads as zero. Shrinking erases what starts
// at n or later and cuts the last stretch left, the only one that can cross n. Cut bytes are
// really gone, so a later growth shows zeros there.
void sparsebytes::resize(std::int64_t n) {
    for (auto it = extents_.lower_bound(n); it != extents_.end();) it = extents_.erase(it);
    if (!extents_.empty()) {
        auto& last = *std::prev(extents_.end());
        if (last.first + static_cast<std::int64_t>(last.second.size()) > n)
            last.second.resize(static_cast<std::size_t>(n - last.first));
    }
    length_ = n;
}

namespace {

// Reads a node from its own position, asking for the length anew each time, so a file changed
// while open is seen as it is now.
class memoryinput final : public inputfile {
public:
    explicit memoryinput(std::shared_ptr<memoryfs::node> n) : node_(std::move(n)) {}
    std::int64_t length() override { return node_->bytes.length(); }
    std::int64_t read(void* data, std::size_t n) override {
        const memoryfs::faults& f = node_->fault;
        // Checked before the end, so a failat equal to the length gives an error where the end
        // would be. With failat 10 in a file of 100 bytes, a first read of 16 delivers 10 and the
        // next one fails.
        if (f.failat >= 0 && pos_ >= f.failat) return readfailed(f.readerror);
        const std::int64_t end = f.failat >= 0 ? std::min(f.failat, node_->bytes.length()) : node_->bytes.length();
        const std::int64_t left = end - pos_;
        if (left <= 0) return 0;
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n)));
        node_->bytes.read(pos_, static_cast<char*>(data), take);
        pos_ += static_cast<std::int64_t>(take);
        return static_cast<std::int64_t>(take);
    }
    filestamp stamp() override { return {1, node_->id, node_->bytes.length(), node_->modified, node_->changed}; }

private:
    std::shared_ptr<memoryfs::node> node_;
    std::int64_t pos_ = 0;
};

// The handle that holds a file for update. Reads and writes share one position, so reading back
// what was written takes a seek first.
class memoryupdate final : public updatefile {
public:
    // atpath gives the file that the path it was opened by names now.
    memoryupdate(std::shared_ptr<memoryfs::node> n, std::function<std::shared_ptr<memoryfs::node>()> atpath,
                 std::function<std::int64_t()> tick)
        : node_(std::move(n)), atpath_(std::move(atpath)), tick_(std::move(tick)) {
        node_->held = true;
    }
    ~memoryupdate() override { close(); }
    std::int64_t length() override { return open_ ? node_->bytes.length() : -1; }
    std::int64_t read(void* data, std::size_t n) override {
        if (!open_) return readfailed(9);
        const memoryfs::faults& f = node_->fault;
        if (f.failat >= 0 && pos_ >= f.failat) {
            ++node_->readsended;
            return readfailed(f.readerror);
        }
        // The nearest of the length, endat and failat stops the read. With length 100, endat 60
        // and failat 80, reads end at 60 and never fail; with failat 40 they deliver 40 bytes and
        // then fail.
        std::int64_t end = f.endat >= 0 ? std::min(f.endat, node_->bytes.length()) : node_->bytes.length();
        if (f.failat >= 0) end = std::min(end, f.failat);
        const std::int64_t left = end - pos_;
        if (left <= 0) {
            ++node_->readsended;
            return 0;
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n)));
        node_->bytes.read(pos_, static_cast<char*>(data), take);
        // Only the caller's buffer is changed, the stored bytes stay right. With the flip at 10, a
        // read of 4 bytes from 8 changes data[2]. The condition is this handle's own writing, so a
        // handle opened later reads the true byte.
        if (written_ && f.readbackflip >= pos_ && f.readbackflip < pos_ + static_cast<std::int64_t>(take))
            static_cast<char*>(data)[f.readbackflip - pos_] ^= 1;
        const std::int64_t at = pos_;
        pos_ += static_cast<std::int64_t>(take);
        // Runs after the position has moved, with the offset where the read began. Reads that
        // failed or found the end have returned before this.
        if (node_->fault.afterread) node_->fault.afterread(at, take);
        return static_cast<std::int64_t>(take);
    }
    filestamp stamp() override {
        if (!open_) return {};
        return {1, node_->id, node_->bytes.length(), node_->modified, node_->changed};
    }
    // An offset past the end is allowed: a read there finds the end, and a write leaves a gap of
    // zeros before it.
    bool seek(std::int64_t offset) override {
        if (!open_ || offset < 0) return false;
        pos_ = offset;
        return true;
    }
    bool startwrite() override {
        // Reset first, so that a refused second call also stops writes that an earlier call had
        // allowed.
        writing_ = false;
        if (!open_)
            lasterror_ = {filecause::other, 9};
        else if (node_->readonly)
            lasterror_ = {filecause::readonly, 13};
        else if (atpath_() != node_)
            lasterror_ = {filecause::replaced, 0};
        else if (node_->fault.writeerror.cause != filecause::none)
            lasterror_ = node_->fault.writeerror;
        else
            writing_ = true;
        return writing_;
    }
    fileerror lasterror() const override { return lasterror_; }
    fileerror holder() override {
        const fileerror& held = node_->fault.writeerror;
        return open_ && held.cause == filecause::inuse && node_->fault.seenearly ? held : fileerror{};
    }
    std::size_t write(const void* data, std::size_t n) override {
        if (!open_ || !writing_) return 0;
        std::size_t take = n;
        if (node_->fault.room >= 0) {
            // Room is counted over all bytes this handle wrote, overwritten ones too, not by the
            // file's length. With room 10, two writes of 8 bytes take 8 and then 2, the second
            // reported as failed.
            const std::int64_t left = node_->fault.room - taken_;
            take = left <= 0 ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n)));
        }
        node_->bytes.write(pos_, static_cast<const char*>(data), take);
        // A write that stored nothing leaves the stamp as it was, though the hook below is still
        // called, with a count of 0.
        if (take > 0) node_->modified = node_->changed = tick_();
        taken_ += static_cast<std::int64_t>(take);
        written_ = written_ || take > 0;
        const std::int64_t at = pos_;
        pos_ += static_cast<std::int64_t>(take);
        if (node_->fault.afterwrite) node_->fault.afterwrite(at, take);
        return take < n ? writefailed(take, 28) : take;  // the room used up: ENOSPC
    }
    bool flush() override { return open_ && !node_->fault.flushfails; }
    bool close() override {
        const bool was = open_;
        // Only the first close lets go of the file. Without the check, a second one, the
        // destructor's included, would clear the mark of a handle opened since.
        if (open_) node_->held = false;
        open_ = false;
        return was;
    }

private:
    std::shared_ptr<memoryfs::node> node_;
    // Both functions reach back into the memoryfs that opened the file, so it must outlive calls
    // to startwrite and write.
    std::function<std::shared_ptr<memoryfs::node>()> atpath_;
    std::function<std::int64_t()> tick_;
    fileerror lasterror_;
    std::int64_t pos_ = 0;
    std::int64_t taken_ = 0;
    bool open_ = true;
    bool writing_ = false;
    bool written_ = false;
};

}  // namespace

// Both slashes and trailing separators come to one spelling: "a/b/" and "a\b" share a key. Letter
// case is kept.
std::string memoryfs::key(const std::string& path) {
    std::string k = path;
    std::replace(k.begin(), k.end(), '/', '\\');
    while (!k.empty() && k.back() == '\\') k.pop_back();
    return k;
}

const memoryfs::node* memoryfs::find(const std::string& path) const {
    auto it = nodes_.find(key(path));
    return it == nodes_.end() ? nullptr : it->second.get();
}

std::shared_ptr<memoryfs::node> memoryfs::made(entrykind kind) {
    auto n = std::make_shared<node>();
    n->kind = kind;
    n->id = ++made_;
    n->modified = n->changed = ++clock_;
    return n;
}

// Makes a new node even where the path has one. A handle on the old node keeps its bytes, and its
// startwrite then reports the file as replaced.
void memoryfs::put(const std::string& path, const std::string& bytes) {
    auto n = made(entrykind::file);
    n->bytes.write(0, bytes.data(), bytes.size());
    nodes_[key(path)] = std::move(n);
}

void memoryfs::sparse(const std::string& path, std::int64_t length, const std::string& bytes, std::int64_t at) {
    auto n = made(entrykind::file);
    // The length is set before the bytes are written, so bytes reaching past it lengthen the file
    // instead of being cut.
    n->bytes.resize(length);
    n->bytes.write(at, bytes.data(), bytes.size());
    nodes_[key(path)] = std::move(n);
}

void memoryfs::folder(const std::string& path) {
    auto n = made(entrykind::folder);
    nodes_[key(path)] = std::move(n);
}

void memoryfs::special(const std::string& path) {
    auto n = made(entrykind::other);
    nodes_[key(path)] = std::move(n);
}

// Takes away this one name; the node lives on under its other names and in open handles.
void memoryfs::remove(const std::string& path) { nodes_.erase(key(path)); }

void memoryfs::link(const std::string& existing, const std::string& path) {
    auto it = nodes_.find(key(existing));
    if (it == nodes_.end()) throw std::runtime_error("no file " + existing);
    nodes_[key(path)] = it->second;
}

// Moves a single entry: keys below a folder keep their old prefix. Only the time of change moves,
// not that of the last write.
void memoryfs::rename(const std::string& from, const std::string& to) {
    auto it = nodes_.find(key(from));
    if (it == nodes_.end()) throw std::runtime_error("no file " + from);
    auto n = it->second;
    nodes_.erase(it);
    n->changed = ++clock_;
    nodes_[key(to)] = std::move(n);
}

// Looked at by startwrite alone, so opening for update still succeeds.
void memoryfs::readonly(const std::string& path, bool on) {
    auto it = nodes_.find(key(path));
    if (it == nodes_.end()) throw std::runtime_error("no file " + path);
    it->second->readonly = on;
}

std::string memoryfs::get(const std::string& path) const {
    const node* n = find(path);
    if (!n || n->kind != entrykind::file) throw std::runtime_error("no file " + path);
    return n->bytes.read(0, static_cast<std::size_t>(n->bytes.length()));
}

std::string memoryfs::get(const std::string& path, std::int64_t at, std::size_t n) const {
    const node* f = find(path);
    if (!f || f->kind != entrykind::file) throw std::runtime_error("no file " + path);
    return f->bytes.read(at, n);
}

std::int64_t memoryfs::length(const std::string& path) const {
    const node* n = find(path);
    return n && n->kind == entrykind::file ? n->bytes.length() : -1;
}

// Writes through this reference pass by the faults and the clock, so a stamp shows them only if
// the length changes.
sparsebytes& memoryfs::bytes(const std::string& path) {
    auto it = nodes_.find(key(path));
    if (it == nodes_.end() || it->second->kind != entrykind::file) throw std::runtime_error("no file " + path);
    return it->second->bytes;
}

entrykind memoryfs::kind(const std::string& path) {
    asked.push_back("kind " + path);
    return lookup(key(path));
}

// Kept apart from kind so that openupdate can ask without adding to the noted requests.
entrykind memoryfs::lookup(const std::string& k) const {
    if (const node* n = find(k)) return n->kind;
    // A folder on the way to something that exists.
    auto it = nodes_.lower_bound(k + "\\");
    // Keys sharing a prefix lie together in the map, so the first key not below it decides. With
    // "a\b\c" stored, "a" is a folder; the added backslash keeps "ab" from counting as below "a".
    if (it != nodes_.end() && it->first.compare(0, k.size() + 1, k + "\\") == 0) return entrykind::folder;
    return entrykind::none;
}

// Neither a holder nor openerror stops a plain read, and lasterror is left untouched.
std::unique_ptr<inputfile> memoryfs::openread(const std::string& path) {
    asked.push_back("read " + path);
    auto it = nodes_.find(key(path));
    if (it == nodes_.end() || it->second->kind != entrykind::file) return nullptr;
    return std::make_unique<memoryinput>(it->second);
}

// Checks run in a fixed order: existence, kind, the set openerror, then the holder, so a set
// openerror hides that the file is held.
std::unique_ptr<updatefile> memoryfs::openupdate(const std::string& path) {
    asked.push_back("update " + path);
    const std::string k = key(path);
    auto it = nodes_.find(k);
    if (it == nodes_.end()) {
        lasterror_ =
            lookup(k) == entrykind::folder ? fileerror{filecause::notregular, 0} : fileerror{filecause::missing, 2};
        return nullptr;
    }
    const node& n = *it->second;
    if (n.kind != entrykind::file) {
        lasterror_ = {filecause::notregular, 0};
        return nullptr;
    }
    if (n.fault.openerror.cause != filecause::none) {
        lasterror_ = n.fault.openerror;
        return nullptr;
    }
    if (n.held) {
        lasterror_ = {filecause::inuse, 11};
        return nullptr;
    }
    return std::make_unique<memoryupdate>(
        it->second,
        [this, k]() -> std::shared_ptr<node> {
            // Looked up at each call, so a rename or removal after the open is noticed.
            auto at = nodes_.find(k);
            return at == nodes_.end() ? nullptr : at->second;
        },
        [this] { return ++clock_; });
}

memoryfs::faults& memoryfs::fault(const std::string& path) {
    auto it = nodes_.find(key(path));
    if (it == nodes_.end()) throw std::runtime_error("no file " + path);
    return it->second->fault;
}

void memoryfs::touch(const std::string& path) {
    auto it = nodes_.find(key(path));
    if (it == nodes_.end()) throw std::runtime_error("no file " + path);
    it->second->modified = it->second->changed = ++clock_;
}

void memoryfs::settime(const std::string& path, std::int64_t modified) {
    auto it = nodes_.find(key(path));
    if (it == nodes_.end()) throw std::runtime_error("no file " + path);
    it->second->modified = modified;
    it->second->changed = ++clock_;
}

const memoryfs::node& memoryfs::info(const std::string& path) const {
    const node* n = find(path);
    if (!n) throw std::runtime_error("no file " + path);
    return *n;
}

std::vector<std::string> memoryfs::names(const std::string& path) {
    const std::string prefix = path.empty() ? std::string() : key(path) + "\\";
    std::vector<std::string> found;
    for (const auto& [k, n] : nodes_) {
        if (k.size() <= prefix.size() || k.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = k.substr(prefix.size());
        const std::string name = rest.substr(0, rest.find('\\'));
        // Equal names need not be neighbours: the keys "b", "b.x" and "b\c" sort in that order and
        // give "b" twice with "b.x" between, so the whole list is searched.
        if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
    }
    return found;
}

bool memoryfs::held(const std::string& path) const {
    const node* n = find(path);
    return n && n->held;
}

}  // namespace rvk
