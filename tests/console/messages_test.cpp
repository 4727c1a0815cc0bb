// Every console text outside the screens, against the stored code page 936 bytes.
#include <gtest/gtest.h>

#include <string>

#include "console/messages.h"
#include "support/fakes.h"

namespace rvk {
namespace {

// Reads from the texts subfolder, apart from the stored screens.
std::string golden(const std::string& name) {
    return test::readfile(std::string(RVK_GOLDEN_DIR) + "/texts/" + name + ".gbk");
}

TEST(messages, EveryTextIsItsStoredGbkBytes) {
    // Each text is held as a std::string, so results of message() and the fixed texts go through
    // the same comparison. The name both selects the stored file and labels a failure.
    const struct {
        const char* name;
        std::string text;
    } texts_[] = {
        {"message-1", message(1)},
        {"message-2", message(2)},
        {"message-3", message(3)},
        {"message-4", message(4)},
        {"message-5", message(5)},
        {"message-6", message(6)},
        {"message-7", message(7)},
        {"message-8", message(8)},
        {"install-prompt", texts::installprompt},
        {"restore-prompt", texts::restoreprompt},
        {"menu-reprompt", texts::menureprompt},
        {"answer-reprompt", texts::answerreprompt},
        {"checking", texts::checking},
        {"done", texts::done},
        {"exit-prompt", texts::exitprompt},
    };
    for (const auto& t : texts_) EXPECT_EQ(t.text, golden(t.name)) << t.name;
}

// The number is appended in plain decimal with its sign, so -1 ends in "-1". The lowest int is
// written as a subtraction because 2147483648 does not fit an int, and the list needs elements of
// one type.
TEST(messages, OtherCodesGetTheGenericTextWithTheNumber) {
    const std::string generic = golden("message-unknown");
    for (int code : {0, 123, -1, 2147483647, -2147483647 - 1})
        EXPECT_EQ(message(code), generic + std::to_string(code)) << code;
}

}  // namespace
}  // namespace rvk
