/*
 * Checks nothing at run time; it compiles only if ARI2XLS_BINARY is defined.
 */
#include <gtest/gtest.h>

TEST(Placeholder, BinaryIsBuilt) { SUCCEED() << ARI2XLS_BINARY; }
