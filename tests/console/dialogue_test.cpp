// The confirmation before a file in an unexpected state is changed, driven with typed answers.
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

enum class outcome { returned, declined };

struct answered {
    outcome result;
    std::string output;
    std::string leftover;  // input not consumed
};

answered ask(const std::string& input, const std::string& text = prompt) {
    std::istringstream in(input);
    std::ostringstream out;
    answered r{outcome::returned, {}, {}};
    try {
        confirm(text, in, out);
    } catch (const exittype&) {
        r.result = outcome::declined;
    }
    r.output = out.str();
    in.clear();
    r.leftover.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
}

TEST(confirm, TakesOneAnswerByte) {
    const struct {
        const char* name;
        std::string input;
        outcome result;
        int reprompts;
        std::string leftover;
    } cases[] = {
        {"Y", "Y\n", outcome::returned, 0, "\n"},
        {"y", "y\n", outcome::returned, 0, "\n"},
        {"N", "N\n", outcome::declined, 0, "\n"},
        {"n", "n\n", outcome::declined, 0, "\n"},
        {"blanks and empty lines are skipped", "\n\n  \t\r\n\v\f y\n", outcome::returned, 0, "\n"},
        {"one re-prompt per other byte", "abc\ny\n", outcome::returned, 3, "\n"},
        {"a blank between answers", "x y", outcome::returned, 1, ""},
        {"yes is taken at its first letter", "yes\n", outcome::returned, 0, "es\n"},
        {"no is taken at its first letter", "no\n", outcome::declined, 0, "o\n"},
        {"a double-byte character is two bytes", "\xd6\xd0\nn", outcome::declined, 2, ""},
        {"digits are no answer", "1 2 y", outcome::returned, 2, ""},
        {"end of input declines", "", outcome::declined, 0, ""},
        {"end of input after blanks declines", " \n\n", outcome::declined, 0, ""},
        {"end of input after other bytes declines", "abc\n", outcome::declined, 3, ""},
    };
    for (const auto& c : cases) {
        const answered r = ask(c.input);
        std::string expected = prompt;
        for (int i = 0; i < c.reprompts; ++i) expected += invalid;
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.output, expected) << c.name;
        EXPECT_EQ(r.leftover, c.leftover) << c.name;
    }
}

// The prompt is printed as given, line breaks inside it and none added.
TEST(confirm, PromptIsPrintedAsGiven) {
    const std::string text = "line one\nline two:";
    EXPECT_EQ(ask("y", text).output, text);
}

}  // namespace
}  // namespace rvk
