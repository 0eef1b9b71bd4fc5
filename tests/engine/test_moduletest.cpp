#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/pgn.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/moduletest.h"
#include "tests/board/position_checks.h"
#include "tests/files.h"
#include "tests/log_directory.h"
#include "tests/support.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string REPOSITORY = std::string(CORVANE_TEST_DATA) + "/../..";

std::vector<MoveStep> stepsOf(const char* sequence) {
    std::vector<MoveStep> steps;
    MoveStep step;
    while (readMoveStep(&sequence, &step)) {
        steps.push_back(step);
    }
    return steps;
}

// Plays the sequence step by step: a move made by the side to move leaves a
// consistent position, every unmake restores the position before its move
// byte for byte, and so does unmaking what is left at the end.
void checkSequenceRestores(const char* sequence, int32_t expectedSteps) {
    ensureModulesInitialized();
    SearchContext context = {};
    ASSERT_EQ(setupPositionFromFen(&context, START_FEN), 0);
    std::vector<MoveStep> steps = stepsOf(sequence);
    ASSERT_EQ((int32_t)steps.size(), expectedSteps) << sequence;
    std::vector<PositionSnapshot> before;
    for (const MoveStep& step : steps) {
        if (step.unmake) {
            ASSERT_FALSE(before.empty());
            unmakeMove(&context);
            EXPECT_TRUE(isSameAsSnapshot(context.position, before.back())) << sequence;
            before.pop_back();
            continue;
        }
        int32_t mover = context.position.piece[step.from];
        bool moverToMove = pieceColor(mover) == context.position.activeColor;
        before.push_back(takeSnapshot(context.position));
        EXPECT_EQ(makeMoveFromSquares(step.from, step.to, step.promotion, &context), 0);
        if (moverToMove) {
            EXPECT_TRUE(isPositionConsistent(context.position)) << sequence;
        }
    }
    while (!before.empty()) {
        unmakeMove(&context);
        EXPECT_TRUE(isSameAsSnapshot(context.position, before.back())) << sequence;
        before.pop_back();
    }
}

} // namespace

TEST(ModuleTestPositionSteps, EverySequenceRestoresExactly) {
    checkSequenceRestores(makeUnmakeSequenceA1, 14);
    checkSequenceRestores(makeUnmakeSequenceA2, 20);
    checkSequenceRestores(makeUnmakeSequenceB, 10);
    checkSequenceRestores(makeUnmakeSequenceC, 8);
    checkSequenceRestores(makeUnmakeSequenceD, 19);
}

TEST(ModuleTestPositionSteps, StepsAreReadAsWritten) {
    std::vector<MoveStep> steps = stepsOf("b7c8r u g2h1q d1d8q e2e4");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].from, B7);
    EXPECT_EQ(steps[0].to, C8);
    EXPECT_EQ(steps[0].promotion, ROOK);
    EXPECT_TRUE(steps[1].unmake);
    EXPECT_EQ(steps[2].promotion, QUEEN);
    EXPECT_EQ(steps[4].promotion, 0);
    EXPECT_TRUE(stepsOf("").empty());
    EXPECT_TRUE(stepsOf("e2").empty());
}

// The promotion field on a queen move: after the last move of sequence D a
// plain white queen stands on d8 (the black pawn's promotion on h1 stands
// too), and the position is consistent. The whole self-test runs through.
TEST(ModuleTestPositionSteps, PieceMovesWithPromotionFieldArePlainMoves) {
    ensureModulesInitialized();
    SearchContext context = {};
    ASSERT_EQ(setupPositionFromFen(&context, START_FEN), 0);
    playMoveSequence(&context, makeUnmakeSequenceD);
    EXPECT_EQ(context.position.piece[D8], WHITE_QUEEN);
    EXPECT_EQ(context.position.piece[D1], NO_PIECE);
    EXPECT_EQ(context.position.piece[H1], BLACK_QUEEN);
    EXPECT_TRUE(isPositionConsistent(context.position));
    EXPECT_EQ(testPositionModule(), 0);
}

TEST(ModuleTestPgnSteps, SanStepWritesTheDocumentedTexts) {
    ensureModulesInitialized();
    // Ne4 moving off the e-file uncovers the queen's check on e8: Nf6 is a
    // double check and mate, Neg5 a discovered check.
    const std::vector<std::vector<std::string>> expected = {
        {"d5", "O-O", "O-O-O", "Nxd6+", "Nf6#", "Nfg5", "Neg5+", "bxa3"},
        {"(illegal move: e7-f5)", "d1=B", "Qb4xc3", "Q2xc3", "Qdxc3", "Nf5", "Ndc8"},
    };
    for (int32_t i = 0; i < SAN_TEST_POSITIONS; i++) {
        SearchContext context = {};
        ASSERT_EQ(setupPositionFromFen(&context, sanTestFens[i]), 0);
        std::vector<MoveStep> steps = stepsOf(sanTestMoves[i]);
        ASSERT_EQ(steps.size(), expected[i].size());
        for (size_t j = 0; j < steps.size(); j++) {
            char san[SAN_BUFFER_SIZE];
            moveToSan(&context, packMove(steps[j].from, steps[j].to, steps[j].promotion), san);
            EXPECT_EQ(san, expected[i][j]) << sanTestMoves[i];
        }
    }
}

class ModuleTestRun : public LogDirectoryTest {
protected:
    void SetUp() override {
        ensureModulesInitialized();
        LogDirectoryTest::SetUp();
        commandLineOptions.uciMode = 0;
    }

    // runModuleTests with its standard output.
    static int32_t runCapturingOutput(std::string* output) {
        testing::internal::CaptureStdout();
        int32_t result = runModuleTests();
        fflush(stdout);
        *output = testing::internal::GetCapturedStdout();
        return result;
    }

