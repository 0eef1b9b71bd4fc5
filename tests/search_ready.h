// Tests that need the real search: until engine/search.cpp and
// engine/matesearch.cpp hold more than their placeholders (which answer at
// once with the first legal move and find no mate), the build defines
// CORVANE_PLACEHOLDER_SEARCH and these tests are skipped.
#ifndef CORVANE_TESTS_SEARCH_READY_H
#define CORVANE_TESTS_SEARCH_READY_H

#include <gtest/gtest.h>

#ifdef CORVANE_PLACEHOLDER_SEARCH
constexpr bool realSearchBuilt = false;
#else
constexpr bool realSearchBuilt = true;
#endif

#define REQUIRE_REAL_SEARCH()                                                        \
    do {                                                                             \
        if (!realSearchBuilt) GTEST_SKIP() << "needs the search, not its placeholder"; \
    } while (0)

#endif
