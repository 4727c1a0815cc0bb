#include "support/probeanswers.h"

#include <iterator>
#include <stdexcept>

namespace rvk::test {
namespace {

struct registered {
    const char* kind;
    probeanswerfn answer;
};
// Never destroyed: a look that a thread lookout left behind may read it while the program ends.
registered answers[32];
std::size_t count = 0;

}  // namespace

probeanswer::probeanswer(const char* kind, probeanswerfn answer) {
    if (count == std::size(answers)) throw std::length_error("too many probe answers");
    answers[count++] = {kind, answer};
}

std::string answerprobed(const lookout::request& r) {
    if (r.empty()) throw std::invalid_argument("an empty request");
    for (std::size_t i = 0; i < count; ++i)
        if (r.front() == answers[i].kind) return answers[i].answer(r);
    throw std::invalid_argument("no answer registered for " + r.front());
}

}  // namespace rvk::test
