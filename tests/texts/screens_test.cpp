#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "buildconfig.h"
#include "errortype.h"
#include "platform/consolewriter.h"
#include "support/fakes.h"
#include "support/golden.h"
#include "texts/screens.h"

namespace rvk {
namespace {

using test::golden;

using test::fakeconsole;
using test::fakeresources;
using test::fakesink;
using test::readfile;

// What showmenu prints on a console of the given width (0: a file or pipe).
std::string show(bool testmode, fakeresources& res, int width = 0) {
    std::ostringstream out;
    fakeconsole con(&out);
    con.columns = width;
    showmenu(testmode, out, con, res);
    return out.str();
}

// The printed banner's length: every RVK_BANNER_PERIOD-th chunk, then a line end.
std::size_t bannerlength(std::size_t artsize) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < artsize; ++i)
        if ((i / RVK_BANNER_CHUNK) % RVK_BANNER_PERIOD == 0) ++n;
    return n + 1;
}

// A console as a grid of rows: CR returns to the first column, LF starts a new row, and a
// character written into the last column moves the cursor on to the next row (a wrap).
struct screen {
    std::vector<std::string> rows{""};
    int wraps = 0;
};

screen render(const std::string& bytes, std::size_t width) {
    screen s;
    std::size_t column = 0;
    for (char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            s.rows.emplace_back();
            column = 0;
        } else {
            std::string& row = s.rows.back();
            if (row.size() <= column) row.resize(column + 1, ' ');
            row[column++] = c;
            if (column == width) {
                ++s.wraps;
                s.rows.emplace_back();
                column = 0;
            }
        }
    }
    return s;
}

TEST(screens, DedicationIsTheStoredBytes) { EXPECT_EQ(std::string(dedication), golden("dedication")); }

TEST(screens, TestScreenIsTheStoredBytesOnAnyConsole) {
    auto res = fakeresources::withprogramdata();
    for (int width : {0, 40, 123}) EXPECT_EQ(show(true, res, width), golden("test-screen")) << "width " << width;
}

TEST(screens, NormalScreenIsTheStoredBytesWhenRedirectedOrWideEnough) {
    auto res = fakeresources::withprogramdata();
    for (int width : {0, 123, 124, 300})
        EXPECT_EQ(show(false, res, width), golden("normal-screen")) << "width " << width;
}

TEST(screens, BannerRowsFitThe123ColumnConsole) {
    auto res = fakeresources::withprogramdata();
    const std::string& art = res.data[RVK_RES_BANNER];
    const std::string banner = show(false, res).substr(0, bannerlength(art.size()));
    const screen s = render(banner, 123);
    EXPECT_EQ(s.wraps, 0);
    // One row per printed chunk, the last one closed by the line end.
    const std::size_t chunks = (art.size() + RVK_BANNER_CHUNK - 1) / RVK_BANNER_CHUNK;
    const std::size_t printed = (chunks + RVK_BANNER_PERIOD - 1) / RVK_BANNER_PERIOD;
    EXPECT_EQ(static_cast<std::size_t>(std::count(banner.begin(), banner.end(), '\n')), printed);
    // Each row from the second on starts with the beginning of art line 3k: the chunks fall
    // one byte further back in the art's 122-byte lines for every chunk.
    const std::size_t line = 122;
    for (std::size_t k = 1; k + 1 < s.rows.size(); ++k) {
        const std::size_t drift = RVK_BANNER_PERIOD * k * (line - RVK_BANNER_CHUNK);
        const std::size_t shown = RVK_BANNER_CHUNK - drift;
        EXPECT_EQ(s.rows[k].substr(0, shown), art.substr(line * RVK_BANNER_PERIOD * k, shown)) << "row " << k;
    }
}

TEST(screens, NarrowConsoleCutsEachBannerRowOneColumnShortOfItsWidth) {
    auto res = fakeresources::withprogramdata();
    const std::string full = golden("normal-screen");
    const std::size_t banner = bannerlength(res.data[RVK_RES_BANNER].size());
    const screen wide = render(full.substr(0, banner), 1000);
    for (int width : {122, 120, 100, 80, 2}) {
        const std::string out = show(false, res, width);
        const std::size_t cut = out.size() - (full.size() - banner);
        ASSERT_LE(cut, banner) << "width " << width;
        // Nothing but the banner changes.
        EXPECT_EQ(out.substr(cut), full.substr(banner)) << "width " << width;
        // The cut banner does not wrap and shows what the whole one shows in the columns left.
        const screen s = render(out.substr(0, cut), static_cast<std::size_t>(width));
        EXPECT_EQ(s.wraps, 0) << "width " << width;
        ASSERT_EQ(s.rows.size(), wide.rows.size()) << "width " << width;
        for (std::size_t r = 0; r < s.rows.size(); ++r)
            EXPECT_EQ(s.rows[r], wide.rows[r].substr(0, static_cast<std::size_t>(width) - 1))
                << "width " << width << " row " << r;
    }
}

