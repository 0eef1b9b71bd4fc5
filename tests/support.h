// Test support: the module tables are built once per test program, as the
// program's start-up builds them.
#ifndef CORVANE_TESTS_SUPPORT_H
#define CORVANE_TESTS_SUPPORT_H

#include "engine/startup.h"

inline void ensureModulesInitialized() {
    static bool done = false;
    if (!done) {
        done = true;
        buildDistanceTables();
        initializeAllModules();
    }
}

#endif
