// The installer's standard output: GBK bytes, shown on a console or stored by a file or pipe.
#pragma once

#include <cstddef>
#include <streambuf>

namespace rvk {

// Where the output goes. The platform gives one for standard output; tests give a fake.
class consolesink {
public:
    virtual ~consolesink() = default;
    // True when the sink takes the output as text: a console or terminal a person reads, or a
    // file or pipe that gets it in another encoding than GBK. False when it stores the bytes.
    virtual bool astext() const = 0;
    // The bytes exactly as the program wrote them (a file or pipe).
    virtual void writebytes(const char* p, std::size_t n) = 0;
    // Whole GBK characters, which the sink shows in the console's own way (wide characters on
    // Windows, the terminal's charset elsewhere) or writes in the encoding it writes.
    virtual void writetext(const char* p, std::size_t n) = 0;
    // Called when the stream is flushed, after the buffered text has been handed over.
    virtual void flush() {}
};

// A stream buffer over a sink, chosen once: to a sink that takes text it hands whole characters
// only (a double-byte character cut by the buffer's end keeps its lead byte for the next write),
// to one that stores bytes every byte as it is. Failures of the sink are never reported.
class consolewriter final : public std::streambuf {
public:
    explicit consolewriter(consolesink& sink);
    ~consolewriter() override;
    consolewriter(const consolewriter&) = delete;
    consolewriter& operator=(const consolewriter&) = delete;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void handover(bool final);

    consolesink& sink_;
    const bool astext_;
    char buf_[4096];
};

// The number of leading bytes of p[0, n) that form whole GBK characters: all of them, or all
// but a last lead byte whose second byte has not come yet.
std::size_t wholegbk(const char* p, std::size_t n);

}  // namespace rvk
