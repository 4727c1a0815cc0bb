// The check of the asset file before a write, with the confirmation on a mismatch.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/files.h"

namespace rvk {

// Returns when testmode is set, when the file's digest equals expected, or when the user
// answers "Y"/"y"; raises exittype on "N"/"n" (or when the input has ended) and errortype 2
// when the file cannot be opened.
void verifygamefile(std::string path, std::string expected, std::string prompt, bool testmode,
                    std::istream& in, std::ostream& out, filesystem& fs);

}  // namespace rvk
