// Test support: the module tables are built once per test program, as the
// program's start-up builds them; captured standard output as lines.
#ifndef CORVANE_TESTS_SUPPORT_H
#define CORVANE_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include "engine/startup.h"

#include <cstdio>
#include <string>
#include <vector>

inline void ensureModulesInitialized() {
    static bool done = false;
    if (!done) {
        done = true;
        buildDistanceTables();
        initializeAllModules();
    }
}

// What the test printed on standard output since CaptureStdout, as lines.
inline std::vector<std::string> capturedStdoutLines() {
    fflush(stdout);
    std::string text = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

#endif
