// The search driver: reduction tables, time rules, iterative deepening
// with its stop tests, test-suite solutions, the clock poll, the history
// counters and the use of the table.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "board/tools.h"
#include "engine/hash.h"
#include "engine/search.h"
#include "tests/engine/search_support.h"

namespace {

// ---------------------------------------------------------------- reduction tables

struct Run {
    int32_t value, first, last;
};

void expectRuns(const int32_t* row, std::initializer_list<Run> runs, const char* what) {
    int32_t next = 1;
    for (const Run& run : runs) {
        EXPECT_EQ(run.first, next) << what;
        for (int32_t j = run.first; j <= run.last; j++) EXPECT_EQ(row[j], run.value) << what << " j " << j;
        next = run.last + 1;
    }
    EXPECT_EQ(next, 64) << what;
}

TEST(ReductionTables, TellingRows) {
    ensureModulesInitialized();
    expectRuns(nonPvReductionTable[2], {{0, 1, 8}, {2, 9, 63}}, "non-PV 2");
    expectRuns(nonPvReductionTable[4], {{0, 1, 2}, {2, 3, 8}, {3, 9, 25}, {4, 26, 63}}, "non-PV 4");
    expectRuns(nonPvReductionTable[16],
               {{0, 1, 1}, {2, 2, 2}, {3, 3, 5}, {4, 6, 8}, {5, 9, 14}, {6, 15, 25}, {7, 26, 44},
                {8, 45, 63}},
               "non-PV 16");
    expectRuns(nonPvReductionTable[63],
               {{0, 1, 1}, {2, 2, 2}, {4, 3, 4}, {5, 5, 6}, {6, 7, 8}, {7, 9, 12}, {8, 13, 18},
                {9, 19, 26}, {10, 27, 37}, {11, 38, 53}, {12, 54, 63}},
               "non-PV 63");
    expectRuns(pvReductionTable[1], {{0, 1, 63}}, "PV 1");
    expectRuns(pvReductionTable[2], {{0, 1, 63}}, "PV 2");
    expectRuns(pvReductionTable[4], {{0, 1, 8}, {2, 9, 63}}, "PV 4");
    expectRuns(pvReductionTable[16], {{0, 1, 2}, {2, 3, 8}, {3, 9, 25}, {4, 26, 63}}, "PV 16");
    expectRuns(pvReductionTable[63],
               {{0, 1, 2}, {2, 3, 4}, {3, 5, 8}, {4, 9, 18}, {5, 19, 37}, {6, 38, 63}}, "PV 63");
    for (int32_t k = 0; k < 64; k++) {
        EXPECT_EQ(pvReductionTable[0][k] | pvReductionTable[k][0], 0);
        EXPECT_EQ(nonPvReductionTable[0][k] | nonPvReductionTable[k][0], 0);
        // No move searched and one move searched: ln 1 = 0.
        EXPECT_EQ(nonPvReductionTable[k][1], 0);
    }
}

// A checksum of both whole tables; both builds must compute the same.
TEST(ReductionTables, WholeTableChecksum) {
    ensureModulesInitialized();
    uint64_t sum = 0;
    for (int32_t i = 0; i < 64; i++) {
        for (int32_t j = 0; j < 64; j++) {
            uint64_t weight = (uint64_t)(i * 64 + j + 1);
            sum += weight * (uint64_t)pvReductionTable[i][j];
            sum += weight * 4096 * (uint64_t)nonPvReductionTable[i][j];
        }
    }
    EXPECT_EQ(sum, 279170909327ULL);
}

// ---------------------------------------------------------------- time rules

TEST(TimeRules, SixBranchesInOrder) {
    struct Case {
        IterationTimeInputs in;
        TimeRule rule;
        int64_t target; // of a target of 1000 ms
    };
    // rootMoveCount, score, fall, reference, spread, bestMoveChanged, easyMove
    const Case cases[] = {
        {{1, -500, 0, 0, 400, 1, 1}, TIME_RULE_SINGLE_MOVE, 62},
        {{20, 49, 50, 100, 0, 1, 1}, TIME_RULE_FALL, 4000},
        {{20, 50, 50, 100, 60, 1, 1}, TIME_RULE_CHANGED, 1000},
        {{20, 99, 50, 100, 50, 0, 1}, TIME_RULE_UNSETTLED, 1000},
        {{20, 99, 50, 100, 49, 0, 0}, TIME_RULE_NORMAL, 500},
        {{20, 99, 50, 100, 49, 0, 1}, TIME_RULE_NORMAL, 500},
        {{20, 100, 50, 100, 400, 0, 1}, TIME_RULE_EASY, 250},
        {{20, 100, 50, 100, 400, 0, 0}, TIME_RULE_NORMAL, 500},
    };
    for (const Case& c : cases) {
        TimeRule rule = getIterationTimeRule(&c.in);
        EXPECT_EQ(rule, c.rule) << "score " << c.in.score;
        EXPECT_EQ(applyTimeRule(rule, 1000), c.target) << "rule " << rule;
    }
    // Integer division toward zero, in 64 bits.
    EXPECT_EQ(applyTimeRule(TIME_RULE_SINGLE_MOVE, 15), 0);
    EXPECT_EQ(applyTimeRule(TIME_RULE_EASY, 7), 1);
    EXPECT_EQ(applyTimeRule(TIME_RULE_FALL, 3000000000LL), 12000000000LL);
}

// ---------------------------------------------------------------- searches to depth 8

struct DepthCase {
    const char* fen;
    const char* move;
    int32_t score;    // or SCORE_ANY
    int32_t lastIteration;
};

constexpr int32_t SCORE_ANY = -99999;

class SearchToDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(SearchToDepth, MoveScoreAndIterations) {
    const DepthCase& c = GetParam();
    FixturePointer f = makeFixture(c.fen, 8, 20);
    Move best = runSearchFixture(f.get());
    EXPECT_EQ(moveText(best), c.move);
    if (c.score != SCORE_ANY) {
        EXPECT_EQ(getMoveValue(best), c.score);
    }
    EXPECT_EQ(f->context.iterationDepth, c.lastIteration);
    EXPECT_EQ(f->events[EVENT_SEARCH_FINISHED], 1);
    EXPECT_TRUE(isSameMove(f->lastRegistered, best));
}

const DepthCase depthCases[] = {
    // Ra8 mates: 29999 >= 30000 - 1 ends the search after iteration 1.
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 29999, 1},
    // Qb8+ Nxb8 Rd8#: mate in 2, found and ended in iteration 3.
    {"4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4 w k - 1 16", "b3b8", 29997, 3},
    // Qg6+ (Kxg6 is not legal: the f7 pawn guards g6) mates in 3, and no
    // other move does; ends after iteration 5.
    {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "b1g6", 29995, 5},
    // Down a rook, White draws by perpetual check: Qe8+ Kh7 Qh5+ Kg8.
    {"6k1/6p1/8/7Q/8/r7/q4PPP/6K1 w - - 0 1", "h5e8", 0, 9},
    // The only legal move.
    {"7k/8/8/8/8/8/6q1/7K w - - 0 1", "h1g2", SCORE_ANY, 9},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, SearchToDepth, ::testing::ValuesIn(depthCases));

