// The converter over standard streams, for the tests, the benchmarks and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "platform/files.h"
#include "textpatch/convertcsv.h"

namespace rvk::test {

// An input file over a standard stream.
class streaminput final : public inputfile {
public:
    explicit streaminput(std::istream& in) : in_(in) {}
    std::int64_t length() override { return -1; }
    std::int64_t read(void* data, std::size_t n) override {
        in_.read(static_cast<char*>(data), static_cast<std::streamsize>(n));
        if (in_.bad()) return -1;
        return in_.gcount();
    }

private:
    std::istream& in_;
};

// The stream form and the text form of convertcsv, read from in.
inline void convertcsv(std::istream& in, std::ostream& out, convertstats* stats = nullptr) {
    streaminput file(in);
    convertstats mine;
    rvk::convertcsv(file, out, stats ? *stats : mine);
}
inline bool convertcsv(std::istream& in, std::string& text, std::size_t limit, std::size_t piece = convertpiece,
                       convertstats* stats = nullptr) {
    streaminput file(in);
    convertstats mine;
    return rvk::convertcsv(file, text, limit, stats ? *stats : mine, {}, piece);
}

}  // namespace rvk::test
