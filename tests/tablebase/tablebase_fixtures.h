// Test support for table files: the generated tables of tbgen, and a
// fixture that leaves no registration behind for the other tests.
#ifndef CORVANE_TESTS_TABLEBASE_TABLEBASE_FIXTURES_H
#define CORVANE_TESTS_TABLEBASE_TABLEBASE_FIXTURES_H

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tablebase/cache.h"
#include "tablebase/descriptors.h"
#include "tablebase/registration.h"
#include "tablebase/tablebase.h"
#include "tests/support.h"
#include "tests/tablebase/table_files.h"

// The FEN text of men on squares (FEN letters), the side to move and the
// en-passant square (-1 none).
inline std::string fenOfMen(const std::vector<std::pair<char, int32_t>>& men, int32_t toMove,
                            int32_t ep = -1) {
    char board[64] = {};
    for (auto [letter, square] : men) board[square] = letter;
    std::string fen;
    for (int32_t rank = 7; rank >= 0; rank--) {
        int32_t empty = 0;
        for (int32_t file = 0; file < 8; file++) {
            const char c = board[rank * 8 + file];
            if (c == 0) {
                empty++;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += toMove == 0 ? " w - " : " b - ";
    fen += ep < 0 ? std::string("-") : std::string{char('a' + ep % 8), char('1' + ep / 8)};
    return fen + " 0 1";
}

// The position of the FEN text when it is one of a game: no two men on a
// square, pawns on ranks 2 to 7, the side not to move not in check.
inline bool readValidPosition(const std::string& fen, Position* position) {
    memset(position, 0, sizeof(*position));
    if (readFen(fen.c_str(), position) != 0) return false;
    initializePosition(position);
    return validatePosition(position) == POSITION_VALID;
}

// How often the part stands in the text.
inline size_t countOccurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        count++;
    }
    return count;
}

// The line that reports a block that a probe could not read or decode.
inline std::string droppedBlockLine(const std::string& file, uint32_t block, const char* reason) {
    return "### Unable to read block " + std::to_string(block) + " of " + file + " - " + reason +
           "; the file is not used until the next registration ###\n";
}

// Every test starts and ends without registered tables; probing is off
// again for the other tests of the program.
class TablebaseFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureModulesInitialized();
        savedUciMode = commandLineOptions.uciMode;
        commandLineOptions.uciMode = 1; // messages to the log of the current directory
        ASSERT_NE(getcwd(savedDirectory, sizeof(savedDirectory)), nullptr);
        directory = makeTableDirectory();
        ASSERT_FALSE(directory.empty());
        ASSERT_EQ(chdir(directory.c_str()), 0);
        registerTablebasePath(nullptr);
    }

    void TearDown() override {
        registerTablebasePath(nullptr);
        setTablebaseCacheSize(4);
        std::atomic_ref<uint8_t>(tablebasesAvailable).store(0, std::memory_order_relaxed);
        commandLineOptions.uciMode = savedUciMode;
        EXPECT_EQ(chdir(savedDirectory), 0);
        removeTableDirectory(directory);
    }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // The log file's text in the test's directory.
    std::string logText() const {
        std::vector<uint8_t> bytes = readBytes(path("corvane.log"));
        return std::string(bytes.begin(), bytes.end());
    }

    std::string directory;
    char savedDirectory[4096];
    uint8_t savedUciMode = 0;
};

#endif
