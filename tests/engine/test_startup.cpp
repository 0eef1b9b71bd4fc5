#include <gtest/gtest.h>

#include "engine/startup.h"

TEST(Startup, DistanceTables) {
    buildDistanceTables();
    EXPECT_EQ(distance[A1][H8], 7);
    EXPECT_EQ(taxicabDistance[A1][H8], 14);
    EXPECT_EQ(fileDistance[B2][G3], 5);
    EXPECT_EQ(rankDistance[B2][G3], 1);
}
