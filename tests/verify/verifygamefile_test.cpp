#include "verify/verifygamefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "errortype.h"
#include "platform/files-memory.h"
#include "verify/md5.h"

namespace rvk {
namespace {

// Code page 936 bytes, spelt out so that a build that stops converting its literals shows up.
const std::string checking =
    "\xd5\xfd\xd4\xda\xd0\xa3\xd1\xe9\xd3\xce\xcf\xb7\xce\xc4\xbc\xfe\xcd\xea\xd5\xfb\xd0\xd4"
    "\xa3\xac\xc7\xeb\xc9\xd4\xba\xf2...\n";
const std::string invalid =
    "\xce\xde\xd0\xa7\xb5\xc4\xd1\xa1\xcf\xee\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xd1\xa1\xd4\xf1\xa3\xba";

const std::string assetpath = "Data\\sharedassets0.assets";
const std::string content = "message digest";
const std::string contentdigest = "F96B697D7CB7938D525A2F31AAF161D0";
const std::string prompt = "PROMPT (Y/N):";

// The dialogue's texts as the installer's message table gives them, spelt out as bytes above.
const verifytexts texts{checking.c_str(), invalid.c_str()};

enum class outcome { returned, declined, failed };

struct run {
    outcome result;
    std::string output;
    std::string leftover;  // input not consumed
    int code = 0;
};

class verifygamefile : public ::testing::Test {
protected:
    verifygamefile() { files.put(assetpath, content); }

    run check(const std::string& expected, const std::string& input, bool testmode = false) {
        std::istringstream in(input);
        std::ostringstream out;
        run r{outcome::returned, {}, {}};
        try {
            // In test mode the installer opens nothing before the write.
            auto file = testmode ? nullptr : files.openupdate(assetpath);
            assetdigest digest(file.get());
            rvk::verifygamefile({expected, prompt}, digest, testmode, texts, in, out);
        } catch (const exittype&) {
            r.result = outcome::declined;
        } catch (const errortype& e) {
            r.result = outcome::failed;
            r.code = e.code;
        }
        r.output = out.str();
        in.clear();
        r.leftover.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
    }

    memoryfs files;
};

TEST_F(verifygamefile, MatchingFilePrintsOnlyTheCheckingLine) {
    const run r = check(contentdigest, "n\n");
    EXPECT_EQ(r.result, outcome::returned);
    EXPECT_EQ(r.output, checking);
    EXPECT_EQ(r.leftover, "n\n");
}

// A file of more than one read, not a whole number of reads, with a well-known digest.
TEST_F(verifygamefile, MatchingLargeFileIsAccepted) {
    files.put(assetpath, std::string(1'000'000, 'a'));
    EXPECT_EQ(check("7707D6AE4E027C70EEA2A935C2296F21", "").result, outcome::returned);
}

// Line ends and the DOS end-of-file byte: the file must be read as raw bytes.
TEST_F(verifygamefile, FileIsReadAsRawBytes) {
    const std::string bytes = "\r\n\x1a\r\r\n\n\x1a" + std::string(2000, '\r') + "\x1a\n";
    files.put(assetpath, bytes);
    md5state s;
    md5update(s, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(check(md5hex(s), "").result, outcome::returned);
}

// The comparison is of bytes: case, blanks and length all count.
TEST_F(verifygamefile, NearMissesOfTheDigestDoNotMatch) {
    std::string lower = contentdigest;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c); });
    for (const std::string& expected :
         {lower, contentdigest + " ", " " + contentdigest, contentdigest.substr(0, 31), std::string()}) {
        const run r = check(expected, "n");
        EXPECT_EQ(r.result, outcome::declined) << '"' << expected << '"';
        EXPECT_EQ(r.output, checking + prompt) << '"' << expected << '"';
    }
}

// The dialogue after a mismatch, driven with typed answers.
TEST_F(verifygamefile, ConfirmationTakesOneAnswerByte) {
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
        const run r = check("0123456789ABCDEF0123456789ABCDEF", c.input);
        std::string expected = checking + prompt;
        for (int i = 0; i < c.reprompts; ++i) expected += invalid;
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.output, expected) << c.name;
        EXPECT_EQ(r.leftover, c.leftover) << c.name;
    }
}

// The prompt is printed as given, line breaks inside it and none added.
TEST_F(verifygamefile, PromptIsPrintedAsGiven) {
    std::istringstream in("y");
    std::ostringstream out;
    const std::string text = "line one\nline two:";
    auto file = files.openupdate(assetpath);
    assetdigest digest(file.get());
    rvk::verifygamefile({"no such digest", text}, digest, false, texts, in, out);
    EXPECT_EQ(out.str(), checking + text);
}

// A missing file: the checking line, then code 2; no prompt and nothing read from the input.
TEST_F(verifygamefile, MissingFileRaisesCode2AfterTheCheckingLine) {
    files.remove(assetpath);
    const run r = check(contentdigest, "y\n");
    EXPECT_EQ(r.result, outcome::failed);
    EXPECT_EQ(r.code, errorcode::gamefile);
    EXPECT_EQ(r.output, checking);
    EXPECT_EQ(r.leftover, "y\n");
}

TEST_F(verifygamefile, TestModeReadsAndPrintsNothing) {
    files.remove(assetpath);
    const run r = check("anything", "n\n", true);
    EXPECT_EQ(r.result, outcome::returned);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.leftover, "n\n");
}

}  // namespace
}  // namespace rvk
