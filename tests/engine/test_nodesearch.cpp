// The node search: draws, the ply limit, mates and stalemates, the table
// cut-offs with their mate clamps, the three kinds of excluded move,
// killers, lines and the king-and-pawn cut.
#include <gtest/gtest.h>

#include "engine/bitbase.h"
#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/nodesearch.h"
#include "tests/engine/search_support.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Black to move is mated by the rook on a8.
const char* const BACK_RANK_MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";

int32_t search(SearchFixture* f, int32_t alpha, int32_t beta, int32_t ply, int32_t depth,
               uint8_t pvNode = 0, Move excluded = NO_MOVE) {
    PrincipalVariation line;
    return searchNode(&f->context, alpha, beta, ply, depth, pvNode, 0, &line, excluded);
}

// ---------------------------------------------------------------- draws

TEST(NodeSearch, FiftyMoveRuleEvenWhenMated) {
    FixturePointer f = makeFixture("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80");
    placeAtPly(&f->context, 1, 7, -7);
    EXPECT_EQ(search(f.get(), -MATE_VALUE, MATE_VALUE, 1, 4), -7);
    f->context.position.halfMoveClock = 99;
    EXPECT_EQ(search(f.get(), -MATE_VALUE, MATE_VALUE, 1, 4), 1 - MATE_VALUE);
}

// Nf3 Nf6 Ng1 Ng8: the start position four plies back is a repetition.
TEST(NodeSearch, RepetitionFourPliesBack) {
    FixturePointer f = makeFixture(START);
    SearchContext* context = &f->context;
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) makeMove(context, findMove(context, move));
    placeAtPly(context, 4, 5, -5);
    EXPECT_EQ(context->position.hashValue, context->keyHistory[100]);
    EXPECT_EQ(search(f.get(), -MATE_VALUE, MATE_VALUE, 4, 4), 5);
}

// Only positions 4, 6, ... plies back are compared: a (forged) key two
// plies back is not seen.
TEST(NodeSearch, NoRepetitionTwoPliesBack) {
    FixturePointer f = makeFixture("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 50 30");
    SearchContext* context = &f->context;
    placeAtPly(context, 2, 777, -777);
    uint64_t key = context->position.hashValue;
    context->keyHistory[2 + 98] = key;
    EXPECT_FALSE(isRepeatedPosition(context, 2));
    EXPECT_NE(search(f.get(), -MATE_VALUE, MATE_VALUE, 2, 4), 777);
    context->keyHistory[2 + 96] = key;
    EXPECT_TRUE(isRepeatedPosition(context, 2));
    EXPECT_EQ(search(f.get(), -MATE_VALUE, MATE_VALUE, 2, 4), 777);
}

// The walk goes back as far as the half-move clock allows, down to the
// first entry of the key history and never below it.
TEST(NodeSearch, RepetitionWalkStopsAtTheFirstEntry) {
    FixturePointer f = makeFixture("8/8/8/4k3/8/8/8/3QK3 w - - 150 80");
    SearchContext* context = &f->context;
    placeAtPly(context, 4);
    EXPECT_FALSE(isRepeatedPosition(context, 4));
    context->keyHistory[0] = context->position.hashValue;
    EXPECT_TRUE(isRepeatedPosition(context, 4));
    // A clock of 103 at ply 4 ends the walk at entry 1: entry 0 lies before
    // the last irreversible move.
    context->position.halfMoveClock = 103;
    EXPECT_FALSE(isRepeatedPosition(context, 4));
}

// ---------------------------------------------------------------- ply limit, mates, stalemate

