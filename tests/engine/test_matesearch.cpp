// The mate search: the lists of mating moves, the check escape test, the
// limits on the number of moves and on the result list, "stop", the
// repetition test and the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "engine/hash.h"
#include "engine/matesearch.h"
#include "engine/search.h"
#include "tests/engine/search_support.h"

namespace {

constexpr Move UNCHANGED = 0x12340000u | 1600u;

// "a1a8:29999 b1b8:29999"
std::string resultText(const StagedMoveList* result) {
    std::string text;
    for (int32_t i = 0; i < result->count; i++) {
        if (!text.empty()) text += " ";
        text += moveText(result->moves[i]) + ":" + std::to_string(getMoveValue(result->moves[i]));
    }
    return text;
}

struct MateCase {
    const char* fen;
    int32_t moves;
    const char* result;
    const char* best; // "" when bestMove stays as it was
};

class MateSearchLists : public ::testing::TestWithParam<MateCase> {};

TEST_P(MateSearchLists, ExactResult) {
    const MateCase& c = GetParam();
    FixturePointer f = makeFixture(c.fen);
    SearchContext* context = &f->context;
    context->bestMove = UNCHANGED;
    StagedMoveList result;
    runMateSearch(context, &result, c.moves);
    EXPECT_EQ(resultText(&result), c.result);
    if (*c.best == '\0') {
        EXPECT_EQ(context->bestMove, UNCHANGED);
    } else {
        EXPECT_EQ(moveText(context->bestMove), c.best);
        EXPECT_GT(getMoveValue(context->bestMove), MATE_VALUE - 2 * c.moves);
        ASSERT_GT(context->pv.length, 0);
        EXPECT_EQ(context->pvValue, getMoveValue(context->bestMove));
    }
    EXPECT_EQ(context->iterationDepth, 2 * c.moves - 1);
    EXPECT_EQ(context->state, SLOT_STOPPING);
    EXPECT_EQ(f->events[EVENT_SEARCH_FINISHED], 1);
    EXPECT_EQ(f->events[EVENT_STATISTICS], 0);
    EXPECT_EQ(context->currentTime, context->endTime);
}

const MateCase mateCases[] = {
    // Both rooks mate on the back rank, the b1 rook first (men are taken
    // from the highest square down); a mate in one counts once for every
    // iteration.
    {"6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1", 1, "b1b8:29999 a1a8:29999", "a1a8"},
    {"6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1", 3,
     "b1b8:29999 a1a8:29999 b1b8:29999 a1a8:29999 a1a8:29999 b1b8:29999", "b1b8"},
    // Ra6 pins the a7 pawn: bxa6 b7# or Bc7 Rxa7#; no mate in one.
    {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2, "a1a6:29997", "a1a6"},
    {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 1, "", ""},
    // Nxf7+ starts the only mate in three; nothing mates in two.
    {"3r1r1k/1p3p1p/p2p4/4n1NN/6bQ/1BPq4/P3p1PP/1R5K w - - 0 1", 3, "g5f7:29995", "g5f7"},
    {"3r1r1k/1p3p1p/p2p4/4n1NN/6bQ/1BPq4/P3p1PP/1R5K w - - 0 1", 2, "", ""},
    // Qc7 would stalemate; no check mates.
    {"k7/8/1Q6/8/8/8/8/7K w - - 0 1", 1, "", ""},
    // Promotions to a queen and to a rook both mate (a bishop or knight does
    // not check).
    {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 1, "c7c8q:29999 c7c8r:29999", "c7c8r"},
    // Only the knight promotion mates the king boxed in on h7.
    {"6br/5Ppk/7p/8/8/8/8/K7 w - - 0 1", 1, "f7f8n:29999", "f7f8n"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, MateSearchLists, ::testing::ValuesIn(mateCases));

// Mate searches of zero moves find nothing.
TEST(MateSearch, NoMovesAsked) {
    FixturePointer f = makeFixture("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    f->context.bestMove = UNCHANGED;
    StagedMoveList result;
    runMateSearch(&f->context, &result, 0);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(f->context.bestMove, UNCHANGED);
    EXPECT_EQ(f->events[EVENT_SEARCH_FINISHED], 1);
}

// The number of moves is held to 32 (ply 63): on locked pawns with only
// king moves the table makes deep iterations cheap.
TEST(MateSearch, AtMostThirtyTwoMoves) {
    FixturePointer f = makeFixture("4k3/8/8/1p1p1p1p/1P1P1P1P/8/8/4K3 w - - 0 1", 8, 18);
    StagedMoveList result;
    runMateSearch(&f->context, &result, 40);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(f->context.iterationDepth, 63);
    EXPECT_EQ(f->context.ply, 0);
}

// The result list never grows past its capacity: five rooks mate in one,
// and sixty iterations append them again and again.
TEST(MateSearch, ResultListCapacity) {
    FixturePointer f = makeFixture("k7/pp6/8/8/8/8/8/2RRRRRK w - - 0 1");
    SearchContext* context = &f->context;
    StagedMoveList result;
    result.count = 0;
    context->state = SLOT_RUNNING;
    mateSearchRoot(context, 29998, 29999, 1, &result);
    EXPECT_EQ(result.count, 5);
    for (int32_t i = 0; i < 60; i++) mateSearchRoot(context, 29998, 29999, 1, &result);
    EXPECT_EQ(result.count, MAX_MOVES);
}

// ---------------------------------------------------------------- stop

void stopInIterationThree(int32_t event, SearchContext* context) {
    searchFixtureCallback(event, context);
    if (event == EVENT_NEW_PV && context->iterationDepth == 5) {
        std::atomic_ref<uint8_t>(context->terminate).store(1);
    }
}

// A stop request ends the mate search; what the interrupted iteration
// found is dropped.
TEST(MateSearch, StopKeepsFinishedIterations) {
    FixturePointer f = makeFixture("6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1");
    SearchContext* context = &f->context;
    context->callback = stopInIterationThree;
    StagedMoveList result;
    runMateSearch(context, &result, 3);
    EXPECT_EQ(resultText(&result), "b1b8:29999 a1a8:29999 b1b8:29999 a1a8:29999");
    EXPECT_EQ(moveText(context->bestMove), "a1a8");
    EXPECT_EQ(context->iterationDepth, 5);
    EXPECT_EQ(f->events[EVENT_SEARCH_FINISHED], 1);
}

TEST(MateSearch, StopBeforeTheStart) {
    FixturePointer f = makeFixture("6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1");
    SearchContext* context = &f->context;
    context->bestMove = UNCHANGED;
    context->terminate = 1;
    StagedMoveList result;
    runMateSearch(context, &result, 3);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(context->bestMove, UNCHANGED);
    EXPECT_EQ(f->events[EVENT_SEARCH_FINISHED], 1);
    EXPECT_EQ(f->events[EVENT_NEW_PV], 0);
}

// ---------------------------------------------------------------- table and history

// The mate search clears the table at its start, and asks for a cleared
// table before the next best-move search.
TEST(MateSearch, TableBeforeAndAfter) {
    FixturePointer f = makeFixture("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1");
    const uint64_t key = 0x0fedcba987654321ULL;
    storeHashEntry(&f->table, key, 1, 10, NO_MOVE, BOUND_EXACT);
    std::atomic_ref<uint8_t>(newGameFlag).store(0);
    StagedMoveList result;
    runMateSearch(&f->context, &result, 2);
    EXPECT_EQ(probeHashEntry(&f->table, key), nullptr);
    EXPECT_GT(f->table.usedCount, 0u);
    EXPECT_EQ(newGameFlag, 1);
    runSearchFixture(f.get());
    EXPECT_EQ(newGameFlag, 0);
}

TEST(MateSearch, HistoryHelpers) {
    FixturePointer f = makeFixture("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    uint16_t* values = f->context.historyTables[0];
    const uint16_t before[] = {0, 1, 2, 3, 16385, 20000};
    const uint16_t halved[] = {0, 1, 1, 2, 8193, 10000};
    for (int32_t i = 0; i < 6; i++) values[i] = before[i];
    f->context.historyTables[1][0] = 9;
    halveHistoryValues(&f->context);
    for (int32_t i = 0; i < 6; i++) EXPECT_EQ(values[i], halved[i]);
    EXPECT_EQ(f->context.historyTables[1][0], 9);
    clearHistoryTable(&f->context);
    for (int32_t i = 0; i < HISTORY_TABLE_SIZE; i++) ASSERT_EQ(values[i], 0);
    EXPECT_EQ(f->context.historyTables[1][0], 9);
}

// A position repeated inside the mate search scores 0.
TEST(MateSearch, RepetitionScoresZero) {
    FixturePointer f = makeFixture("6k1/5ppp/8/8/8/8/8/RR4K1 w - - 4 30");
    SearchContext* context = &f->context;
    placeAtPly(context, 4, 50, 50);
    PrincipalVariation line;
    EXPECT_EQ(mateSearchNode(context, 29997, 29998, 4, 1, &line), 29999 - 4);
    context->keyHistory[100] = context->position.hashValue;
    EXPECT_EQ(mateSearchNode(context, 29997, 29998, 4, 1, &line), 0);
}

// Under the sanitizers the walks stop one ply earlier.
constexpr int32_t MATE_WALK_REDUCTION = SANITIZED_BUILD ? 1 : 0;

// At every node of the perft walks (and of a few walks rich in checks and
// promotions), the mate search of one move finds exactly the moves that
// check and leave no legal reply, each once: the check list with the pawn
// moves it puts aside misses no mating move.
TEST(MateSearch, MatesInOneOverTheWalks) {
    std::vector<WalkPosition> walks(std::begin(walkPositions), std::end(walkPositions));
    walks.push_back({"knight promotion", "6br/5Ppk/7p/8/8/8/8/K7 w - - 0 1", 3});
    walks.push_back({"promotions", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 4});
    walks.push_back({"back ranks", "r5k1/5ppp/8/2N5/8/1P6/5PPP/R5K1 w - - 0 1", 3});
    walks.push_back({"en passant", "8/8/8/2k5/3Pp3/8/8/3K4 b - d3 0 1", 4});
    FixturePointer scratch = makeFixture("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    int64_t mates = 0;
    for (const WalkPosition& p : walks) {
        FixturePointer f = makeFixture(p.fen);
        int64_t failures = 0;
        auto visit = [&](SearchContext* context) {
            // The mates found by brute force.
            std::vector<std::string> wanted;
            StagedMoveList legal;
            generateLegalMoves(context, &legal);
            for (int32_t i = 0; i < legal.count; i++) {
                Move move = legal.moves[i] & 0xffffu;
                makeMove(context, move);
                if (!isNotInCheck(&context->position) && countLegalMoves(context) == 0) {
                    wanted.push_back(moveText(move));
                }
                unmakeMove(context);
            }
            // The mate search of one move from the same position.
            SearchContext* mate = &scratch->context;
            setContextPosition(mate, &context->position);
            mate->state = SLOT_RUNNING;
            StagedMoveList result;
            result.count = 0;
            mateSearchRoot(mate, 29998, 29999, 1, &result);
            std::vector<std::string> found;
            for (int32_t i = 0; i < result.count; i++) found.push_back(moveText(result.moves[i]));
            std::sort(found.begin(), found.end());
            std::sort(wanted.begin(), wanted.end());
            mates += (int64_t)wanted.size();
            if (found != wanted && failures++ < 5) {
                ADD_FAILURE() << fenText(&context->position) << ": " << found.size() << " found, "
                              << wanted.size() << " mates";
            }
        };
        walkTree(&f->context, p.depth - MATE_WALK_REDUCTION, visit);
        EXPECT_EQ(failures, 0) << p.name;
    }
    EXPECT_GT(mates, 100);
}

// ---------------------------------------------------------------- check escapes

TEST(CheckEscape, Cases) {
    struct Case {
        const char* fen;
        int32_t escape;
    };
    const Case cases[] = {
        // Double check by rook and knight: capturing the knight does not help.
        {"4r2k/8/8/8/8/3n4/2PP1P2/3QKB2 w - - 0 1", 0},
        {"7k/8/8/8/8/3n4/2PP1P2/3QKB2 w - - 0 1", 1},
        // The checking pawn is taken en passant, the only escape.
        {"4k3/8/p1n5/1pP5/K7/PP6/8/8 w - b6 0 2", 1},
        {"4k3/8/p1n5/1pP5/K7/PP6/8/8 w - - 0 2", 0},
        // The back rank: mated, a bishop or a knight that interposes, a
        // knight pinned by the c4 bishop that cannot.
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0},
        {"R5k1/5ppp/8/8/1b6/8/8/6K1 b - - 0 1", 1},
        {"R5k1/6pp/4n3/6N1/8/8/8/6K1 b - - 0 1", 1},
        {"R5k1/6pp/4n3/6N1/2B5/8/8/6K1 b - - 0 1", 0},
        // Taking the checker.
        {"R5k1/5ppp/8/8/8/8/8/r5K1 b - - 0 1", 1},
    };
    for (const Case& c : cases) {
        FixturePointer f = makeFixture(c.fen);
        Position* position = &f->context.position;
        ASSERT_FALSE(isNotInCheck(position)) << c.fen;
        EXPECT_EQ(hasCheckEscape(position), c.escape) << c.fen;
        EXPECT_EQ(countLegalMoves(&f->context) > 0, c.escape == 1) << c.fen;
    }
}

// At every node in check of the perft walks the escape test agrees with
// the legal moves, except that an en-passant capture which would expose the
// king may count as an escape.
TEST(CheckEscape, AgreesWithTheLegalMovesOfThePerftWalks) {
    int64_t inCheck = 0;
    for (const WalkPosition& p : walkPositions) {
        FixturePointer f = makeFixture(p.fen);
        int64_t failures = 0;
        auto visit = [&](SearchContext* context) {
            Position* position = &context->position;
            if (isNotInCheck(position)) return;
            inCheck++;
            int32_t escape = hasCheckEscape(position);
            bool legal = countLegalMoves(context) > 0;
            if (escape == (legal ? 1 : 0)) return;
            int32_t side = position->activeColor;
            int32_t ep = position->enPassantSquare;
            bool enPassantLooksPossible =
                ep != NO_SQUARE && (emptyBoardAttacks[PAWN | (1 - side)][ep] &
                                    position->piecesOfCode[PAWN | side]) != 0;
            if (escape == 1 && !legal && enPassantLooksPossible) return;
            if (failures++ < 5) ADD_FAILURE() << fenText(position) << " escape " << escape;
        };
        walkTree(&f->context, p.depth, visit);
        EXPECT_EQ(failures, 0) << p.name;
    }
    EXPECT_GT(inCheck, 1000);
}

} // namespace
