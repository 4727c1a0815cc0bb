// The check of the asset file before a write, with the confirmation on a mismatch.
#pragma once

#include <iosfwd>
#include <string>

#include "verify/assetdigest.h"

namespace rvk {

// The digest the asset file is expected to have, and the question to put when it does not.
struct verifyrequest {
    std::string expected;  // 32 upper-case hexadecimal digits
    std::string prompt;    // shown on a mismatch, as it is
};

// The dialogue's own console texts, given by the caller, which holds every console text.
struct verifytexts {
    const char* checking;  // before the digest
    const char* invalid;   // after an answer that is neither Y nor N
};

// Checks the asset file by its digest, of which the caller may have taken a part already.
// Returns when testmode is set, when the file's digest equals expected, or when the user answers
// "Y"/"y"; raises exittype on "N"/"n" (or when the input has ended) and errortype 2 when there
// is no file.
void verifygamefile(verifyrequest request, assetdigest& digest, bool testmode, const verifytexts& texts,
                    std::istream& in, std::ostream& out);

}  // namespace rvk
