#include "support/probeanswers.h"

#include <map>
#include <stdexcept>

namespace rvk::test {
namespace {

std::map<std::string, std::function<std::string(const lookout::request&)>>& answers() {
    static std::map<std::string, std::function<std::string(const lookout::request&)>> a;
    return a;
}

}  // namespace

probeanswer::probeanswer(const std::string& kind, std::function<std::string(const lookout::request&)> answer) {
    answers()[kind] = std::move(answer);
}

std::string answerprobed(const lookout::request& r) {
    if (r.empty()) throw std::invalid_argument("an empty request");
    const auto a = answers().find(r.front());
    if (a == answers().end()) throw std::invalid_argument("no answer registered for " + r.front());
    return a->second(r);
}

}  // namespace rvk::test
