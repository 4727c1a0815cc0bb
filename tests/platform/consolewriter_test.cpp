/*
 * Checks how consolewriter, used as the buffer of a std::ostream, passes bytes on to a sink. A
 * fakesink made with false stands for a file or pipe and must get bytes untouched; one made with
 * true stands for a console and must get text cut only between characters. wholegbk, which finds
 * that cut, is tested first on its own and then serves as the measure for the console's calls.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/consolewriter.h"
#include "support/fakes.h"

namespace rvk {
namespace {

using test::fakesink;

// "中文" in code page 936, and text long enough to pass the writer's buffer several times.
const std::string zhongwen = "\xd6\xd0\xce\xc4";
// Each piece has an even length, 429 of 2 bytes and 2571 of 4, 11142 in all. Characters therefore
// start at even offsets, and a single byte put in front moves them all to odd ones.
std::string longtext() {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += (i % 7 == 0 ? "a\n" : zhongwen);
    return s;
}

// The expected number counts bytes, not characters: of D6 D0 CE the first two form a pair and the
// lone CE is held back, giving 2.
TEST(wholegbk, CountsWholeCharactersAndHoldsBackALoneLeadByte) {
    const struct {
        std::string bytes;
        std::size_t whole;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {"\xd6", 0},      // lead byte alone
        {"\xd6\xd0", 2},  // one character
        {"a\xd6", 1},
        {"\xd6\xd0\xce", 2},
        {"\xd6\x41\xd6", 2},  // the second byte of a pair may be ASCII
        {"\x80", 1},          // 0x80 and 0xFF stand alone
        {"\xff", 1},
        {"\x81\x40\xfe", 2},  // lowest and highest lead bytes
        {"\r\n", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wholegbk(c.bytes.data(), c.bytes.size()), c.whole) << testing::PrintToString(c.bytes);
}

TEST(consolewriter, FileOrPipeGetsEveryByteAsWrittenAndNoText) {
    fakesink sink(false);
    {
        // The inner scope ends the writer before the checks, so anything it sends at its end is
        // counted too.
        consolewriter writer(sink);
        std::ostream out(&writer);
        out << "a\xd6" << std::flush;  // a character cut by a flush goes out cut
        ASSERT_EQ(sink.calls.size(), 1u);
        EXPECT_EQ(sink.calls[0].data, "a\xd6");
        out << "\xd0" << longtext() << std::flush;
    }
    for (const auto& c : sink.calls) EXPECT_EQ(c.kind, "bytes");
    EXPECT_EQ(sink.received(), std::string("a\xd6\xd0") + longtext());
}

TEST(consolewriter, ConsoleGetsTextInWholeCharactersOnly) {
    fakesink sink(true);
    {
        consolewriter writer(sink);
        std::ostream out(&writer);
        out << "a" << longtext();  // characters straddle the buffer's end
        out.flush();
    }
    // With a single call there would be no cut between calls to check.
    ASSERT_GT(sink.calls.size(), 1u);
    for (const auto& c : sink.calls) {
        EXPECT_EQ(c.kind, "text");
        EXPECT_EQ(wholegbk(c.data.data(), c.data.size()), c.data.size()) << "a call ends inside a character";
    }
    std::string expected("a");
    expected += longtext();
    EXPECT_EQ(sink.received(), expected);
}

TEST(consolewriter, LeadByteWaitsForItsSecondByteAcrossFlushes) {
    fakesink sink(true);
    consolewriter writer(sink);
    std::ostream out(&writer);
    out << "ab\xd6" << std::flush;
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].data, "ab");
    // The sink is flushed even though one byte stays behind in the writer.
    EXPECT_EQ(sink.flushes, 1);
    out << "\xd0" << std::flush;
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[1].data, "\xd6\xd0");
    EXPECT_EQ(sink.flushes, 2);
}

TEST(consolewriter, LoneLeadByteStillGoesOutWhenTheWriterEnds) {
    fakesink sink(true);
    {
        consolewriter writer(sink);
        std::ostream out(&writer);
        out << zhongwen << "\xd6" << std::flush;
        EXPECT_EQ(sink.received(), zhongwen);
    }
    // A std::ostream does not flush when destroyed, so the held D6 comes from the writer's own
    // end.
    EXPECT_EQ(sink.received(), zhongwen + "\xd6");
    EXPECT_GE(sink.flushes, 2);
}

TEST(consolewriter, NothingReachesTheSinkBeforeAFlushOrAFullBuffer) {
    for (bool shown : {false, true}) {
        fakesink sink(shown);
        consolewriter writer(sink);
        std::ostream out(&writer);
        out << zhongwen << "abc\n";
        // Eight bytes are waiting here, and the newline among them must not cause a flush.
        EXPECT_TRUE(sink.calls.empty()) << "shown " << shown;
        out.flush();
        EXPECT_EQ(sink.received(), zhongwen + "abc\n") << "shown " << shown;
    }
}

}  // namespace
}  // namespace rvk
