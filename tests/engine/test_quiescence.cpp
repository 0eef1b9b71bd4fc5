// The quiescence search: stand pat, mates, quiet checks on the first ply
// only, evasions at the same qdepth, delta pruning and its exceptions, the
// repetition test without the fifty-move rule, no table.
#include <gtest/gtest.h>

#include "engine/evaluation.h"
#include "engine/quiescence.h"
#include "tests/engine/search_support.h"

namespace {

int32_t quiescence(SearchFixture* f, int32_t alpha, int32_t beta, int32_t ply, int32_t qdepth,
                   uint8_t pvNode = 0) {
    PrincipalVariation line;
    return quiescenceSearch(&f->context, alpha, beta, ply, qdepth, pvNode, &line);
}

int32_t evaluate(SearchFixture* f, int32_t* kingDanger) {
    EvaluationState state;
    Position* position = &f->context.position;
    int32_t value = evaluatePosition(position, &state, f->pawnCache, f->kingShelterCache);
    *kingDanger = state.kingDanger[position->activeColor];
    return value;
}

TEST(Quiescence, MatedAtPlySeven) {
    FixturePointer f = makeFixture("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    placeAtPly(&f->context, 7);
    EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 7, 0, 1), -29993);
    EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 7, -4), -29993);
}

// A stand pat at or above beta returns at once.
TEST(Quiescence, StandPatAtBeta) {
    FixturePointer f = makeFixture("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    placeAtPly(&f->context, 1);
    int32_t kingDanger;
    int32_t eval = evaluate(f.get(), &kingDanger);
    EXPECT_EQ(quiescence(f.get(), eval - 10, eval, 1, 0), eval);
    EXPECT_EQ(f->context.nodeCount, 1u);
    EXPECT_EQ(f->context.plies[1].staticEval, eval);
    EXPECT_TRUE(f->context.plies[1].staticEvalValid);
}

// Quiet checks are searched on the first quiescence ply only: Ra8 mates
// at qdepth 0 and is not seen deeper.
TEST(Quiescence, QuietChecksOnlyAtQdepthZero) {
    FixturePointer f = makeFixture("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    placeAtPly(&f->context, 1);
    EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 1, 0, 1), MATE_VALUE - 2);
    int32_t kingDanger;
    int32_t eval = evaluate(f.get(), &kingDanger);
    EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 1, -2, 1), eval);
}

// In check, the evasions keep the qdepth: after the only evasion Kh8 the
// attacker, still at qdepth 0, mates with a quiet check.
TEST(Quiescence, EvasionsKeepTheQdepth) {
    FixturePointer f = makeFixture("6k1/6pp/8/8/2B5/8/8/R4RK1 b - - 0 1");
    placeAtPly(&f->context, 1);
    ASSERT_EQ(countLegalMoves(&f->context), 1);
    EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 1, 0, 1), 3 - MATE_VALUE);
    EXPECT_GT(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 1, -2, 1), -MATE_THRESHOLD);
}

// A capture is skipped when even winning its victim with a margin of 50
// cannot reach alpha; the skipped capture still raises best.
TEST(Quiescence, DeltaPruning) {
    FixturePointer f = makeFixture("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    SearchContext* context = &f->context;
    placeAtPly(context, 1);
    int32_t kingDanger;
    int32_t standPat = evaluate(f.get(), &kingDanger);
    Move capture = findMove(context, "e4d5");
    int32_t optimistic = getDeltaPruningValue(&context->position, capture, standPat, kingDanger);
    EXPECT_EQ(optimistic, standPat + 112 + kingDanger + 50);

    // 100 below alpha: the capture is searched.
    int32_t alpha = standPat + kingDanger + 100;
    quiescence(f.get(), alpha, alpha + 1, 1, -2);
    EXPECT_GT(context->nodeCount, 1u);

    // 200 below alpha: pruned, and best is standPat + 162 (+ king danger).
    context->nodeCount = 0;
    alpha = standPat + kingDanger + 200;
    EXPECT_EQ(quiescence(f.get(), alpha, alpha + 1, 1, -2), optimistic);
    EXPECT_EQ(context->nodeCount, 1u);

    // Not at PV nodes.
    context->nodeCount = 0;
    quiescence(f.get(), alpha, alpha + 1, 1, -2, 1);
    EXPECT_GT(context->nodeCount, 1u);
}

TEST(Quiescence, DeltaPruningValues) {
    struct Case {
        const char* fen;
        const char* move;
        int32_t bonus; // above standPat + kingDanger + 50
    };
    const Case cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 112},
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 352},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", 352 - 112},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8r", 560 - 112},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 112},
    };
    for (const Case& c : cases) {
        FixturePointer f = makeFixture(c.fen);
        Move move = findMove(&f->context, c.move);
        EXPECT_EQ(getDeltaPruningValue(&f->context.position, move, 1000, 7), 1000 + 7 + 50 + c.bonus)
            << c.fen << " " << c.move;
    }
}

