// The player's side of a run: the menu choice, and the question put before a file in an
// unexpected state is changed.
#pragma once

#include <iosfwd>
#include <string>

namespace rvk {

enum class choice { install, restore, endofinput };

// Reads menu choices until one is accepted: "1", or "2" outside test mode; any other first
// character of a line brings one re-prompt. Each read starts on a fresh line: what is left of
// the line read before is thrown away, up to its line feed and no further, so piped lines are
// taken one by one like typed ones. Nothing is discarded after the accepted choice; the
// confirmation reads the rest of that line first.
choice readchoice(bool testmode, std::istream& in, std::ostream& out);

// Prints prompt as it is and waits for an answer: returns on "Y"/"y", raises exittype on
// "N"/"n" or when the input has ended (a closed input never writes).
void confirm(const std::string& prompt, std::istream& in, std::ostream& out);

}  // namespace rvk
