// Test support: the module tables are built once per test program, as the
// program's start-up builds them; positions are read from FEN texts.
#ifndef CORVANE_TESTS_SUPPORT_H
#define CORVANE_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "engine/startup.h"

inline void ensureModulesInitialized() {
    static bool done = false;
    if (!done) {
        done = true;
        buildDistanceTables();
        initializeAllModules();
    }
}

// A position read from FEN and initialised; fails the test on a bad text.
inline Position positionFromFen(const char* fen) {
    Position position;
    std::memset(&position, 0, sizeof(position));
    EXPECT_EQ(readFen(fen, &position), 0) << fen;
    initializePosition(&position);
    return position;
}

#endif
