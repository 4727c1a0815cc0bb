/*
 * Feeds typed lines to a stream, logs console commands against the output written before them, and
 * loads data files for tests. fakeconsole takes its output position from the string stream if it
 * has one, else from the bytes its sink recorded, else as 0. withprogramdata() reads through
 * readfile(), so a file that cannot be opened throws instead of passing as empty data.
 */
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

typedkeys::int_type typedkeys::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (held_.empty()) return traits_type::eof();
    const std::size_t end = held_.find('\n');
    const std::size_t n = end == std::string::npos ? held_.size() : end + 1;
    // The stream reads straight out of line_, so it must stay unchanged until used up. Held keys
    // "a\nb" arrive as "a\n", then "b", then the end of input.
    line_ = held_.substr(0, n);
    held_.erase(0, n);
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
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

// Exceptions of other types pass through to the caller.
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

}  // namespace rvk::test
