// The reliability suite. Argument: the pty state folder (a Unix path) of the pairs linked as
// COM5 <-> COM6 and COM7 <-> COM8 (tests/wine/pty-pairs.sh).

#include "pty_requests.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) testkit::g_ptyState = argv[1];
    return RUN_ALL_TESTS();
}