// With a half-move clock of 100 every root move is a draw from iteration 2
// on; iteration 1 ends in the quiescence search, which has no fifty-move
// test, and sees the queen.
TEST(SearchDriver, FiftyMoveRuleFromIterationTwo) {
    const char* fen = "8/8/8/4k3/8/8/8/3QK3 w - - 100 80";
    FixturePointer first = makeFixture(fen, 1);
    EXPECT_GT(getMoveValue(runSearchFixture(first.get())), 500);
    for (int32_t depth : {2, 8}) {
        FixturePointer f = makeFixture(fen, depth);
        EXPECT_EQ(getMoveValue(runSearchFixture(f.get())), 0) << depth;
    }
    FixturePointer fresh = makeFixture("8/8/8/4k3/8/8/8/3QK3 w - - 0 80", 8);
    EXPECT_GT(getMoveValue(runSearchFixture(fresh.get())), 500);
}

// A half-move clock far beyond 100 at the root: the repetition walks of
// the quiescence search stop at the first key-history entry (checked by the
// bounds sanitizer in the sanitizer build).
TEST(SearchDriver, HalfMoveClockBeyondTheRule) {
    FixturePointer f = makeFixture("8/8/8/4k3/8/8/8/3QK3 w - - 150 80", 6);
    Move best = runSearchFixture(f.get());
    EXPECT_FALSE(isSameMove(best, NO_MOVE));
    EXPECT_EQ(getMoveValue(best), 0);
}

