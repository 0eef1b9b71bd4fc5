#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/pgn.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/testsuite.h"
#include "tests/files.h"
#include "tests/log_directory.h"
#include "tests/support.h"
#include "tests/unusable_files.h"

namespace {

const std::string DATA = CORVANE_TEST_DATA;

// A test in a fresh directory, in batch mode; restores -d afterwards.
class TestSuiteRun : public LogDirectoryTest {
protected:
    void SetUp() override {
        ensureModulesInitialized();
        LogDirectoryTest::SetUp();
        commandLineOptions.uciMode = 0;
        savedEvaluationOnly = commandLineOptions.evaluationOnly;
    }

    void TearDown() override {
        commandLineOptions.evaluationOnly = savedEvaluationOnly;
        LogDirectoryTest::TearDown();
    }

    // runTestSuite with its standard output.
    static int32_t runCapturingOutput(const char* path, std::string* output) {
        testing::internal::CaptureStdout();
        int32_t result = runTestSuite(path);
        fflush(stdout);
        *output = testing::internal::GetCapturedStdout();
        return result;
    }

    uint8_t savedEvaluationOnly = 0;
};

} // namespace

// ---------------------------------------------------------------- progress lines

TEST_F(TestSuiteRun, ProgressLineShowsTheScoreFromWhitesSide) {
    commandLineOptions.uciMode = 1; // the log only
    struct Case {
        int32_t depth;
        int64_t ms;
        const char* variation;
        int32_t score;
        uint64_t nodes;
        int32_t side;
        const char* line;
    };
    const Case cases[] = {
        {5, 3725999, "1. e4 e5", 35, 1234567, WHITE, "5: 01:02:05 1. e4 e5 (0.35) 1,234,567\n"},
        {3, 999, "1... Bg7+", 35, 0, BLACK, "3: 00:00:00 1... Bg7+ (-0.35) 0\n"},
        // Black mating in one ply: 29999 becomes 1 - 29999.
        {1, 12, "1... Ra1#", 29999, 12, BLACK, "1: 00:00:00 1... Ra1# (-#1) 12\n"},
        // Black mated in two plies: -29998 becomes White's mate in one.
        {2, 0, "1... Kh8", -29998, 999, BLACK, "2: 00:00:00 1... Kh8 (#1) 999\n"},
        {2, 0, "1... a6", 20000, 1000, BLACK, "2: 00:00:00 1... a6 (-200.00) 1,000\n"},
        {2, 0, "1... a6", 20001, 1000, BLACK, "2: 00:00:00 1... a6 (-200.00) 1,000\n"},
        {3, 60000, "1. Qd8+ Bxd8 2. Re8#", 29997, 7, WHITE,
         "3: 00:01:00 1. Qd8+ Bxd8 2. Re8# (#2) 7\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        reportTestPvLine(c.depth, c.ms, c.variation, c.score, c.nodes, c.side);
        expected += c.line;
    }
    EXPECT_EQ(logContents(), expected);
}

// The variation as numbered SAN from the root, at most eight moves; a
// Black root starts with "1...".
TEST(TestSuitePvText, FirstEightMovesOfTheVariationAsSan) {
    ensureModulesInitialized();
    struct Case {
        const char* fen;
        const char* moves;
        const char* text;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", "1... Ra1#"},
        // A move that cannot be played ends the text.
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a2 g1h1 a2a1 h2h3", "1... Ra2 2. Kh1 Ra1#"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a2 a2a1", "1... Ra2"},
    };
    for (const Case& c : cases) {
        SearchContext context = {};
        ASSERT_EQ(setupPositionFromFen(&context, c.fen), 0);
        context.pv.length = 0;
        for (const char* m = c.moves; *m != '\0'; m += m[4] == ' ' ? 5 : 4) {
            int32_t from = makeSquare(m[0] - 'a', m[1] - '1');
            int32_t to = makeSquare(m[2] - 'a', m[3] - '1');
            context.pv.moves[context.pv.length++] = (uint16_t)packMove(from, to, 0);
        }
        char* text = getPvAsText(&context);
        EXPECT_STREQ(text, c.text) << c.moves;
        free(text);
    }
}

// ---------------------------------------------------------------- suites

// A path that names no readable regular file fails the suite at once with
// one line naming it (a FIFO or /dev/zero read as a file would block or
// never end: the alarm ends the test program instead).
TEST_F(TestSuiteRun, UnusableFilesFailWithOneLine) {
    for (const UnusableFile& f : makeUnusableFiles(".")) {
        unlink("corvane.log");
        std::string output;
        alarm(20);
        EXPECT_EQ(runCapturingOutput(f.path.c_str(), &output), -1) << f.kind;
        alarm(0);
        std::string line = "### Could not read PGN file '" + f.path + "'. ###\n";
        EXPECT_EQ(output, line) << f.kind;
        EXPECT_EQ(logContents(), line) << f.kind;
    }
}

// A game whose text cannot be read as indexed (the file has shrunk) ends
// the suite without a count.
TEST_F(TestSuiteRun, GameThatCannotBeReadEndsTheSuite) {
    const std::string mateInOne =
        "[White \"Mate [#1]\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n"
        "1. Ra8#\n\n";
    // Game 2 is long, so that the stream's buffer no longer holds it.
    writeFile("shrinking.pgn",
              mateInOne + mateInOne.substr(0, mateInOne.size() - 2) + " {" +
                  std::string(50000, 'c') + "}\n");
    PgnFile file = {};
    ASSERT_EQ(openPgnFile(&file, "shrinking.pgn"), 0);
    ASSERT_EQ(file.gameCount, 2u);
    ASSERT_EQ(truncate("shrinking.pgn", static_cast<off_t>(mateInOne.size() + 10)), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(runTestSuiteGames(&file, "shrinking.pgn"), -1);
    std::string output = testing::internal::GetCapturedStdout();
    closePgnFile(&file);
    EXPECT_NE(output.find("\n1 (2): Mate [#1]-\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("2 (2)"), std::string::npos) << output;
    EXPECT_EQ(output.find("Testsuite"), std::string::npos) << output;
    EXPECT_EQ(output.find("Not solved"), std::string::npos) << output;
}

// Games that cannot be tested: each gives one "###" line (from the reader
// or the runner) and is listed, with and without -d; the mate problem
// beyond the mate search is not solved and, as a mate problem, not listed.
TEST_F(TestSuiteRun, GamesThatCannotBeTestedAreReportedOnce) {
    writeFile("refused.pgn", readFile(DATA + "/suite_refused.pgn"));
    const std::string report =
        "\nProcessing file 'refused.pgn' [5 game(s)]\n"
        "### Invalid FEN tag: 8/8/8/8/8/8/8/8 w - - 0 1 ###\n"
        "### Game 2 has no moves. ###\n"
        "\n3 (5): Too long [#40]-?\n"
        "******k*\n*****ppp\n********\n********\n********\n********\n********\nR*****K*\n"
        "White to move\n"
        "### Game 3: a mate in 40 moves cannot be searched (1 to 32). ###\n"
        "### Illegal move: Rh8 *\n"
        "### Invalid FEN tag:  ###\n"
        "\nTestsuite 'refused.pgn': 0/5 solved, 0 nodes\n"
        "Not solved: 1 2 4 5 \n";
    for (uint8_t evaluationOnly : {0, 1}) {
        commandLineOptions.evaluationOnly = evaluationOnly;
        std::string output;
        EXPECT_EQ(runCapturingOutput("refused.pgn", &output), 0);
        EXPECT_EQ(output, report);
    }
}

// A mate count that the mate search cannot take is refused, also when it
// would overflow an int.
TEST_F(TestSuiteRun, MateCountsOutsideTheSearchAreRefused) {
    const char* const counts[] = {"0", "-3", "33", "99999999999999999999", "x"};
    std::string suite;
    for (const char* count : counts) {
        suite += std::string("[White \"Mate [#") + count +
                 "]\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n1. Ra8#\n\n";
    }
    writeFile("counts.pgn", suite);
    std::string output;
    EXPECT_EQ(runCapturingOutput("counts.pgn", &output), 0);
    for (const char* shown : {"a mate in 0 moves", "a mate in -3 moves", "a mate in 33 moves",
                              "a mate in 9223372036854775807 moves"}) {
        EXPECT_NE(output.find(shown), std::string::npos) << shown << "\n" << output;
    }
    EXPECT_NE(output.find("0/5 solved, 0 nodes\nNot solved: \n"), std::string::npos) << output;
    EXPECT_EQ(logContents(), output);
}

// A game with more variations than the solution list holds: the list stops
// at its capacity, and the move found is still among the solutions kept.
TEST_F(TestSuiteRun, SolutionsBeyondTheListCapacityAreLeftOut) {
    std::string suite =
        "[White \"Many\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n1. Kf2";
    for (int i = 0; i < 300; i++) {
        suite += " (1. Ra8#)";
    }
    writeFile("many.pgn", suite + "\n");
    std::string output;
    EXPECT_EQ(runCapturingOutput("many.pgn", &output), 0);
    EXPECT_NE(output.find("\nTestsuite 'many.pgn': 1/1 solved, "), std::string::npos) << output;
    EXPECT_NE(output.find("\nNot solved: \n"), std::string::npos);
}