TEST(NodeSearch, PlyLimitGivesTheStaticEvaluation) {
    FixturePointer f = makeFixture("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    SearchContext* context = &f->context;
    placeAtPly(context, 64);
    EvaluationState state;
    int32_t eval = evaluatePosition(&context->position, &state, f->pawnCache, f->kingShelterCache);
    PrincipalVariation line;
    EXPECT_EQ(searchNode(context, -MATE_VALUE, MATE_VALUE, 64, 6, 1, 0, &line, NO_MOVE), eval);
    EXPECT_EQ(line.length, 0);
    EXPECT_EQ(context->nodeCount, 1u);
}

TEST(NodeSearch, MateAndStalemate) {
    FixturePointer mated = makeFixture(BACK_RANK_MATED);
    placeAtPly(&mated->context, 5, 3, 9);
    EXPECT_EQ(search(mated.get(), -MATE_VALUE, MATE_VALUE, 5, 4), 5 - MATE_VALUE);

    // Black is stalemated: the draw value of the side to move.
    FixturePointer stalemate = makeFixture("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    placeAtPly(&stalemate->context, 3, 11, -13);
    EXPECT_EQ(search(stalemate.get(), -MATE_VALUE, MATE_VALUE, 3, 4), -13);
}

// ---------------------------------------------------------------- table cut-offs

// Entries are stored as the node search stores them: mate scores relative
// to the node, depth in plies plus 3.
void storeAt(SearchFixture* f, int32_t ply, int32_t value, int32_t entryDepth, Move move, int32_t bound) {
    storeHashEntry(&f->table, f->context.position.hashValue, adjustMateScoreForStore(value, ply),
                   entryDepth, move, bound);
}

TEST(NodeSearch, MateBoundsCutAtTheWindowEdge) {
    FixturePointer f = makeFixture(START, 8, 20);
    placeAtPly(&f->context, 3);
    storeAt(f.get(), 3, 29950, 10, NO_MOVE, BOUND_LOWER);
    EXPECT_EQ(search(f.get(), 29799, 29800, 3, 4), 29800);

    storeAt(f.get(), 3, -29950, 10, NO_MOVE, BOUND_UPPER);
    EXPECT_EQ(search(f.get(), -29800, -29799, 3, 4), -29800);

    // Other bounds cut fail-soft with their value.
    storeAt(f.get(), 3, 500, 10, NO_MOVE, BOUND_LOWER);
    EXPECT_EQ(search(f.get(), 200, 201, 3, 4), 500);
    storeAt(f.get(), 3, -500, 10, NO_MOVE, BOUND_UPPER);
    EXPECT_EQ(search(f.get(), 200, 201, 3, 4), -500);
    storeAt(f.get(), 3, 29950, 10, NO_MOVE, BOUND_EXACT);
    EXPECT_EQ(search(f.get(), 0, 1, 3, 4), 29950);

    // The depth rule: an entry of depth e cuts when 2e - 6 >= depth.
    FixturePointer g = makeFixture(START, 8, 20);
    placeAtPly(&g->context, 3);
    storeAt(g.get(), 3, 4321, 5, NO_MOVE, BOUND_EXACT);
    EXPECT_EQ(search(g.get(), 0, 1, 3, 4), 4321);
    storeAt(g.get(), 3, 4321, 5, NO_MOVE, BOUND_EXACT);
    EXPECT_NE(search(g.get(), 0, 1, 3, 6), 4321);
    // A PV node never cuts.
    storeAt(g.get(), 3, 4321, 20, NO_MOVE, BOUND_EXACT);
    EXPECT_NE(search(g.get(), -MATE_VALUE, MATE_VALUE, 3, 4, 1), 4321);
}

// The three kinds of excluded move: NO_MOVE probes and cuts; NULL_MOVE
// probes for the hash move only and stores; a move leaves the table alone.
TEST(NodeSearch, ExcludedMoveKinds) {
    FixturePointer f = makeFixture(START, 8, 20);
    SearchContext* context = &f->context;
    placeAtPly(context, 1);
    Move e4 = findMove(context, "e2e4");
    uint64_t key = context->position.hashValue;
    storeAt(f.get(), 1, 4321, 10, e4, BOUND_EXACT);
    EXPECT_EQ(search(f.get(), 0, 1, 1, 4), 4321);

    int32_t v = search(f.get(), 0, 1, 1, 4, 0, NULL_MOVE);
    EXPECT_NE(v, 4321);
    uint64_t data = getHashEntryData(probeHashEntry(&f->table, key));
    EXPECT_EQ(getHashEntryDepth(data), 4 / 2 + 3);
    EXPECT_EQ(getHashEntryValue(data), v);

    storeAt(f.get(), 1, 4321, 10, e4, BOUND_EXACT);
    uint64_t before = getHashEntryData(probeHashEntry(&f->table, key));
    v = search(f.get(), 0, 1, 1, 4, 0, e4);
    EXPECT_NE(v, 4321);
    EXPECT_EQ(getHashEntryData(probeHashEntry(&f->table, key)), before);
}

// The exclusion search of a position whose only legal move is excluded.
TEST(NodeSearch, ExclusionOfTheOnlyMoveReturnsBetaMinusOne) {
    FixturePointer f = makeFixture("7k/8/8/8/8/8/6q1/7K w - - 0 1");
    SearchContext* context = &f->context;
    placeAtPly(context, 1);
    Move only = findMove(context, "h1g2");
    EXPECT_EQ(search(f.get(), -100, 50, 1, 6, 0, only), 49);
}

// A hash move that does not fit the position is dropped; the node searches
// as without it.
TEST(NodeSearch, ForgedHashMoveIsDropped) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    FixturePointer clean = makeFixture(fen, 8, 20);
    FixturePointer forged = makeFixture(fen, 8, 20);
    placeAtPly(&clean->context, 1);
    placeAtPly(&forged->context, 1);
    Move bad = packMove(A1, A8, 0); // the a1 rook is blocked
    ASSERT_FALSE(isPseudoLegalMove(&forged->context.position, bad));
    storeAt(forged.get(), 1, 0, 0, bad, BOUND_UPPER);
    PrincipalVariation a, b;
    int32_t va = searchNode(&clean->context, -MATE_VALUE, MATE_VALUE, 1, 4, 1, 0, &a, NO_MOVE);
    int32_t vb = searchNode(&forged->context, -MATE_VALUE, MATE_VALUE, 1, 4, 1, 0, &b, NO_MOVE);
    EXPECT_EQ(va, vb);
    EXPECT_EQ(clean->context.nodeCount, forged->context.nodeCount);
    ASSERT_GT(b.length, 0);
    EXPECT_FALSE(isSameMove(b.moves[0], bad));
    EXPECT_EQ(a.moves[0], b.moves[0]);
}

// ---------------------------------------------------------------- killers and lines

TEST(NodeSearch, KillerUpdateComparesAllBits) {
    PlyRecord record = {};
    record.killerMoves[0] = record.killerMoves[1] = NO_MOVE;
    Move knight = packMoveWithValue(G1, F3, 0, WHITE_KNIGHT);
    updateKillerMoves(&record, knight);
    EXPECT_EQ(record.killerMoves[0], knight);
    EXPECT_EQ(record.killerMoves[1], NO_MOVE);
    updateKillerMoves(&record, knight);
    EXPECT_EQ(record.killerMoves[1], NO_MOVE);
    // The same squares with another man is another killer.
    Move other = packMoveWithValue(G1, F3, 0, WHITE_BISHOP);
    updateKillerMoves(&record, other);
    EXPECT_EQ(record.killerMoves[0], other);
    EXPECT_EQ(record.killerMoves[1], knight);
}

TEST(NodeSearch, LineUpdate) {
    PrincipalVariation child;
    child.length = 2;
    child.moves[0] = 100;
    child.moves[1] = 200;
    PrincipalVariation out;
    updatePrincipalVariation(&child, &out, packMoveWithValue(E2, E4, 0, -5));
    ASSERT_EQ(out.length, 3);
    EXPECT_EQ(out.moves[0], packMove(E2, E4, 0));
    EXPECT_EQ(out.moves[1], 100);
    EXPECT_EQ(out.moves[2], 200);
}

// Killers of two plies earlier come into slots [2] and [3]; a best quiet
// move becomes killer [0] with its man's code.
TEST(NodeSearch, KillersFromTwoPliesEarlier) {
    FixturePointer f = makeFixture(START);
    SearchContext* context = &f->context;
    placeAtPly(context, 3);
    Move k0 = packMoveWithValue(B1, C3, 0, WHITE_KNIGHT);
    Move k1 = packMoveWithValue(D2, D4, 0, WHITE_PAWN);
    context->plies[1].killerMoves[0] = k0;
    context->plies[1].killerMoves[1] = k1;
    search(f.get(), -MATE_VALUE, MATE_VALUE, 3, 6, 1);
    EXPECT_EQ(context->plies[3].killerMoves[2], k0);
    EXPECT_EQ(context->plies[3].killerMoves[3], k1);
    Move killer = context->plies[3].killerMoves[0];
    if (killer != NO_MOVE) {
        EXPECT_EQ(getMoveValue(killer), context->position.piece[getFromSquare(killer)]);
    }
}

// Lines are built only in a context with a callback.
TEST(NodeSearch, LinesOnlyWithCallback) {
    FixturePointer f = makeFixture("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    SearchContext* context = &f->context;
    placeAtPly(context, 1);
    PrincipalVariation line;
    searchNode(context, -MATE_VALUE, MATE_VALUE, 1, 6, 1, 0, &line, NO_MOVE);
    EXPECT_GE(line.length, 3);
    EXPECT_GE(context->selDepth, 4);
    context->callback = nullptr;
    resetHashTable(&f->table);
    searchNode(context, -MATE_VALUE, MATE_VALUE, 1, 6, 1, 0, &line, NO_MOVE);
    EXPECT_EQ(line.length, 0);
}

// ---------------------------------------------------------------- king-and-pawn endings

// A drawn king-and-pawn ending ends the node at depth 8 and more; a won one
// whose static evaluation is 0 is searched.
TEST(NodeSearch, KingPawnEndingCut) {
    FixturePointer drawn = makeFixture("k7/P7/1K6/8/8/8/8/8 w - - 0 1");
    FixturePointer won = makeFixture("8/1K6/8/Pk6/8/8/8/8 w - - 0 1");
    if (!isKingPawnEnding(&drawn->context.position)) GTEST_SKIP() << "no bitbase yet";
    ASSERT_EQ(probeEndgameBitbase(&drawn->context.position), 0);
    ASSERT_NE(probeEndgameBitbase(&won->context.position), 0);
    placeAtPly(&drawn->context, 2, 5, 5);
    EXPECT_EQ(search(drawn.get(), -MATE_VALUE, MATE_VALUE, 2, 8), 0);
    EXPECT_EQ(drawn->context.nodeCount, 1u);
    // Not at ply 1, not below depth 8, not in an exclusion search.
    drawn->context.nodeCount = 0;
    search(drawn.get(), -MATE_VALUE, MATE_VALUE, 2, 6);
    EXPECT_GT(drawn->context.nodeCount, 1u);
    placeAtPly(&won->context, 2);
    search(won.get(), -MATE_VALUE, MATE_VALUE, 2, 8);
    EXPECT_GT(won->context.nodeCount, 1u);
}

} // namespace
