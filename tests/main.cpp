// The test program's main: GoogleTest's, after the probe's. The system's lookout starts the
// program that looks again as its probe; here that program is this one.
#include <gtest/gtest.h>

#include "platform/lookout.h"
#include "support/probeanswers.h"

int main(int argc, char** argv) {
    if (const auto probed = rvk::answerprobe(argc, argv, rvk::test::answerprobed)) return *probed;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
