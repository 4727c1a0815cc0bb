// The questions put to the player, driven with typed lines: what answers, what is skipped, what
// is re-prompted, and what is left of the input afterwards.
#include "console/dialogue.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "errortype.h"

namespace rvk {
namespace {

// Code page 936 bytes, spelt out so that a build that stops converting its literals shows up.
const std::string invalid =
    "\xce\xde\xd0\xa7\xb5\xc4\xd1\xa1\xcf\xee\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xd1\xa1\xd4\xf1\xa3\xba";

const std::string prompt = "PROMPT (Y/N):";

// Takes whatever the code under test has not consumed. The iterators read the stream's buffer
// directly, so blanks and line feeds come through unchanged, and the stream is empty afterwards;
// call it last in a case.
std::string rest(std::istream& in) {
    in.clear();
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns an answer into a word so that a failed EXPECT_STREQ prints something readable. The switch
// has no default, which lets a compiler warn when an enumerator is added without a case here.
const char* name(answer a) {
    switch (a) {
    case answer::yes: return "yes";
    case answer::no: return "no";
    case answer::ended: return "ended";
    }
    return "?";
}

// Each row gives the typed input, the expected answer, the number of refused lines and the bytes
// that must stay unread. With "abc\nxyz" the unterminated "xyz" still counts as a line, so two
// re-prompts are due before the end of input is reported.
TEST(ask, AnswersAreWholeLines) {
    // Far longer than any real answer, so that a fixed-size line buffer splitting a line would
    // show up as extra re-prompts or a wrong answer.
    const std::string longline(50000, 'y');
    const std::string blanks(50000, ' ');
    const struct {
        const char* name;
        std::string input;
        answer result;
        int reprompts;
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
        std::string expected = prompt;
        // The prompt is expected once, and after it one refusal text for each refused line. For
        // "abc\nx\ny\n" that is the prompt and then the refusal twice; skipped blank lines add
        // nothing.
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
    ask(text, in, out);
    EXPECT_EQ(out.str(), text);
}

TEST(confirm, YesReturnsNoDeclinesEndOfInputEnds) {
    // Reduces the three ways out of confirm to a word: a plain return for yes, exittype for no,
    // inputended when the input runs out. An exception of another type leaves the lambda and fails
    // the test.
    const auto outcome = [](const std::string& input) -> std::string {
        std::istringstream in(input);
        std::ostringstream out;
        try {
            confirm(prompt, in, out);
            return "returned";
        } catch (const exittype&) {
            return "declined";
        } catch (const inputended&) {
            return "ended";
        }
    };
    EXPECT_EQ(outcome("yes\n"), "returned");
    EXPECT_EQ(outcome("n\n"), "declined");
    // The first line is refused and the empty one skipped, so the input runs out with no answer
    // given; that must not be taken for a no.
    EXPECT_EQ(outcome("why\n\n"), "ended");
}

// What is left of the menu's line after the choice is the first line the question reads.
TEST(confirm, RestOfTheMenuLineIsTheFirstAnswer) {
    // In "12\ny\n" the choice takes only the 1, so the question reads "2", refuses it once and
    // then accepts y. In "1\ny\n" the rest of the menu line is empty and is skipped without a
    // re-prompt.
    const struct {
        const char* input;
        choice chosen;
        answer result;
        int reprompts;
    } cases[] = {
        {"1y\n", choice::install, answer::yes, 0},        {"1\ny\n", choice::install, answer::yes, 0},
        {"  1  yes \n", choice::install, answer::yes, 0}, {"1n\ny\n", choice::install, answer::no, 0},
        {"2no\n", choice::restore, answer::no, 0},        {"12\ny\n", choice::install, answer::yes, 1},
        {"x\n1y\n", choice::install, answer::yes, 0},     {"1", choice::install, answer::ended, 0},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        // Separate outputs keep the menu's own text, such as its response to "x", out of the
        // length checked below.
        std::ostringstream menu, out;
        // This must run before ask on the same stream, since the question starts at the byte where
        // the choice stopped reading.
        EXPECT_EQ(readchoice(false, in, menu), c.chosen) << c.input;
        EXPECT_STREQ(name(ask(prompt, in, out)), name(c.result)) << c.input;
        // Only the length is compared: one re-prompt gives 13 + 24 = 37 bytes.
        EXPECT_EQ(out.str().size(), prompt.size() + c.reprompts * invalid.size()) << c.input;
    }
}

// The limit bounds what is returned, not what is consumed: with a limit of 4, the line of 100000
// bytes gives "xxxx" and the next read starts at "rest".
TEST(readline, KeepsTheFirstBytesAndTakesTheWholeLine) {
    const std::string longline(100000, 'x');
    const struct {
        const char* name;
        std::string input;
        std::size_t keep;
        // An empty string means a line was read, either blank or with a limit of 0; nullopt means
        // there was no line left to read.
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

}  // namespace
}  // namespace rvk
