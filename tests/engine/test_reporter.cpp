/*
 * Checks the UCI text written to standard output: info lines for the variation, the current move
 * and the statistics, and the final bestmove line. The fixture fills a SearchContext by hand, with
 * no search run, then calls reportBestMove or reportSearchEvent while stdout is captured and
 * compares the lines. The code under test also writes to the globals engineStatus and
 * uciSearchContext, so the fixture saves and restores them around each test. Within a test the
 * context keeps its state from one call to the next, so the order of the calls matters, above all
 * for lines that depend on elapsed time.
 */
#include <gtest/gtest.h>

#include "board/position.h"
#include "engine/hash.h"
#include "engine/reporter.h"
#include "engine/uci.h"
#include "tests/support.h"

#include <regex>
#include <string>
#include <vector>

namespace {

Move coordinateMove(const char* text) {
    return parseCoordinateMove(text);
}

// A context as the search leaves it: the root position, a principal
// variation of coordinate moves and a best move with its score.
class Reporter : public ::testing::Test {
protected:
    void SetUp() override {
        ensureModulesInitialized();
        context = new SearchContext();
        // Saved before a test can change them: reporting a best move sets bestMoveSent and
        // ponderMove in engineStatus and previousMoveValue in uciSearchContext, and both objects
        // outlive the test.
        savedStatus = engineStatus;
        savedPreviousMoveValue = uciSearchContext.previousMoveValue;
        setRoot("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    }

    void TearDown() override {
        engineStatus = savedStatus;
        uciSearchContext.previousMoveValue = savedPreviousMoveValue;
        delete context;
    }

    // Resets the fields the info lines are built from, so a test calls this first and then sets
    // its own variation and best move; called later, it would wipe both. The ASSERT leaves only
    // this function on a bad FEN, and the calling test goes on.
    void setRoot(const char* fen) {
        ASSERT_EQ(setupPositionFromFen(context, fen), 0) << fen;
        context->iterationDepth = 7;
        context->selDepth = 12;
        // The clock is faked with two fixed values: 101234 - 100000 gives the "time 1234" expected
        // in the final lines. Tests of the time rules move currentTime relative to startTime.
        context->startTime = 100000;
        context->currentTime = 101234;
        context->nodeCount = 54321;
        context->tbHits = 3;
        // The score shown in the variation line comes from here, not from the value packed into
        // bestMove; the two are given different numbers in the tests so that a mix-up shows.
        context->pvValue = 25;
        context->infoLineCount = 0;
        context->hashTable = &sharedHashTable;
        setVariation({});
        context->bestMove = NO_MOVE;
    }

    // Overwrites as many entries as it is given and leaves older ones behind them in place, so
    // length alone marks where the variation ends. An empty list just sets the length to 0.
    void setVariation(const std::vector<const char*>& moves) {
        context->pv.length = static_cast<int32_t>(moves.size());
        for (size_t i = 0; i < moves.size(); i++) {
            context->pv.moves[i] = static_cast<uint16_t>(coordinateMove(moves[i]));
        }
    }

    void setBest(const char* move, int32_t score) {
        context->bestMove = coordinateMove(move);
        // The score is stored inside the move value itself, so it has to be set after the
        // assignment, which replaces the whole value.
        setMoveValue(&context->bestMove, score);
    }

    // Each call opens a capture of its own, so the result holds the lines of this one action and
    // nothing printed earlier. The action is a plain function pointer, which means that a lambda
    // passed here cannot capture anything.
    std::vector<std::string> linesOf(void (*action)(SearchContext*)) {
        testing::internal::CaptureStdout();
        action(context);
        return capturedStdoutLines();
    }

    std::vector<std::string> bestMoveLines() {
        return linesOf([](SearchContext* c) { reportBestMove(c); });
    }

    std::vector<std::string> eventLines(int32_t event) {
        // Static because the lambda must stay captureless to convert to a function pointer; a
        // static local can be used in it without being captured.
        static int32_t currentEvent;
        currentEvent = event;
        return linesOf([](SearchContext* c) { reportSearchEvent(currentEvent, c); });
    }

    SearchContext* context = nullptr;
    EngineStatus savedStatus;
    int32_t savedPreviousMoveValue = 0;
};

const char* const PV_LINE_PATTERN =
    "info depth 7 seldepth 12 time 1234 nodes 54321 score cp 25 tbhits 3 pv .*";

} // namespace

// Scores up to 29500 either way are centipawns, and beyond that mates in moves. The positive cases
// fit (30001 - score) / 2 rounded down: 29501 gives 500 / 2 = 250, 29998 gives 3 / 2 = 1. The
// negative ones fit (30000 + score) / 2 behind a minus sign: -29501 gives 499 / 2 = 249. The sign
// stays even at zero, hence "mate -0".
TEST(ReporterText, ScoreToText) {
    struct Case {
        int32_t score;
        const char* text;
    } cases[] = {
        {0, "cp 0"},          {25, "cp 25"},         {-317, "cp -317"},
        {29500, "cp 29500"},  {-29500, "cp -29500"}, {29501, "mate 250"},
        {29999, "mate 1"},    {29998, "mate 1"},     {29997, "mate 2"},
        {30000, "mate 0"},    {-29998, "mate -1"},   {-29996, "mate -2"},
        {-29501, "mate -249"}, {-30000, "mate -0"},
    };
    for (const Case& c : cases) {
        char text[UCI_SCORE_TEXT_SIZE];
        EXPECT_STREQ(scoreToText(c.score, text), c.text) << c.score;
    }
}

TEST_F(Reporter, PvToTextShowsAtMostEightMoves) {
    char text[PV_TEXT_SIZE];
    // Ten moves go in and the last two must not appear.
    setVariation({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"});
    EXPECT_STREQ(pvToText(context, text), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
    setVariation({"e2e4", "e7e5", "a1b4", "b8c6"}); // a1b4 is NO_MOVE
    ASSERT_EQ(context->pv.moves[2], NO_MOVE);
    EXPECT_STREQ(pvToText(context, text), "e2e4 e7e5");
    setVariation({"e2e4", "e7e5", "g1f3"});
    // The third move is still stored and valid here, so this shows that the length ends the text
    // even without a NO_MOVE.
    context->pv.length = 2;
    EXPECT_STREQ(pvToText(context, text), "e2e4 e7e5");
    setVariation({});
    EXPECT_STREQ(pvToText(context, text), "");
    // Promotions in lower case.
    setRoot("8/P6k/8/8/8/8/8/K7 w - - 0 1");
    // The text is made from each move alone, with no test of legality: a8b8N is no pawn move on
    // this board and is still printed.
    setVariation({"a7a8Q", "h7g6", "a8b8N"});
    EXPECT_STREQ(pvToText(context, text), "a7a8q h7g6 a8b8n");
}

TEST_F(Reporter, BestMoveWithPonderMove) {
    setVariation({"e2e4", "e7e5", "g1f3"});
    setBest("e2e4", 31);
    engineStatus.bestMoveSent = 0;
    std::vector<std::string> lines = bestMoveLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "info depth 7 seldepth 12 time 1234 nodes 54321 score cp 25 tbhits 3 "
                        "pv e2e4 e7e5 g1f3");
    EXPECT_EQ(lines[1], "bestmove e2e4 ponder e7e5");
    EXPECT_EQ(engineStatus.bestMoveSent, 1);
    EXPECT_TRUE(isSameMove(engineStatus.ponderMove, coordinateMove("e7e5")));
    // The 31 given to setBest is kept in the global context, while the info line above shows the
    // 25 of pvValue.
    EXPECT_EQ(uciSearchContext.previousMoveValue, 31);
    EXPECT_EQ(context->infoLineCount, 1u);
}

TEST_F(Reporter, BestMoveCases) {
    // Positions with the king on h1 and the queen on g2 have the single legal move h1g2, so their
    // fallback is fixed by the rules. The fallback g1h3 from the initial position rests on the
    // order in which legal moves are generated and changes with it.
    struct Case {
        const char* fen;
        std::vector<const char*> pv;
        const char* best; // nullptr: NO_MOVE
        const char* lineEnd; // the final line after "nodes 54321 "
        const char* bestMoveLine;
    } cases[] = {
        // A single move in the variation: no ponder move.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"d2d4"}, "d2d4",
         "score cp 25 tbhits 3 pv d2d4", "bestmove d2d4"},
        // The second move is not legal after the first: no ponder move.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"d2d4", "d7d3"}, "d2d4",
         "score cp 25 tbhits 3 pv d2d4 d7d3", "bestmove d2d4"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"d2d4", "e2e4"}, "d2d4",
         "score cp 25 tbhits 3 pv d2d4 e2e4", "bestmove d2d4"},
        // Legal only in the root, not after the best move.
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", {"e1e2", "e8e7"}, "e1e2",
         "score cp 25 tbhits 3 pv e1e2 e8e7", "bestmove e1e2 ponder e8e7"},
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", {"e1e2", "e2e1"}, "e1e2",
         "score cp 25 tbhits 3 pv e1e2 e2e1", "bestmove e1e2"},
        // Promotions in lower case, the ponder move too.
        {"8/P6k/8/8/8/8/7p/K7 w - - 0 1", {"a7a8Q", "h2h1N"}, "a7a8q",
         "score cp 25 tbhits 3 pv a7a8q h2h1n", "bestmove a7a8q ponder h2h1n"},
        // A best move that is not legal: the first legal root move, shown
        // alone as the line.
        {"7k/8/8/8/8/8/6q1/7K w - - 0 1", {}, nullptr, "score cp 25 tbhits 3 pv h1g2",
         "bestmove h1g2"},
        {"7k/8/8/8/8/8/6q1/7K w - - 0 1", {"h1h2"}, "h1h2", "score cp 25 tbhits 3 pv h1g2",
         "bestmove h1g2"},
        {"7k/8/8/8/8/8/6q1/7K w - - 0 1", {"h1g2"}, "a1a1", "score cp 25 tbhits 3 pv h1g2",
         "bestmove h1g2"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"a2a3", "g8h6"}, nullptr,
         "score cp 25 tbhits 3 pv g1h3", "bestmove g1h3"},
        // No legal move at the root: mated, stalemated.
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", {}, nullptr, "score mate 0 tbhits 3", "bestmove 0000"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {}, nullptr, "score cp 0 tbhits 3", "bestmove 0000"},
    };
    for (const Case& c : cases) {
        setRoot(c.fen);
        setVariation(c.pv);
        // With nullptr the NO_MOVE left by setRoot stays in place.
        if (c.best != nullptr) {
            setBest(c.best, 12);
        }
        engineStatus.bestMoveSent = 0;
        // An arbitrary value other than NO_MOVE, so that a case without a ponder move passes only
        // if the report itself clears the field.
        engineStatus.ponderMove = 123;
        std::vector<std::string> lines = bestMoveLines();
        ASSERT_EQ(lines.size(), 2u) << c.fen;
        EXPECT_EQ(lines[0], std::string("info depth 7 seldepth 12 time 1234 nodes 54321 ") + c.lineEnd)
            << c.fen;
        EXPECT_EQ(lines[1], c.bestMoveLine) << c.fen;
        EXPECT_EQ(engineStatus.bestMoveSent, 1);
        // The expected ponder move is read out of the expected line: the 7 skips "ponder " with
        // its space. Without that word the field must be NO_MOVE.
        const char* ponder = strstr(c.bestMoveLine, "ponder ");
        EXPECT_TRUE(ponder != nullptr ? isSameMove(engineStatus.ponderMove, coordinateMove(ponder + 7))
                                      : engineStatus.ponderMove == NO_MOVE)
            << c.bestMoveLine;
    }
}

