// The check of the asset file before a write, with the confirmation on a mismatch.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/files.h"

namespace rvk {

// What the caller asks to be checked, and the question to put when it does not match.
struct verifyrequest {
    std::string path;      // relative to the game's root folder
    std::string expected;  // 32 upper-case hexadecimal digits
    std::string prompt;    // shown on a mismatch, as it is
};

// The dialogue's own console texts, given by the caller, which holds every console text.
struct verifytexts {
    const char* checking;  // before the digest
    const char* invalid;   // after an answer that is neither Y nor N
};

// Returns when testmode is set, when the file's digest equals expected, or when the user
// answers "Y"/"y"; raises exittype on "N"/"n" (or when the input has ended) and errortype 2
// when the file cannot be opened.
void verifygamefile(verifyrequest request, bool testmode, const verifytexts& texts, std::istream& in,
                    std::ostream& out, filesystem& fs);

}  // namespace rvk
