// Fuzz target for the tester's-table converter. Beyond memory errors it checks the converter
// against a plain line-by-line model of the conversion, its output and its counts and lists of
// rows (those that decide test mode's refusals among them), checks that where the reads split the
// input makes no difference to either, and that the limited form stops exactly when the output
// outgrows its limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/convertcounts.h"
#include "support/convertmodel.h"
#include "support/convertstreams.h"
#include "textpatch/convertcsv.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "convertcsv: %s\n", what);
        std::abort();
    }
}

// difference is what countsdiffer found: empty when the counts agree.
void same(const std::string& difference, const char* what) {
    if (!difference.empty()) {
        std::fprintf(stderr, "convertcsv: %s: %s\n", what, difference.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The model lists every row of a kind, not only the first ones.
    const rvk::test::modelresult model = rvk::test::convertmodel(input);
    rvk::convertsettings every;
    every.allrows = true;

    std::istringstream in(input);
    rvk::test::streaminput file(in);
    std::ostringstream out;
    rvk::convertstats stats;
    rvk::convertcsv(file, out, stats, every);
    const std::string whole = out.str();
    check(whole == model.output, "differs from the model");
    check(stats.size == whole.size(), "counted another size than it wrote");
    same(rvk::test::countsdiffer(stats, model.counts), "counts differ from the model's");

    // Reads of a few bytes put the splits everywhere; the first input byte picks the size. Lines
    // that run over reads are converted where they were kept, and what a row's lists note of it (a
    // mark or a broken character split between reads) is carried from one read to the next.
    const std::size_t piece = size > 0 ? 1 + data[0] % 16 : 1;
    {
        std::istringstream again(input);
        rvk::test::streaminput split(again);
        std::string text;
        rvk::convertstats s;
        check(rvk::convertcsv(split, text, whole.size(), s, every, piece), "did not fit its own length");
        check(text == whole, "depends on where the reads split the input");
        same(rvk::test::countsdiffer(s, model.counts), "counts depend on where the reads split the input");
    }

    // Less room than needed: refused, holding the rows that fitted and nothing else, and never
    // more memory than the room and a few bytes.
    const std::size_t pick = size > 2 ? data[1] | std::size_t{data[2]} << 8 : whole.size() / 2;
    const std::size_t cut = pick % (whole.size() + 1);
    if (cut < whole.size()) {
        std::istringstream again(input);
        std::string text;
        rvk::convertstats s;
        check(!rvk::test::convertcsv(again, text, cut, piece, &s), "fitted into less room than it needs");
        const std::size_t kept = whole.rfind('\n', cut == 0 ? 0 : cut - 1);
        const std::size_t rows = kept != std::string::npos && kept < cut ? kept + 1 : 0;
        check(text == whole.substr(0, rows), "holds other than the rows that fitted");
        check(text.capacity() <= cut + 128, "took more memory than the room");
        check(s.passedrow == std::max<std::uint64_t>(s.records, 1), "stopped elsewhere than where it outgrew the room");
    }
    return 0;
}