// A root without legal moves prints no "pv" field, and the score of the
// board: mate 0 when mated, whatever the search left.
TEST_F(Reporter, PrincipalVariationLineWithoutMoves) {
    setRoot("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    // Passed through scoreToText, -30000 would read "mate -0"; the expected "mate 0" shows that
    // the score is taken from the board. The stored move h8g7 is illegal, as the king on g6 guards
    // the queen, and must be dropped as well.
    context->pvValue = -30000;
    setVariation({"h8g7"});
    std::vector<std::string> lines = bestMoveLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "info depth 7 seldepth 12 time 1234 nodes 54321 score mate 0 tbhits 3");
    EXPECT_EQ(lines[1], "bestmove 0000");
}

TEST_F(Reporter, CurrentMoveLineAfterHalfASecond) {
    context->currentMove = coordinateMove("g1f3");
    context->currentMoveNumber = 5;
    // The limit is inclusive: 499 ms prints nothing, 500 ms prints the line.
    context->currentTime = context->startTime + 499;
    EXPECT_TRUE(eventLines(EVENT_CURRENT_MOVE).empty());
    context->currentTime = context->startTime + 500;
    EXPECT_EQ(eventLines(EVENT_CURRENT_MOVE),
              std::vector<std::string>{"info depth 7 seldepth 12 currmove g1f3 currmovenumber 5"});
}