TEST(screens, BannerCutKeepsLineEndsAndRestartsAtCarriageReturn) {
    struct cutcase {
        const char* art;
        int width;
        const char* printed;
    } cases[] = {
        {"abcdefgh\r\nijk", 0, "abcdefgh\r\nijk\n"},
        {"abcdefgh\r\nijk", 9, "abcdefgh\r\nijk\n"},
        {"abcdefgh\r\nijk", 8, "abcdefg\r\nijk\n"},
        {"abcdefgh\r\nijk", 4, "abc\r\nijk\n"},
        {"abcdefgh\r\nijkl", 4, "abc\r\nijk\n"},
        {"abcdefgh\rxy\r\n", 4, "abc\rxy\r\n\n"},
        {"abcdefgh\r\nijk", 1, "\r\n\n"},
    };
    for (const cutcase& c : cases) {
        fakeresources res;
        res.data[RVK_RES_BANNER] = c.art;
        const std::string out = show(false, res, c.width);
        EXPECT_EQ(out.substr(0, std::string(c.printed).size()), c.printed) << c.art << " width " << c.width;
    }
}

TEST(screens, SmallArtIsPrintedWhole) {
    for (std::size_t n : {std::size_t{1}, std::size_t{60}, std::size_t{RVK_BANNER_CHUNK}}) {
        fakeresources res;
        res.data[RVK_RES_BANNER] = std::string(n, '#');
        EXPECT_EQ(show(false, res).substr(0, n + 1), std::string(n, '#') + "\n") << n;
    }
    // The chunk after the first and the one after that are skipped, the next is printed.
    fakeresources res;
    res.data[RVK_RES_BANNER] = std::string(RVK_BANNER_CHUNK, '#') +
                               std::string(std::size_t{RVK_BANNER_CHUNK} * (RVK_BANNER_PERIOD - 1), '.') + "@@";
    EXPECT_EQ(show(false, res).substr(0, RVK_BANNER_CHUNK + 3), std::string(RVK_BANNER_CHUNK, '#') + "@@\n");
}

TEST(screens, BannerFailureRaisesBeforeAnyTextInBothModes) {
    for (bool testmode : {false, true})
        for (bool missing : {true, false}) {
            fakeresources res = fakeresources::withprogramdata();
            if (missing)
                res.data.erase(RVK_RES_BANNER);  // no such resource at all
            else
                res.data[RVK_RES_BANNER].clear();
            std::ostringstream out;
            fakeconsole con(&out);
            try {
                showmenu(testmode, out, con, res);
                ADD_FAILURE() << "no failure, mode " << testmode;
            } catch (const errortype& e) {
                EXPECT_EQ(e.code, 1);
            }
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(con.commands(), "mode,discard");
        }
}

// The keys typed before the menu is shown (during the dedication, the resize) are thrown away
// before any of it is printed, so that only what is typed at the menu chooses.
TEST(screens, ConsoleIsSizedAndTypedKeysDroppedBeforeTheScreenThenItsWidthAskedOnce) {
    for (bool testmode : {false, true}) {
        auto res = fakeresources::withprogramdata();
        std::ostringstream out;
        fakeconsole con(&out);
        showmenu(testmode, out, con, res);
        ASSERT_EQ(con.commands(), "mode,discard");
        EXPECT_EQ(con.events[0].outputbefore, 0u);
        EXPECT_EQ(con.events[1].outputbefore, 0u);
        EXPECT_EQ(con.widthqueries, 1);
        EXPECT_EQ(con.commandsbeforewidth, 2u);
    }
}

TEST(screens, WhatWasPrintedBeforeIsOnTheScreenWhenTheConsoleIsResized) {
    for (bool shown : {false, true}) {
        auto res = fakeresources::withprogramdata();
        fakesink sink(shown);
        fakeconsole con(&sink);
        {
            consolewriter writer(sink);
            std::ostream out(&writer);
            out << dedication;  // not flushed by the caller
            showmenu(false, out, con, res);
        }
        ASSERT_EQ(con.events.size(), 2u);
        EXPECT_EQ(con.events[0].outputbefore, golden("dedication").size()) << "shown " << shown;
        EXPECT_EQ(sink.received(), golden("dedication") + golden("normal-screen")) << "shown " << shown;
    }
}

}  // namespace
}  // namespace rvk
