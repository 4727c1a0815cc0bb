// The questions put to the player, driven with typed lines: what answers, what is skipped, what
// is re-prompted, and what is left of the input afterwards.
#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "errortype.h"
#include "support/fakes.h"

namespace rvk {
namespace {

// Code page 936 bytes, spelt out so that a build that stops converting its literals shows up.
const std::string invalid =
    "\xce\xde\xd0\xa7\xb5\xc4\xd1\xa1\xcf\xee\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xd1\xa1\xd4\xf1\xa3\xba";

const std::string prompt = "PROMPT (Y/N):";

// Takes everything still unread through the stream buffer, so blanks and line ends stay in the
// result, where a formatted read would drop them. The stream is empty afterwards, so this has to
// be the last look at it.
std::string rest(std::istream& in) {
    in.clear();
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Input bytes as a failure names them: printable ASCII as it is, every other byte in hex.
std::string hex(const std::string& bytes) {
    std::string shown;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f) {
            shown += c;
            continue;
        }
        const char digits[] = "0123456789abcdef";
        shown += std::string("<") + digits[b >> 4] + digits[b & 15] + ">";
    }
    return shown;
}

// Turns an answer into a word so that a failed EXPECT_STREQ prints "yes" or "ended" instead of a
// bare number. The switch has no default, which lets a compiler warn when an enumerator is added;
// until a case exists, such a value comes out as "?".
const char* name(answer a) {
    switch (a) {
    case answer::yes: return "yes";
    case answer::no: return "no";
    case answer::ended: return "ended";
    }
    return "?";
}

TEST(ask, AnswersAreWholeLines) {
    // Together with the 50000 blanks below, this shows that the length of a line changes neither
    // its meaning nor the number of re-prompts.
    const std::string longline(50000, 'y');
    const std::string blanks(50000, ' ');
    const struct {
        const char* name;
        std::string input;
        answer result;
        // Counts the lines that are neither blank nor an answer: "y n\ny y\nn\n" gives 2, because
        // the first two lines are refused whole before the "n" is accepted.
        int reprompts;
        // What must still be unread after the answer. Only "next\n" occurs besides the empty
        // string, and it shows that reading stops right after the answer's own line feed.
        std::string leftover;
    } cases[] = {
        {"Y", "Y\n", answer::yes, 0, ""},
        {"y", "y\n", answer::yes, 0, ""},
        {"N", "N\n", answer::no, 0, ""},
        {"n", "n\n", answer::no, 0, ""},
        {"yes", "yes\n", answer::yes, 0, ""},
        {"YES in any case", "YeS\n", answer::yes, 0, ""},
        {"no", "no\n", answer::no, 0, ""},
        {"NO in any case", "nO\n", answer::no, 0, ""},
        {"blanks around the answer", " \t y \r\n", answer::yes, 0, ""},
        {"CR LF line ends", "n\r\n", answer::no, 0, ""},
        {"a last line without its line feed", "y", answer::yes, 0, ""},
        {"the next line stays for whoever reads on", "y\nnext\n", answer::yes, 0, "next\n"},
        {"blank and empty lines are skipped silently", "\n\n  \t\r\n\v\f\ny\n", answer::yes, 0, ""},
        {"a line of blanks of any length", blanks + "\nn\n", answer::no, 0, ""},
        {"blanks of any length before the answer", blanks + "y\n", answer::yes, 0, ""},
        {"one re-prompt per other line", "abc\nx\ny\n", answer::yes, 2, ""},
        {"why is no yes", "why\ny\n", answer::yes, 1, ""},
        {"okay is no yes", "okay\nn\n", answer::no, 1, ""},
        {"maybe is no yes", "maybe\nn\n", answer::no, 1, ""},
        {"yess is no yes", "yess\nn\n", answer::no, 1, ""},
        {"ye is no yes", "ye\nn\n", answer::no, 1, ""},
        {"two answers on a line are no answer", "y n\ny y\nn\n", answer::no, 2, ""},
        {"nope is no no", "nope\ny\n", answer::yes, 1, ""},
        {"a double-byte character is one line", "\xca\xc7\nn\n", answer::no, 1, ""},
        {"the same character in UTF-8", "\xe6\x98\xaf\nn\n", answer::no, 1, ""},
        {"a long paste is one re-prompt", longline + "\nn\n", answer::no, 1, ""},
        {"a long paste beginning with y", "y" + longline + "\nn\n", answer::no, 1, ""},
        {"digits are no answer", "1\n2\ny\n", answer::yes, 2, ""},
        {"end of input", "", answer::ended, 0, ""},
        {"end of input after blank lines", " \n\n", answer::ended, 0, ""},
        {"end of input after other lines", "abc\nxyz", answer::ended, 2, ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        const answer got = ask(prompt, in, out);
        // The prompt is expected once, at the start; each refused line adds only the re-prompt
        // text. For "abc\nxyz" that makes the prompt and two re-prompts, the unfinished last line
        // counting as well.
        std::string expected = prompt;
        for (int i = 0; i < c.reprompts; ++i) expected += invalid;
        EXPECT_STREQ(name(got), name(c.result)) << c.name;
        EXPECT_EQ(out.str(), expected) << c.name;
        EXPECT_EQ(rest(in), c.leftover) << c.name;
    }
}

// The prompt is printed as given, line breaks inside it and none added.
TEST(ask, PromptIsPrintedAsGiven) {
    const std::string text = "line one\nline two:";
    std::istringstream in("y\n");
    std::ostringstream out;
    // The answer is ignored here, since only the printed bytes matter.
    ask(text, in, out);
    EXPECT_EQ(out.str(), text);
}

// Folds the three ways out of confirm into one word: a plain return for yes, exittype for no,
// inputended when the input runs out. Any other exception passes through and fails the calling
// test. The console comes from the caller, who can look at its events afterwards.
std::string outcome(std::istream& in, std::ostream& out, test::fakeconsole& con) {
    try {
        confirm(prompt, in, out, con);
        return "returned";
    } catch (const exittype&) {
        return "declined";
    } catch (const inputended&) {
        return "ended";
    }
}

// In the last row "why" is refused, the empty line is skipped, and the input then ends, so neither
// a yes nor a no was given.
TEST(confirm, YesReturnsNoDeclinesEndOfInputEnds) {
    for (const auto& [input, result] : std::vector<std::pair<std::string, std::string>>{
             {"yes\n", "returned"}, {"n\n", "declined"}, {"why\n\n", "ended"}}) {
        std::istringstream in(input);
        std::ostringstream out;
        test::fakeconsole con;
        EXPECT_EQ(outcome(in, out, con), result) << input;
    }
}

// Nothing typed on the menu's line answers the question after it: the question reads the next
// line, typed (or piped) after the choice.
TEST(confirm, OnlyALineAfterTheChoiceAnswers) {
    const struct {
        const char* input;
        choice chosen;
        answer result;
        // Re-prompts of the question alone. In "x\n1y\nn\n" the menu refuses the "x", yet the
        // count is 0.
        int reprompts;
    } cases[] = {
        {"1y\n", choice::install, answer::ended, 0},    {"1 yes\n", choice::install, answer::ended, 0},
        {"2n\n", choice::restore, answer::ended, 0},    {"1y\nn\n", choice::install, answer::no, 0},
        {"1 yes\nn\n", choice::install, answer::no, 0}, {"2n\ny\n", choice::restore, answer::yes, 0},
        {"1\ny\n", choice::install, answer::yes, 0},    {"  1  \n yes \n", choice::install, answer::yes, 0},
        {"12\ny\n", choice::install, answer::yes, 0},   {"x\n1y\nn\n", choice::install, answer::no, 0},
        {"1\nx\ny\n", choice::install, answer::yes, 1}, {"1", choice::install, answer::ended, 0},
        {"1y", choice::install, answer::ended, 0},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        // Two streams keep the menu's own output out of the size checked below.
        std::ostringstream menu, out;
        // Has to run before ask, as both read from the same stream: for "12\ny\n" it takes the
        // whole first line as choice 1 and leaves "y\n" for the question.
        EXPECT_EQ(readchoice(false, in, menu), c.chosen) << c.input;
        EXPECT_STREQ(name(ask(prompt, in, out)), name(c.result)) << c.input;
        // Compares lengths only: the prompt has 13 bytes and the re-prompt 24, so "1\nx\ny\n" must
        // print 37.
        EXPECT_EQ(out.str().size(), prompt.size() + static_cast<std::size_t>(c.reprompts) * invalid.size()) << c.input;
    }
}

// On a console, whatever was typed before the question is shown is gone: the console's own
// buffer (the fake notes the discard) and what the program was handed already. Piped lines stay.
TEST(confirm, TypedAheadInputIsDiscardedOnAConsoleOnly) {
    for (bool typed : {false, true}) {
        std::istringstream in("1\ny\n");
        std::ostringstream menu;
        // Leaves "y\n" unread in the stream, which is the typed-ahead line the rest of the test is
        // about.
        ASSERT_EQ(readchoice(false, in, menu), choice::install);
        std::ostringstream out;
        // The fake is given the question's stream so that each event records how much had been
        // printed there before it.
        test::fakeconsole con(&out);
        con.typed = typed;
        // With typed set, the waiting "y" is dropped and nothing follows it, hence "ended";
        // otherwise the same "y" is read as the answer.
        EXPECT_EQ(outcome(in, out, con), typed ? "ended" : "returned") << typed;
        // An ASSERT, because the next line indexes events[0]. The discard is requested in both
        // rounds; only its effect on the waiting line differs.
        ASSERT_EQ(con.commands(), "discard") << typed;
        EXPECT_EQ(con.events[0].outputbefore, 0u) << typed << ": the question was shown before the discard";
        EXPECT_EQ(out.str(), prompt) << typed;
    }
}

TEST(readline, KeepsTheFirstBytesAndTakesTheWholeLine) {
    const std::string longline(100000, 'x');
    const struct {
        const char* name;
        std::string input;
        // Limits the bytes returned, not the bytes consumed: with 4, the line of 100000 x's comes
        // back as "xxxx" and the other 99996 are read and dropped along with the line feed.
        std::size_t keep;
        // Empty optional means the input ended before any byte was read, whereas an empty line, or
        // a line read with keep 0, gives an empty string. The line feed is removed but a carriage
        // return stays, as in " 3 \r".
        std::optional<std::string> line;
        std::string leftover;
    } cases[] = {
        {"a line", "12\nrest\n", 16, "12", "rest\n"},
        {"an empty line", "\nrest", 16, "", "rest"},
        {"blanks are kept", " 3 \r\n", 16, " 3 \r", ""},
        {"a last line without its line feed", "7", 16, "7", ""},
        {"a long line is cut and read to its end", longline + "\nrest\n", 4, "xxxx", "rest\n"},
        {"nothing kept", "abc\nrest", 0, "", "rest"},
        {"end of input", "", 16, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        EXPECT_EQ(readline(in, c.keep), c.line) << c.name;
        EXPECT_EQ(rest(in), c.leftover) << c.name;
    }
}

// A Chinese input method types full-width digits and letters; they count as the ASCII ones at
// every question, spelt in GBK (a Windows console, GBK piped in) or in UTF-8 (a UTF-8 terminal).
// Other full-width characters, and the bytes of other characters, are no answer.
namespace fullwidth {
const std::string one = "\xa3\xb1", two = "\xa3\xb2", zero = "\xa3\xb0", nine = "\xa3\xb9";  // GBK
const std::string Y = "\xa3\xd9", N = "\xa3\xce", y = "\xa3\xf9", n = "\xa3\xee";
const std::string one8 = "\xef\xbc\x91", two8 = "\xef\xbc\x92", zero8 = "\xef\xbc\x90";  // UTF-8
const std::string nine8 = "\xef\xbc\x99", Y8 = "\xef\xbc\xb9", N8 = "\xef\xbc\xae", y8 = "\xef\xbd\x99";
const std::string n8 = "\xef\xbd\x8e";
}  // namespace fullwidth

TEST(fullwidth, DigitsChooseAtTheMenu) {
    using namespace fullwidth;
    const struct {
        std::string input;
        bool testmode;
        choice chosen;
        int reprompts;
        std::string leftover;
    } cases[] = {
        {one + "\n", false, choice::install, 0, ""},
        {two + "\n", false, choice::restore, 0, ""},
        {one8 + "\n", false, choice::install, 0, ""},
        {two8 + "\r\n", false, choice::restore, 0, ""},
        {" \t" + one8 + " \n", false, choice::install, 0, ""},
        {"\n\n" + one + "\n", false, choice::install, 0, ""},
        {one + Y + "\nnext\n", false, choice::install, 0, "next\n"},  // the rest of the line goes
        {one8 + "\n", true, choice::install, 0, ""},
        {two + "\n" + two8 + "\n" + one + "\n", true, choice::install, 2, ""},  // 2 is no choice in test mode
        {zero + "\n" + nine8 + "\n" + one + "\n", false, choice::install, 2, ""},
        // Full-width characters that are no digit: the comma, X, the ideographic space; the same
        // byte after another lead than a full-width form's; a UTF-8 character ending in A3 B1.
        {"\xa3\xac\n\xa3\xd8\n\xa1\xa1" + one + "\n1\n", false, choice::install, 3, ""},
        {"\xef\xbc\x8c\n\xef\xbc\xb8\n\xe3\x80\x80" + one8 + "\n1\n", false, choice::install, 3, ""},
        {"\xa4\xb1\n\xef\xbb\x91\n\xe5\xa3\xb1\n2\n", false, choice::restore, 3, ""},
        {"\xef\xbc", false, choice::endofinput, 1, ""},  // the input ends inside a form
        {"\xa3", false, choice::endofinput, 1, ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(readchoice(c.testmode, in, out), c.chosen) << hex(c.input);
        std::string reprompts;
        for (int i = 0; i < c.reprompts; ++i) reprompts += "\t" + invalid;
        EXPECT_EQ(out.str(), reprompts) << hex(c.input);
        EXPECT_EQ(rest(in), c.leftover) << hex(c.input);
    }
}

TEST(fullwidth, LettersAnswerTheQuestion) {
    using namespace fullwidth;
    const struct {
        std::string input;
        answer result;
        int reprompts;
        std::string leftover;
    } cases[] = {
        {Y + "\n", answer::yes, 0, ""},
        {y + "\n", answer::yes, 0, ""},
        {N + "\n", answer::no, 0, ""},
        {n + "\n", answer::no, 0, ""},
        {Y8 + "\n", answer::yes, 0, ""},
        {y8 + "\r\n", answer::yes, 0, ""},
        {N8 + "\nrest", answer::no, 0, "rest"},
        {n8 + "\n", answer::no, 0, ""},
        {" " + Y8 + "\t\n", answer::yes, 0, ""},
        {y + "es\n", answer::yes, 0, ""},  // full-width and ASCII mixed
        {N8 + "o\n", answer::no, 0, ""},
        {Y + " " + N + "\nn\n", answer::no, 1, ""},  // two answers are none
        {Y + Y + "\nn\n", answer::no, 1, ""},
        {one + "\n" + one8 + "\ny\n", answer::yes, 2, ""},    // a digit answers no question
        {"\xa3\xd8\n\xef\xbc\xb8\ny\n", answer::yes, 2, ""},  // full-width X
        {"\xe5\xa3\xd9\nn\n", answer::no, 1, ""},             // bytes of another character
        {"\xef\xbc\n\xef\xbdy\nn\n", answer::no, 2, ""},
        {Y8, answer::yes, 0, ""},  // a last line without its line feed
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_STREQ(name(ask(prompt, in, out)), name(c.result)) << hex(c.input);
        std::string expected = prompt;
        for (int i = 0; i < c.reprompts; ++i) expected += invalid;
        EXPECT_EQ(out.str(), expected) << hex(c.input);
        EXPECT_EQ(rest(in), c.leftover) << hex(c.input);
    }
}

// A line is read through the same reader: full-width forms as ASCII, every other byte as it came,
// none lost or reordered (a byte read ahead to tell a form comes next).
TEST(fullwidth, LinesKeepEveryOtherByte) {
    using namespace fullwidth;
    const struct {
        std::string input;
        std::size_t keep;
        std::string line;
        std::string leftover;
    } cases[] = {
        {one + two8 + "\n", 16, "12", ""},
        {" " + zero + nine + " \r\n", 16, " 09 \r", ""},
        {"\xef\xbc\x8c" + one + "\n", 16,
         "\xef\xbc\x8c"
         "1",
         ""},
        {"\xef\xbc\n", 16, "\xef\xbc", ""},
        {"\xef\xbcrest\n", 16, "\xef\xbcrest", ""},
        {"\xa3\n2\n", 16, "\xa3", "2\n"},
        {"\xa3\xa3\xb1\n", 16,
         "\xa3"
         "1",
         ""},
        {one8 + one8 + one8 + "\nrest", 2, "11", "rest"},  // keep counts the forms as one byte
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        EXPECT_EQ(readline(in, c.keep), c.line) << hex(c.input);
        EXPECT_EQ(rest(in), c.leftover) << hex(c.input);
    }
}

// The menu is on the screen before the program waits for a choice: the output tied to the input
// is flushed before the first byte is asked for, as a formatted read flushes it.
TEST(readchoice, FlushesTheTiedOutputBeforeItWaits) {
    struct counting : std::stringbuf {
        int syncs = 0;
        int sync() override { return ++syncs, std::stringbuf::sync(); }
    } shown;
    // Input that notes how often the screen was flushed when its first byte was asked for.
    struct keyboard : std::streambuf {
        explicit keyboard(const counting& screen) : screen_(screen) {}
        int flushedfirst = -1;

    protected:
        int_type underflow() override {
            if (flushedfirst < 0) flushedfirst = screen_.syncs;
            if (given_) return traits_type::eof();
            given_ = true;
            setg(line_, line_, line_ + 2);
            return traits_type::to_int_type(line_[0]);
        }

    private:
        const counting& screen_;
        bool given_ = false;
        char line_[2] = {'1', '\n'};
    } keys(shown);
    std::ostream screen(&shown);
    std::istream in(&keys);
    in.tie(&screen);
    screen << "menu";
    std::ostringstream out;
    EXPECT_EQ(readchoice(false, in, out), choice::install);
    EXPECT_EQ(keys.flushedfirst, 1) << "the choice was waited for before the menu was shown";
}

}  // namespace
}  // namespace rvk
