#include "textpatch/against.h"

#include <unordered_map>

namespace rvk {

namespace {

// Every place each StringId stands among the rows.
std::unordered_multimap<std::string, std::size_t> places(const std::vector<tablerow>& rows) {
    std::unordered_multimap<std::string, std::size_t> at;
    for (std::size_t i = 0; i < rows.size(); ++i) at.emplace(rows[i].fields[1], i);
    return at;
}

// Whether the StringId stands among the rows at or after from.
bool later(const std::unordered_multimap<std::string, std::size_t>& at, const std::string& id, std::size_t from) {
    const auto range = at.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second >= from) return true;
    return false;
}

class differences {
public:
    differences(againstresult& r, bool all) : r_(r), all_(all) {}
    // Starts a row that differs; false once no more of its differences are kept.
    bool row() {
        ++r_.rows;
        return all_ || r_.rows <= againstresult::keptrows;
    }
    void add(tablediff d) { r_.diffs.push_back(std::move(d)); }

private:
    againstresult& r_;
    bool all_;
};

}  // namespace

againstresult compareexport(const std::vector<tablerow>& saved, const std::vector<tablerow>& exported, bool gbk,
                            bool all) {
    againstresult r;
    differences d(r, all);
    const auto inexport = places(exported), insaved = places(saved);
    std::size_t i = 0, j = 0;  // the export's row, the saved table's
    while (i < exported.size() || j < saved.size()) {
        const tablerow* e = i < exported.size() ? &exported[i] : nullptr;
        const tablerow* s = j < saved.size() ? &saved[j] : nullptr;
        // The row saved after the last one: where a missing row would stand.
        const std::uint64_t here = s ? s->row : saved.empty() ? 2 : saved.back().row + 1;
        if (e && s && e->fields[1] != s->fields[1]) {
            const bool emissing = !later(insaved, e->fields[1], j);
            const bool sadded = !later(inexport, s->fields[1], i);
            if (emissing && !sadded)
                s = nullptr;  // the export's row is gone
            else if (sadded && !emissing)
                e = nullptr;  // the saved row is new
        }
        if (e && !s) {
            if (d.row()) d.add({here, e->row, e->fields[1], -1, {}, {}});
            ++i;
            continue;
        }
        if (s && !e) {
            if (d.row()) d.add({s->row, 0, s->fields[1], -2, {}, {}});
            ++j;
            continue;
        }
        // The same row, or the one in its place: every field but Text as exported.
        bool differs = false, kept = false;
        for (std::size_t c = 0; c < 6; ++c) {
            if (c == 2 || e->fields[c] == s->fields[c]) continue;
            if (!differs) kept = d.row();
            differs = true;
            if (kept) d.add({s->row, e->row, e->fields[1], static_cast<int>(c), e->fields[c], s->fields[c]});
        }
        const std::string& text = s->fields[2];
        const std::string& english = e->fields[2];
        if (text.empty() && !english.empty()) r.emptytext.note(s->row, s->fields[1], all);
        if (gbk && text.find('?') != std::string::npos && english.find('?') == std::string::npos)
            r.lostchars.note(s->row, s->fields[1], all);
        ++i, ++j;
    }
    return r;
}

}  // namespace rvk
