// Test support: the module tables are built once per test program, as the
// program's start-up builds them; positions are read from FEN texts;
// captured standard output as lines.
#ifndef CORVANE_TESTS_SUPPORT_H
#define CORVANE_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// A context set up for the FEN text, heap-allocated since it is large; fails
// the test on a bad text.
inline std::unique_ptr<SearchContext> contextFromFen(const char* fen) {
    ensureModulesInitialized();
    auto context = std::make_unique<SearchContext>();
    EXPECT_EQ(setupPositionFromFen(context.get(), fen), 0) << fen;
    return context;
}

// The FEN text of the position.
inline std::string fenOf(const Position* position) {
    char fen[FEN_TEXT_SIZE];
    writeFen(position, fen);
    return fen;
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
