// What the test program answers as a probe of the system's lookout (started again by it, as the
// installer is): each test file registers the looks it asks for, by a request's first field, so
// that the test program and its probes, being one program, know the same ones.
#pragma once

#include <string>

#include "platform/lookout.h"

namespace rvk::test {

using probeanswerfn = std::string (*)(const lookout::request&);

// Registers answer for the requests whose first field is kind (a literal); at namespace scope,
// so that a probe has it before its main.
struct probeanswer {
    probeanswer(const char* kind, probeanswerfn answer);
};

// The registered answer to r: its kind's, given the request; raises std::invalid_argument for a
// request of no registered kind.
std::string answerprobed(const lookout::request& r);

}  // namespace rvk::test