TEST_F(Reporter, NewVariationLineAlways) {
    setVariation({"e2e4"});
    // Zero elapsed time, to show that a new variation waits for neither of the time limits the
    // other events have.
    context->currentTime = context->startTime;
    EXPECT_EQ(eventLines(EVENT_NEW_PV),
              std::vector<std::string>{
                  "info depth 7 seldepth 12 time 0 nodes 54321 score cp 25 tbhits 3 pv e2e4"});
    EXPECT_EQ(context->infoLineCount, 1u);
}

TEST_F(Reporter, StatisticsLineAndTheQuarterSecondRule) {
    // Speed and table fill are matched as any number, since the fixture points at the shared
    // table, whose fill this test does not set. The elapsed time is checked separately, as a
    // prefix of the line.
    const std::regex statistics(
        "info time \\d+ nodes \\d+ nps \\d+ hashfull \\d+ tbhits 3");
    setVariation({"e2e4", "e7e5"});
    context->currentMove = coordinateMove("d2d4");
    context->currentMoveNumber = 2;
    // 100 ms, no variation line yet: only the statistics.
    context->currentTime = context->startTime + 100;
    std::vector<std::string> lines = eventLines(EVENT_STATISTICS);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], statistics)) << lines[0];
    EXPECT_EQ(lines[0].rfind("info time 100 ", 0), 0u) << lines[0];
    // 300 ms: the variation line once.
    context->currentTime = context->startTime + 300;
    lines = eventLines(EVENT_STATISTICS);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], statistics)) << lines[0];
    EXPECT_EQ(lines[1],
              "info depth 7 seldepth 12 time 300 nodes 54321 score cp 25 tbhits 3 pv e2e4 e7e5");
    // Still past a quarter of a second, but the variation line went out in the call before, so the
    // statistics stand alone again. Reordering these steps would change the expected counts.
    context->currentTime = context->startTime + 400;
    EXPECT_EQ(eventLines(EVENT_STATISTICS).size(), 1u);
    // From 500 ms on, the current move too.
    context->currentTime = context->startTime + 600;
    lines = eventLines(EVENT_STATISTICS);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "info depth 7 seldepth 12 currmove d2d4 currmovenumber 2");
}

