// Text from outside the program (a folder's name, a library's path, a field or a file name of a
// tester's table) made fit to be printed among the program's own console texts.
#pragma once

#include <string>
#include <string_view>

namespace rvk {

// utf8, read as UTF-8, as the console's text: GBK bytes that show characters and do nothing
// else. A control character (below U+0020, DEL, U+0080 to U+009F) is shown as an escape: "\n",
// "\r" and "\t" for those three, "\x1B" (two upper-case hexadecimal digits) for the others below
// U+0080, "\u009B" for those above; a byte that begins no valid UTF-8 character (a stray or cut
// byte, an overlong form, a surrogate, past U+10FFFF) as "\xFF"; a character GBK lacks as "?".
// The result holds no byte below 0x20 and no 0x7F, so printed it never starts a row, moves the
// cursor or sends the terminal a command. A backslash stays as it is (a Windows path keeps its
// separators), so what looks like an escape may be the name's own characters: the text is for
// the eye, never to be read back. Raises nothing but bad_alloc.
std::string showntext(std::string_view utf8);

}  // namespace rvk