TEST(Quiescence, NeverPrunedByDelta) {
    struct Case {
        const char* fen;
        const char* move;
        bool exempt;
    };
    const Case cases[] = {
        {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},  // takes the queen
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", true},   // queen promotion
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", false},  // knight promotion
        {"4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7", true},    // a pawn to its seventh
        {"4k3/8/8/8/8/1p6/8/4K3 b - - 0 1", "b3b2", true},    // black's seventh
        {"4k2r/8/8/8/8/8/8/4K2R w - - 0 1", "h1h8", true},    // a checking capture
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", false}, // a plain capture
    };
    for (const Case& c : cases) {
        FixturePointer f = makeFixture(c.fen);
        Move move = findMove(&f->context, c.move);
        EXPECT_EQ(isExemptFromDeltaPruning(&f->context.position, move), c.exempt)
            << c.fen << " " << c.move;
    }
}

// Repetition is tested (four plies back); the fifty-move rule is not.
TEST(Quiescence, RepetitionButNoFiftyMoveRule) {
    FixturePointer f = makeFixture("4k3/8/8/3p4/4P3/8/8/4K3 w - - 100 80");
    SearchContext* context = &f->context;
    placeAtPly(context, 4, 333, -333);
    int32_t kingDanger;
    int32_t eval = evaluate(f.get(), &kingDanger);
    EXPECT_EQ(quiescence(f.get(), eval - 1, eval, 4, 0), eval);
    context->keyHistory[4 + 96] = context->position.hashValue;
    EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 4, 0), 333);
}

// Nothing is stored in the table; the line (here the capture of the queen)
// is built with a callback.
TEST(Quiescence, NoTableAndLines) {
    FixturePointer f = makeFixture("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    SearchContext* context = &f->context;
    placeAtPly(context, 1);
    PrincipalVariation line;
    int32_t v = quiescenceSearch(context, -MATE_VALUE, MATE_VALUE, 1, 0, 1, &line);
    EXPECT_GT(context->nodeCount, 1u);
    EXPECT_EQ(f->table.usedCount, 0u);
    ASSERT_GT(line.length, 0);
    EXPECT_EQ(moveText(line.moves[0]), "e4d5");
    context->callback = nullptr;
    EXPECT_EQ(quiescenceSearch(context, -MATE_VALUE, MATE_VALUE, 1, 0, 1, &line), v);
    EXPECT_EQ(line.length, 0);
}

// A stop request takes effect at once, before anything is registered and
// in iteration 1 too: from then on every node returns 0.
TEST(Quiescence, StopRule) {
    FixturePointer f = makeFixture("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    SearchContext* context = &f->context;
    for (int32_t iteration : {1, 2}) {
        placeAtPly(context, 1);
        context->iterationDepth = iteration;
        context->terminate = 0;
        int32_t value = quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 1, 0, 1);
        ASSERT_NE(value, 0);
        EXPECT_EQ(context->state, SLOT_RUNNING);
        context->terminate = 1;
        EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 1, 0, 1), 0) << iteration;
        EXPECT_EQ(context->state, SLOT_STOPPING);
        // The state alone (the hard limit) stops it the same way.
        context->terminate = 0;
        EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 1, 0, 1), 0) << iteration;
    }
}

// A window above 30001 - ply closes at once with that bound; at ply 64
// the stand pat ends the search.
TEST(Quiescence, MateDistanceBoundAndPlyLimit) {
    FixturePointer f = makeFixture("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    SearchContext* context = &f->context;
    placeAtPly(context, 10);
    EXPECT_EQ(quiescence(f.get(), 29995, MATE_VALUE, 10, 0), 29991);

    placeAtPly(context, 64);
    context->nodeCount = 0;
    int32_t kingDanger;
    int32_t eval = evaluate(f.get(), &kingDanger);
    EXPECT_EQ(quiescence(f.get(), -MATE_VALUE, MATE_VALUE, 64, 0, 1), eval);
    EXPECT_EQ(context->nodeCount, 1u);
}

} // namespace