TEST(SearchDriver, NoLegalMove) {
    FixturePointer f = makeFixture("rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    Move best = runSearchFixture(f.get());
    EXPECT_TRUE(isSameMove(best, NO_MOVE));
    EXPECT_EQ(getMoveValue(best), -MATE_VALUE);
    EXPECT_EQ(f->context.iterationDepth, 1);
    EXPECT_EQ(f->context.rootMoveCount, 0);
    EXPECT_EQ(f->events[EVENT_SEARCH_FINISHED], 1);
    EXPECT_EQ(f->events[EVENT_NEW_PV], 0);
}

// "stop" before the search starts ends iteration 1 at its first root move:
// nothing is registered and the search returns NO_MOVE.
TEST(SearchDriver, StopBeforeStartEndsIterationOneAtOnce) {
    FixturePointer f = makeFixture("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    prepareSearchFixture(f.get());
    f->context.terminate = 1;
    Move best = searchBestMove(&f->context, nullptr);
    EXPECT_EQ(f->context.iterationDepth, 1);
    EXPECT_EQ(f->context.currentMoveNumber, 1);
    EXPECT_EQ(f->events[EVENT_CURRENT_MOVE], 1);
    EXPECT_EQ(f->events[EVENT_NEW_PV], 0);
    EXPECT_TRUE(isSameMove(best, NO_MOVE));
    EXPECT_LE(f->context.nodeCount, 1u);
    EXPECT_EQ(f->context.state, SLOT_STOPPING);
    EXPECT_EQ(f->events[EVENT_SEARCH_FINISHED], 1);
}

// A stop at the third root move of iteration 1: the best of the two moves
// searched before stands with its score; the move in progress is not
// registered.
TEST(SearchDriver, StopInIterationOneKeepsTheBestRegistration) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    FixturePointer f = makeFixture(fen, 0);
    f->stopMoveNumber = 3;
    Move best = runSearchFixture(f.get());
    EXPECT_EQ(f->context.iterationDepth, 1);
    EXPECT_EQ(f->events[EVENT_CURRENT_MOVE], 3);
    EXPECT_GE(f->events[EVENT_NEW_PV], 1);
    EXPECT_EQ(best, f->lastRegistered);
    // It is one of the two moves searched, in the root list's order (the
    // order of a search's start, without history).
    FixturePointer fresh = makeFixture(fen);
    StagedMoveList root;
    generateLegalMoves(&fresh->context, &root);
    ASSERT_GE(root.count, 3);
    EXPECT_TRUE(isSameMove(best, root.moves[0]) || isSameMove(best, root.moves[1]))
        << moveText(best);
}

// "go depth N": the search ends by itself after iteration N, with what a
// search stopped at the start of iteration N + 1 reports.
TEST(SearchDriver, DepthLimitEndsAfterItsIteration) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    FixturePointer stopped = makeFixture(fen, 4);
    Move expected = runSearchFixture(stopped.get());
    for (int32_t limit : {1, 4}) {
        FixturePointer f = makeFixture(fen, MAX_SEARCH_DEPTH);
        prepareSearchFixture(f.get());
        f->context.depthLimit = limit;
        Move best = searchBestMove(&f->context, nullptr);
        EXPECT_EQ(f->context.iterationDepth, limit);
        EXPECT_EQ(f->events[EVENT_SEARCH_FINISHED], 1);
        EXPECT_EQ(f->events[EVENT_CURRENT_MOVE], limit * f->context.rootMoveCount);
        if (limit == 4) {
            EXPECT_EQ(best, expected);
            EXPECT_EQ(f->context.nodeCount, stopped->iterationStartNodes[5]);
        }
    }
}

