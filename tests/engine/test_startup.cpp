/*
 * Checks the start-up code: command line parsing, the square distance tables, and two constant
 * tables for castling rights and history offsets. The parsing test sends each row through a helper
 * that builds an argument array, calls the parser and copies the resulting texts, so they outlive
 * the words they came from. The distance tables must be built before they are read, while the last
 * two tests read their tables without a setup call.
 */
#include <gtest/gtest.h>

#include "engine/startup.h"

#include <string>
#include <vector>

namespace {

// Parses the words of a command line (the program name first).
CommandLineOptions parse(std::vector<std::string> words) {
    // The parser takes writable char pointers, so these point straight into the by-value copies in
    // words, which must not be resized or changed while argv is in use.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // Ends the array with a null pointer as main receives it; the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    // Start from a filled record to show that every field is set.
    CommandLineOptions options = {7, 7, 7, "x", "x", "x"};
    parseCommandLine(static_cast<int32_t>(words.size()), argv.data(), &options);
    // The text pointers point into the words, which end here: keep copies.
    static std::string texts[3];
    // Holding the fields by address lets one loop redirect all three. The static copies are
    // overwritten by the next call, so a result must be checked before parse runs again.
    const char** fields[3] = {&options.testSuiteFile, &options.bookFile, &options.tablebasePath};
    for (int i = 0; i < 3; i++) {
        // A null pointer means the switch was not given and has to stay null; a std::string cannot
        // be built from it.
        if (*fields[i] != nullptr) {
            texts[i] = *fields[i];
            *fields[i] = texts[i].c_str();
        }
    }
    return options;
}

// Turns null into a printable word, so a missing text can be compared and shown like the others.
std::string text(const char* pointer) {
    return pointer == nullptr ? "<null>" : pointer;
}

} // namespace

TEST(Startup, ParseCommandLine) {
    struct Case {
        std::vector<std::string> words;
        int moduleTest, uciMode, evaluationOnly;
        const char* testSuiteFile;
        const char* bookFile;
        const char* tablebasePath;
    } cases[] = {
        {{"corvane"}, 0, 1, 0, "<null>", "<null>", "<null>"},
        {{"corvane", "-m"}, 1, 0, 0, "<null>", "<null>", "<null>"},
        {{"corvane", "-d"}, 0, 1, 1, "<null>", "<null>", "<null>"},
        {{"corvane", "-t", "suite.pgn"}, 0, 0, 0, "suite.pgn", "<null>", "<null>"},
        {{"corvane", "-t"}, 0, 1, 0, "<null>", "<null>", "<null>"},
        {{"corvane", "-b", "games.pgn"}, 0, 1, 0, "<null>", "games.pgn", "<null>"},
        {{"corvane", "-b"}, 0, 1, 0, "<null>", "<null>", "<null>"},
        {{"corvane", "-e", "/tb"}, 0, 1, 0, "<null>", "<null>", "/tb"},
        {{"corvane", "-e"}, 0, 1, 0, "<null>", "<null>", "<null>"},
        // The value of a switch is not read as a switch.
        {{"corvane", "-t", "-m"}, 0, 0, 0, "-m", "<null>", "<null>"},
        {{"corvane", "-b", "-t", "x"}, 0, 1, 0, "<null>", "-t", "<null>"},
        // A later value wins; unknown words are ignored.
        {{"corvane", "-b", "a", "foo", "-b", "b", "-M"}, 0, 1, 0, "<null>", "b", "<null>"},
        {{"corvane", "-m", "-t", "s", "-b", "g", "-d", "-e", "p"}, 1, 0, 1, "s", "g", "p"},
    };
    for (const Case& c : cases) {
        // Rebuilds the command line for the failure message, since the rows have no names.
        std::string line;
        for (const std::string& word : c.words) {
            line += word + " ";
        }
        CommandLineOptions options = parse(c.words);
        EXPECT_EQ(options.moduleTest, c.moduleTest) << line;
        EXPECT_EQ(options.uciMode, c.uciMode) << line;
        EXPECT_EQ(options.evaluationOnly, c.evaluationOnly) << line;
        // One side is a std::string, so this compares characters and not addresses.
        EXPECT_EQ(text(options.testSuiteFile), c.testSuiteFile) << line;
        EXPECT_EQ(text(options.bookFile), c.bookFile) << line;
        EXPECT_EQ(text(options.tablebasePath), c.tablebasePath) << line;
    }
}

TEST(Startup, DistanceTables) {
    buildDistanceTables();
    EXPECT_EQ(distance[A1][H8], 7);
    EXPECT_EQ(taxicabDistance[A1][H8], 14);
    EXPECT_EQ(fileDistance[B1][B8], 0);
    EXPECT_EQ(rankDistance[B1][B8], 7);
    // B2 to G3 is five files and one rank apart: distance takes the larger, 5, and taxicabDistance
    // the sum, 6.
    EXPECT_EQ(fileDistance[B2][G3], 5);
    EXPECT_EQ(rankDistance[B2][G3], 1);
    EXPECT_EQ(distance[B2][G3], 5);
    EXPECT_EQ(taxicabDistance[B2][G3], 6);
    // Every square is at distance 0 from itself, and swapping the two squares must change nothing
    // in any of the four tables.
    for (int32_t a = 0; a < 64; a++) {
        EXPECT_EQ(distance[a][a], 0);
        EXPECT_EQ(taxicabDistance[a][a], 0);
        for (int32_t b = 0; b < 64; b++) {
            EXPECT_EQ(fileDistance[a][b], fileDistance[b][a]);
            EXPECT_EQ(rankDistance[a][b], rankDistance[b][a]);
            EXPECT_EQ(distance[a][b], distance[b][a]);
            EXPECT_EQ(taxicabDistance[a][b], taxicabDistance[b][a]);
        }
    }
}

TEST(Startup, CastlingRightsOfColor) {
    // The two masks share no bit: 3 is bits 0 and 1, 12 is bits 2 and 3.
    EXPECT_EQ(castlingRightsOfColor[WHITE], 3);
    EXPECT_EQ(castlingRightsOfColor[BLACK], 12);
}

// Blocks of 4096 entries: king, queen, rook, bishop, knight, pawn; White's
// six blocks first.
TEST(Startup, HistoryPieceOffsets) {
    const int32_t typeOrder[6] = {KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    for (int32_t code = 0; code < 4; code++) {
        EXPECT_EQ(historyPieceOffset[code], 0);
    }
    for (int32_t block = 0; block < 6; block++) {
        // The index is type plus colour. The rook is block 2, so White's starts at 8192 and
        // Black's, six blocks later, at 32768.
        EXPECT_EQ(historyPieceOffset[typeOrder[block] + WHITE], block * 4096);
        EXPECT_EQ(historyPieceOffset[typeOrder[block] + BLACK], (block + 6) * 4096);
    }
}