    static void copyModuleTestFile() {
        std::string text = readFile(REPOSITORY + "/" + MODULE_TEST_FILE);
        ASSERT_FALSE(text.empty());
        writeFile(MODULE_TEST_FILE, text);
    }
};

const char* const MODULE_LINES_UP_TO_TABLEBASE =
    "Module Io tested successfully.\n"
    "Module Tools tested successfully.\n"
    "Module Coordination tested successfully.\n"
    "Module Bitboard tested successfully.\n"
    "Module Position tested successfully.\n"
    "Module Fen tested successfully.\n"
    "Module Movegeneration tested successfully.\n"
    "Module Hash tested successfully.\n"
    "Module Matesearch tested successfully.\n"
    "Module Search tested successfully.\n"
    "Module Pgn tested successfully.\n"
    "Module Evaluation tested successfully.\n"
    "Module Xboard tested successfully.\n"
    "Module Tablebase tested successfully.\n";

const char* const UNREADABLE_FILE_LINE = "### Could not read PGN file 'moduletest.pgn'. ###\n";

// Without its file the Test module fails: one line naming the file, no line
// for the module, and the round trip of the Pgn module passes silently.
TEST_F(ModuleTestRun, WithoutTheFileTheTestModuleFails) {
    std::string output;
    EXPECT_EQ(runCapturingOutput(&output), -1);
    EXPECT_EQ(output, std::string(MODULE_LINES_UP_TO_TABLEBASE) + UNREADABLE_FILE_LINE);
    EXPECT_EQ(testPgnRoundTrip(), 0);
}

// A file of that name that is no readable regular file fails the same way,
// at once: read as a file, a FIFO would block the run and /dev/zero never
// end (the alarm ends the test program instead).
TEST_F(ModuleTestRun, FileThatIsNoRegularFileFailsTheTestModule) {
    struct {
        const char* kind;
        int (*make)();
    } cases[] = {
        {"directory", [] { return mkdir(MODULE_TEST_FILE, 0755); }},
        {"FIFO", [] { return mkfifo(MODULE_TEST_FILE, 0644); }},
        {"device", [] { return symlink("/dev/zero", MODULE_TEST_FILE); }},
        {"read error", [] { return symlink("/proc/self/mem", MODULE_TEST_FILE); }},
    };
    for (auto& c : cases) {
        ASSERT_EQ(c.make(), 0) << c.kind;
        std::string output;
        alarm(20);
        EXPECT_EQ(runCapturingOutput(&output), -1) << c.kind;
        EXPECT_EQ(testPgnRoundTrip(), 0) << c.kind;
        alarm(0);
        EXPECT_EQ(output, std::string(MODULE_LINES_UP_TO_TABLEBASE) + UNREADABLE_FILE_LINE)
            << c.kind;
        ASSERT_EQ(remove(MODULE_TEST_FILE), 0) << c.kind;
    }
}

TEST_F(ModuleTestRun, WithTheFileAllFifteenModulesPass) {
    copyModuleTestFile();
    std::string output;
    EXPECT_EQ(runCapturingOutput(&output), 0);
    std::string head = MODULE_LINES_UP_TO_TABLEBASE;
    EXPECT_EQ(output.substr(0, head.size()), head);
    std::string tail =
        "Module Test tested successfully.\n\nModuletest finished successfully.\n";
    ASSERT_GE(output.size(), tail.size());
    EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
}

// The round trip reads nothing from a file without games.
TEST_F(ModuleTestRun, RoundTripPassesOnAFileWithoutGames) {
    writeFile(MODULE_TEST_FILE, "\n\n");
    EXPECT_EQ(testPgnRoundTrip(), 0);
    EXPECT_EQ(testPgnModule(), 0);
}

// A first game whose movetext cannot be read fails the Pgn module: the run
// ends before its line.
TEST_F(ModuleTestRun, UnreadableFirstGameFailsThePgnModule) {
    writeFile(MODULE_TEST_FILE,
              "[White \"x\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n"
              "1. Rh8# 1-0\n");
    EXPECT_EQ(testPgnRoundTrip(), -1);
    std::string output;
    EXPECT_EQ(runCapturingOutput(&output), -1);
    std::string head = MODULE_LINES_UP_TO_TABLEBASE;
    head = head.substr(0, head.find("Module Pgn"));
    EXPECT_EQ(output.substr(0, head.size()), head);
    EXPECT_EQ(output.find("Module Pgn"), std::string::npos) << output;
    EXPECT_NE(output.find("### Illegal move: Rh8#"), std::string::npos) << output;
}

// Game 1 of the project's file keeps its comment, glyph and variation
// through writing and reading: the second text equals the first.
TEST_F(ModuleTestRun, FirstGameOfTheFileSurvivesTheRoundTrip) {
    copyModuleTestFile();
    EXPECT_EQ(testPgnRoundTrip(), 0);
    PgnFile pgn = {};
    ASSERT_EQ(openPgnFile(&pgn, MODULE_TEST_FILE), 0);
    EXPECT_EQ(pgn.gameCount, 5u);
    GameRecord* game = loadGameFromPgnFile(&pgn, 1);
    ASSERT_NE(game, nullptr);
    char* first = writePgnGame(game);
    GameRecord second = {};
    clearGameRecord(&second);
    EXPECT_EQ(readPgnGame(first, &second), 0);
    char* again = writePgnGame(&second);
    EXPECT_STREQ(first, again);
    EXPECT_NE(strstr(first, "1. Ra8# {back rank} (1. Rb8# $1) 1-0"), nullptr) << first;
    free(again);
    free(first);
    resetGameRecord(&second);
    freeGameRecord(game);
    closePgnFile(&pgn);
}