// A stop at the third root move of iteration 4: the rest of the iteration
// is skipped and the last registration stands.
TEST(SearchDriver, StopInsideAnIterationKeepsTheLastRegistration) {
    FixturePointer f = makeFixture("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 3);
    f->stopMoveNumber = 3;
    Move best = runSearchFixture(f.get());
    int32_t moves = f->context.rootMoveCount;
    EXPECT_EQ(f->context.iterationDepth, 4);
    EXPECT_EQ(f->events[EVENT_CURRENT_MOVE], 3 * moves + 3);
    EXPECT_EQ(best, f->lastRegistered);
    EXPECT_GE(f->events[EVENT_NEW_PV], 3);
}

// Test-suite solution Qxd5, found in iterations 1 and 2 with a score of 25
// or more: the search ends after iteration 2 and reports the node count of
// the end of iteration 1; the finish event still sees the whole count.
TEST(SearchDriver, SolutionFoundInTwoIterations) {
    FixturePointer f = makeFixture("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", 30);
    StagedMoveList solutions;
    solutions.count = 1;
    solutions.moves[0] = findMove(&f->context, "d1d5");
    prepareSearchFixture(f.get());
    Move best = searchBestMove(&f->context, &solutions);
    EXPECT_EQ(moveText(best), "d1d5");
    EXPECT_EQ(f->context.iterationDepth, 2);
    EXPECT_EQ(f->context.nodeCount, f->iterationStartNodes[2]);
    EXPECT_GT(f->nodesAtFinish, f->context.nodeCount);

    // Without solutions the search goes on, and reports every node.
    f->stopDepth = 3;
    runSearchFixture(f.get());
    EXPECT_EQ(f->context.iterationDepth, 4);
    EXPECT_EQ(f->context.nodeCount, f->nodesAtFinish);
}

// A solution that is not the best move resets the count of solved
// iterations.
TEST(SearchDriver, WrongSolutionDoesNotEndTheSearch) {
    FixturePointer f = makeFixture("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", 5);
    StagedMoveList solutions;
    solutions.count = 1;
    solutions.moves[0] = findMove(&f->context, "e1f2");
    prepareSearchFixture(f.get());
    searchBestMove(&f->context, &solutions);
    EXPECT_EQ(f->context.iterationDepth, 6);
    EXPECT_EQ(f->context.nodeCount, f->nodesAtFinish);
}

TEST(SearchDriver, EndOfSearchState) {
    FixturePointer f = makeFixture("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3);
    f->table.date = 15;
    runSearchFixture(f.get());
    EXPECT_EQ(f->context.state, SLOT_STOPPING);
    EXPECT_EQ(f->context.timeUp, 1);
    EXPECT_EQ(f->table.date, 0); // advanced by one, modulo 16
    EXPECT_EQ(f->context.currentTime, f->context.endTime);
    EXPECT_GE(f->context.endTime, f->context.startTime);
    EXPECT_EQ(f->context.ply, 0);
    EXPECT_EQ(f->context.position.hashValue, f->context.startPosition.hashValue);
    EXPECT_EQ(f->context.pvValue, getMoveValue(f->context.bestMove));
    ASSERT_GT(f->context.pv.length, 0);
    EXPECT_TRUE(isSameMove(f->context.pv.moves[0], f->context.bestMove));
}

// A set new-game flag clears the table and the caches before the search
// and is cleared itself.
TEST(SearchDriver, NewGameFlagClearsTheTable) {
    FixturePointer f = makeFixture("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2);
    const uint64_t key = 0x123456789abcdef1ULL;
    storeHashEntry(&f->table, key, 10, 5, NO_MOVE, BOUND_EXACT);
    f->pawnCache[7].key = 99;
    f->kingShelterCache[7].key = 99;
    std::atomic_ref<uint8_t>(newGameFlag).store(1);
    runSearchFixture(f.get());
    EXPECT_EQ(newGameFlag, 0);
    EXPECT_EQ(probeHashEntry(&f->table, key), nullptr);
    EXPECT_EQ(f->pawnCache[7].key, 0u);
    EXPECT_EQ(f->kingShelterCache[7].key, 0u);

    // Without the flag the table keeps its entries.
    storeHashEntry(&f->table, key, 10, 5, NO_MOVE, BOUND_EXACT);
    runSearchFixture(f.get());
    EXPECT_NE(probeHashEntry(&f->table, key), nullptr);
}

// Iteration 1 scores every root move exactly: a queen won by more than 150
// over the next best move makes the move easy; the quiet start position
// has none.
TEST(SearchDriver, EasyMoveAfterIterationOne) {
    FixturePointer queen = makeFixture("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", 1);
    runSearchFixture(queen.get());
    EXPECT_EQ(queen->context.easyMove, 1);
    FixturePointer start = makeFixture("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1);
    runSearchFixture(start.get());
    EXPECT_EQ(start->context.easyMove, 0);
    FixturePointer single = makeFixture("7k/8/8/8/8/8/6q1/7K w - - 0 1", 1);
    runSearchFixture(single.get());
    EXPECT_EQ(single->context.easyMove, 1);
}

// The aspiration window is centred anew on the last result: a mate found
// beyond the first window is registered once and confirmed in the window
// around it.
TEST(SearchDriver, AspirationRecentresOnTheResult) {
    FixturePointer f = makeFixture("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    SearchContext* context = &f->context;
    prepareSearchFixture(f.get());
    context->iterationDepth = 2;
    context->currentMoveNumber = 1;
    context->previousIterationValue = 0;
    Move entry = findMove(context, "a1a8");
    savePlyState(context);
    makeWhiteMove(context, entry);
    context->plies[0].givesCheck = 1;
    PrincipalVariation line;
    EXPECT_EQ(searchRootMoveWithAspiration(context, &line, &entry, -MATE_VALUE, 6, 0), 29999);
    EXPECT_EQ(f->events[EVENT_NEW_PV], 1);
    EXPECT_EQ(moveText(context->bestMove), "a1a8");
    EXPECT_EQ(getMoveValue(context->bestMove), 29999);
    // Not better than the floor.
    EXPECT_EQ(searchRootMoveWithAspiration(context, &line, &entry, 29999, 6, 29999), -MATE_VALUE);
}

// What the reporter sees when a root move other than the first becomes
// best in an iteration after the first: it passed a null window only to be
// searched again, so the search is unstable then; from iteration 5 on the
// best move is also marked as changed and no longer easy.
struct Registration {
    int32_t depth, moveNumber;
    uint8_t unstable, changed, easy;
};

std::vector<Registration> registrations;

void recordRegistrations(int32_t event, SearchContext* context) {
    searchFixtureCallback(event, context);
    if (event == EVENT_NEW_PV) {
        registrations.push_back({context->iterationDepth, context->currentMoveNumber,
                                 context->unstable, context->bestMoveChanged, context->easyMove});
    }
}

TEST(SearchDriver, LaterRootMovesBecomingBest) {
    FixturePointer f =
        makeFixture("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 8);
    f->context.callback = recordRegistrations;
    registrations.clear();
    runSearchFixture(f.get());
    int32_t early = 0, late = 0;
    for (const Registration& r : registrations) {
        if (r.depth == 1 || r.moveNumber == 1) continue;
        EXPECT_EQ(r.unstable, 1) << r.depth << " " << r.moveNumber;
        EXPECT_EQ(r.changed, r.depth > 4 ? 1 : 0) << r.depth << " " << r.moveNumber;
        if (r.depth > 4) {
            EXPECT_EQ(r.easy, 0) << r.depth;
        }
        (r.depth > 4 ? late : early)++;
    }
    EXPECT_GT(early, 0);
    EXPECT_GT(late, 0);
}

// ---------------------------------------------------------------- clock poll and statistics

TEST(ClockPoll, StatisticsOnEveryHundredSixtiethPoll) {
    FixturePointer f = makeFixture("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    prepareSearchFixture(f.get());
    SearchContext* context = &f->context;
    context->startTime = getTimestampMs();
    clockPollCount = 0;
    for (int32_t i = 0; i < 321; i++) pollSearchClock(context);
    EXPECT_EQ(f->events[EVENT_STATISTICS], 3); // polls 0, 160 and 320
    EXPECT_EQ(clockPollCount, 321);
    EXPECT_EQ(context->state, SLOT_RUNNING); // no time limit
    EXPECT_GE(context->currentTime, context->startTime);

    // Without a callback nothing is sent, but the polls are counted.
    context->callback = nullptr;
    pollSearchClock(context);
    context->callback = searchFixtureCallback;
    EXPECT_EQ(clockPollCount, 322);
}

TEST(ClockPoll, HardLimit) {
    FixturePointer f = makeFixture("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    prepareSearchFixture(f.get());
    SearchContext* context = &f->context;
    context->timeLimit = 5;
    context->startTime = getTimestampMs() - 10;
    context->ponderMode = 1;
    pollSearchClock(context);
    EXPECT_EQ(context->state, SLOT_RUNNING); // pondering: the limit does not stop
    context->ponderMode = 0;
    pollSearchClock(context);
    EXPECT_EQ(context->state, SLOT_STOPPING);
    context->state = SLOT_RUNNING;
    context->startTime = getTimestampMs() + 1000;
    pollSearchClock(context);
    EXPECT_EQ(context->state, SLOT_RUNNING);
}

// The search polls whenever a node count reaches a multiple of 4096.
TEST(ClockPoll, CadenceInASearch) {
    FixturePointer f = makeFixture("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5);
    clockPollCount = 0;
    runSearchFixture(f.get());
    uint64_t polls = f->context.nodeCount / CLOCK_POLL_INTERVAL;
    ASSERT_GT(polls, 0u);
    EXPECT_EQ((uint64_t)clockPollCount, polls);
    EXPECT_EQ((uint64_t)f->events[EVENT_STATISTICS], (polls + STATISTICS_POLL_INTERVAL - 1) / STATISTICS_POLL_INTERVAL);
}

// ---------------------------------------------------------------- history counters

TEST(HistoryCounters, AgeingHalvesTriesAndSuccesses) {
    FixturePointer f = makeFixture("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    uint16_t** tables = f->context.historyTables;
    const uint16_t values[] = {0, 1, 2, 3, 16384, 65535};
    for (int32_t t = 0; t < 3; t++) {
        for (int32_t i = 0; i < 6; i++) tables[t][i] = values[i];
    }
    ageHistoryCounters(&f->context);
    const uint16_t aged[] = {0, 1, 1, 2, 8192, 32768};
    for (int32_t i = 0; i < 6; i++) {
        EXPECT_EQ(tables[0][i], values[i]); // the ordering values stay
        EXPECT_EQ(tables[1][i], aged[i]);
        EXPECT_EQ(tables[2][i], aged[i]);
    }
}

bool historyInRange(const SearchFixture* f) {
    for (int32_t i = 0; i < HISTORY_TABLE_SIZE; i++) {
        if (f->history[0][i] > 16384 || f->history[1][i] < 1 || f->history[2][i] < 1) return false;
        if (f->history[2][i] > f->history[1][i]) return false; // a success is a try
    }
    return true;
}

// ---------------------------------------------------------------- the table in use

constexpr int32_t TABLE_TEST_DEPTH = SANITIZED_BUILD ? 5 : 7;

TEST(TableInUse, SmallTableNeedsMoreNodesAndWarmSearchFewer) {
    uint64_t large = 0, tiny = 0, cold = 0, warm = 0;
    for (const BenchPosition& p : benchPositions) {
        FixturePointer big = makeFixture(p.fen, TABLE_TEST_DEPTH, 20);
        runSearchFixture(big.get());
        large += big->context.nodeCount;
        EXPECT_TRUE(historyInRange(big.get())) << p.name;
        cold += big->context.nodeCount;
        runSearchFixture(big.get());
        warm += big->context.nodeCount;
        EXPECT_TRUE(historyInRange(big.get())) << p.name;

        FixturePointer small = makeFixture(p.fen, TABLE_TEST_DEPTH, 0);
        EXPECT_EQ(small->table.entryCount, 4u);
        runSearchFixture(small.get());
        tiny += small->context.nodeCount;
    }
    EXPECT_GE(tiny * 3, large * 4) << tiny << " against " << large;
    EXPECT_LT(warm, cold);
}

} // namespace