// With several threads the count of claimed entries can pass the entry
// count: the fill shown stops at 1000.
TEST_F(Reporter, HashFullAtMostAThousand) {
    // A local table gives the test control over both counts. With 2000 entries, 1000 used ones
    // show as 500 per thousand, while 2009 would come to 1004 and must be cut to 1000.
    HashTable table = {};
    table.entryCount = 2000;
    context->hashTable = &table;
    context->currentTime = context->startTime + 100;
    const struct {
        // The trailing space in the expected text ends the number, so that 5000 cannot pass for
        // 500.
        uint64_t used;
        const char* shown;
    } cases[] = {{0, "hashfull 0 "}, {1000, "hashfull 500 "}, {2000, "hashfull 1000 "},
                 {2009, "hashfull 1000 "}, {UINT64_MAX, "hashfull 1000 "}};
    for (const auto& c : cases) {
        table.usedCount = c.used;
        std::vector<std::string> lines = eventLines(EVENT_STATISTICS);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(c.shown), std::string::npos) << lines[0];
    }
}

TEST_F(Reporter, SearchFinishedReportsOrHoldsBack) {
    setVariation({"e2e4", "e7e5"});
    setBest("e2e4", 0);
    // Only a plain search prints its two lines, the variation and the best move. While pondering
    // or analysing nothing is printed and bestMoveSent stays 0, yet searching and pondering are
    // cleared in all three cases.
    struct Case {
        uint8_t pondering, analysing;
        size_t lines;
    } cases[] = {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        // Set again for each case because the event clears some of these flags and may set
        // bestMoveSent.
        engineStatus.searching = 1;
        engineStatus.pondering = c.pondering;
        engineStatus.analysing = c.analysing;
        engineStatus.bestMoveSent = 0;
        std::vector<std::string> lines = eventLines(EVENT_SEARCH_FINISHED);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(engineStatus.searching, 0);
        EXPECT_EQ(engineStatus.pondering, 0);
        EXPECT_EQ(engineStatus.bestMoveSent, c.lines > 0 ? 1 : 0);
        if (c.lines > 0) {
            EXPECT_EQ(lines[1], "bestmove e2e4 ponder e7e5");
        }
    }
    EXPECT_TRUE(eventLines(2).empty()); // 2 names no event
}
