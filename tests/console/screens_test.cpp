/*
 * Compares what showmenu prints with stored bytes and with rows worked out from the banner art in
 * resource 105. The show helper serves tests that need just the text. Tests about order, failures
 * and release build the stream, console and resources themselves, because they inspect the
 * recorded events and the count of frees afterwards. The fake console notes how much output
 * preceded each command, which ties the sizing of the window to the printing.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/screens.h"
#include "errortype.h"
#include "support/fakes.h"

namespace rvk {
namespace {

using test::fakeconsole;
using test::fakeresources;
using test::readfile;

std::string golden(const char* name) { return readfile(std::string(RVK_GOLDEN_DIR) + "/" + name + ".gbk"); }

std::string show(bool testmode, fakeresources& res, fakeconsole* con = nullptr) {
    std::ostringstream out;
    fakeconsole own(&out);
    showmenu(testmode, out, con ? *con : own, res);
    return out.str();
}

TEST(screens, testscreenisexact) {
    auto res = fakeresources::withprogramdata();
    EXPECT_EQ(show(true, res), golden("test-screen"));
}

TEST(screens, dedicationisexact) { EXPECT_EQ(std::string(dedication), golden("dedication")); }

TEST(screens, normalscreenisbannerthentexts) {
    auto res = fakeresources::withprogramdata();
    EXPECT_EQ(show(false, res), golden("normal-screen"));
}

TEST(screens, bannerrowsfitthe123columnconsole) {
    auto res = fakeresources::withprogramdata();
    const std::string out = show(false, res);
    // A cut that may end inside a row; the loop below counts just the rows closed by a line break
    // within it.
    const std::string banner = out.substr(0, 2300);
    const std::string& art = res.data[105];
    std::size_t rows = 0, from = 0;
    for (std::size_t lf; (lf = banner.find('\n', from)) != std::string::npos; from = lf + 1, ++rows) {
        std::string row = banner.substr(from, lf - from);
        // A carriage return takes up no column, so it must not count towards the width.
        std::erase(row, '\r');
        EXPECT_LE(row.size(), 122u) << "row " << rows;
        // Each row from the second on starts with the beginning of art line 3k.
        if (rows > 0) {
            const std::size_t k = rows, shown = 121 - 3 * k;
            EXPECT_EQ(row.substr(0, shown), art.substr(122 * 3 * k, shown)) << "row " << rows;
        }
    }
    EXPECT_EQ(rows, 19u);
}

TEST(screens, smallartisprintedwhole) {
    for (std::size_t n : {1u, 60u, 121u}) {
        fakeresources res;
        res.data[105] = std::string(n, '#');
        EXPECT_EQ(show(false, res).substr(0, n + 1), std::string(n, '#') + "\n") << n;
    }
    fakeresources res;
    // The 242 dots are the gap between two pieces: the first 121 characters are printed, then
    // printing goes on at 363 with "@@".
    res.data[105] = std::string(121, '#') + std::string(242, '.') + "@@";
    EXPECT_EQ(show(false, res).substr(0, 124), std::string(121, '#') + "@@\n");
}

TEST(screens, bannerfailureraisesbeforeanytextinbothmodes) {
    using failat = fakeresources::failat;
    for (bool testmode : {false, true})
        for (failat f : {failat::none, failat::find, failat::size, failat::load, failat::lock}) {
            fakeresources res = fakeresources::withprogramdata();
            if (f == failat::none)
                res.data.erase(105);  // no such resource at all
            else
                res.failures[105] = f;
            // A failed size request is paired with empty data, so no usable length is left.
            if (f == failat::size) res.data[105].clear();
            std::ostringstream out;
            fakeconsole con(&out);
            try {
                showmenu(testmode, out, con, res);
                ADD_FAILURE() << "no failure, mode " << testmode;
            } catch (const errortype& e) {
                EXPECT_EQ(e.code, 1);
            }
            EXPECT_EQ(out.str(), "");
            // The console has already been sized when the banner fails, so "mode" is expected even
            // though nothing was printed.
            EXPECT_EQ(con.commands(), "mode");
            // No art was obtained, so there is nothing to release.
            EXPECT_EQ(res.frees, 0);
        }
}

TEST(screens, consoleissizedfirstandtheartreleased) {
    auto res = fakeresources::withprogramdata();
    std::ostringstream out;
    fakeconsole con(&out);
    showmenu(false, out, con, res);
    ASSERT_EQ(con.events.size(), 1u);
    EXPECT_EQ(con.events[0].command, "mode");
    EXPECT_EQ(con.events[0].outputbefore, 0u);
    EXPECT_EQ(res.frees, 1);
}

}  // namespace
}  // namespace rvk
