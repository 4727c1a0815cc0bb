// Names from outside as the console shows them, on each system's own conversion: GBK for what it
// has, '?' for what it lacks, and an escape for every byte that could steer the terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/showntext.h"

namespace rvk {
namespace {

TEST(showntext, NamesShowTheirCharactersAndEscapeTheRest) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } rows[] = {
        {"nothing", "", ""},
        {"ASCII", "D:\\SteamLibrary/steamapps (x86) ~!", "D:\\SteamLibrary/steamapps (x86) ~!"},
        {"Chinese", "\xe7\x8e\xa9\xe5\xae\xb6/\xe6\xb8\xb8\xe6\x88\x8f", "\xcd\xe6\xbc\xd2/\xd3\xce\xcf\xb7"},
        {"a Latin letter GBK has", "caf\xc3\xa9", "caf\xa8\xa6"},
        {"a character GBK lacks", "a\xe0\xb8\x81z", "a?z"},
        {"a line separator GBK lacks", "a\xe2\x80\xa8z", "a?z"},
        {"a character past the first 65536", "/\xf0\x9f\x8e\xae/", "/?/"},
        {"an escape sequence", "Tar\x1b]0;pwned\x07vessa\x1b[2J", "Tar\\x1B]0;pwned\\x07vessa\\x1B[2J"},
        {"line feed, return and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"a zero byte", "a\0b"s, "a\\x00b"},
        {"DEL", "a\x7f", "a\\x7F"},
        {"C1 controls",
         "\xc2\x80x\xc2\x9b"
         "1m\xc2\x85",
         "\\u0080x\\u009B1m\\u0085"},
        {"bytes that are no UTF-8", "/\xff\xfe/x", "/\\xFF\\xFE/x"},
        {"a stray trail byte among Chinese", "\xe6\xb8\xb8\x9b\xe6\x88\x8f", "\xd3\xce\\x9B\xcf\xb7"},
        {"a character cut at the end", "/home/\xe6\xb8", "/home/\\xE6\\xB8"},
        {"a character cut by another",
         "\xe6\xb8"
         "a",
         "\\xE6\\xB8a"},
        {"overlong forms", "\xc0\xaf\xe0\x80\xaf\xc1\x9b", "\\xC0\\xAF\\xE0\\x80\\xAF\\xC1\\x9B"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"the last character and the first above the controls", "\xf4\x8f\xbf\xbf\xc2\xa0", "??"},
    };
    for (const auto& r : rows) EXPECT_EQ(showntext(r.text), r.shown) << r.name;
}

// Whatever a name holds, no byte of what is shown can start a row, move the cursor or begin a
// command: every character there is, every single byte, and the lead bytes cut short.
TEST(showntext, NothingShownCanSteerTheTerminal) {
    std::string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c < 0x80) {
            all += static_cast<char>(c);
        } else if (c < 0x800) {
            all += static_cast<char>(0xC0 | c >> 6);
            all += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            all += static_cast<char>(0xE0 | c >> 12);
            all += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            all += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            all += static_cast<char>(0xF0 | c >> 18);
            all += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            all += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            all += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    for (int b = 0; b < 256; ++b) all += std::string(1, static_cast<char>(b)) + "\xe6\xb8";
    const std::string shown = showntext(all);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto b = static_cast<unsigned char>(shown[i]);
        ASSERT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << static_cast<int>(b) << " at " << i;
    }
    // The printable ones are still there among it all.
    EXPECT_NE(shown.find(" !\"#$%&'()*+,-./0123456789:;<=>?@ABC"), std::string::npos);
}

}  // namespace
}  // namespace rvk
