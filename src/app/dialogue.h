// The player's side of a run: the menu choice, and the question put before a file in an
// unexpected state is changed.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/console.h"

namespace rvk {

enum class choice { install, restore, endofinput };

// Every question reads its input the same way: a full-width digit (U+FF10 to U+FF19) or a
// full-width Y, N, y or n, as a Chinese input method types them, counts as the ASCII character,
// in GBK (a Windows console, GBK piped in) and in UTF-8 (a UTF-8 terminal) alike; every other
// byte counts as itself.

// Reads menu choices until one is accepted: "1", or "2" outside test mode; any other first
// character of a line brings one re-prompt. The rest of each line read, the accepted choice's
// too, is thrown away up to its line feed and no further, so piped lines are taken one by one
// like typed ones, and nothing typed on the choice's line ("1y") can answer a question after it.
choice readchoice(bool testmode, std::istream& in, std::ostream& out);

// One whole line of input, up to its line feed (which is taken and not kept), of which only the
// first keep bytes are kept (a full-width form as its one ASCII byte): the rest of the line is
// read and dropped, so a line of any length costs no more memory than keep. A last line without
// its line feed counts as a line; nullopt once the input has ended.
std::optional<std::string> readline(std::istream& in, std::size_t keep);

enum class answer { yes, no, ended };

// Prints prompt as it is and reads whole lines until one answers: a line whose content, blanks
// around it aside, is "Y", "y", "yes" (any letter case) answers yes, "N", "n", "no" answers no.
// A blank line is skipped without a word; any other line brings one re-prompt. ended when the
// input ends first.
answer ask(const std::string& prompt, std::istream& in, std::ostream& out);

// The input ended at a question: nobody is there to answer, and nothing is written.
struct inputended {};

// On a console or terminal, throws away whatever was typed and not yet read (the keys pressed
// during the dedication or while the file was being checked), both what the console holds and
// what the program was handed already, so that the question printed next hears only what is
// typed after it. Piped input is left as it is: its lines answer the questions one by one.
void discardtyped(std::istream& in, console& con);

// ask, for the confirmation before a write, answered only by what is typed after it is shown
// (discardtyped first). Returns on yes, raises exittype on no and inputended when the input has
// ended.
void confirm(const std::string& prompt, std::istream& in, std::ostream& out, console& con);

}  // namespace rvk
