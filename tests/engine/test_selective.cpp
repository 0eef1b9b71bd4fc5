// The selective rules: razoring, the null move, internal iterative
// deepening, late-move pruning, the extensions with the singular test, the
// reductions, and their helpers (safe piece moves, threat defence, checks).
#include <gtest/gtest.h>

#include "engine/nodesearch.h"
#include "engine/quiescence.h"
#include "engine/search.h"
#include "engine/selective.h"
#include "tests/engine/search_support.h"

namespace {

// A non-PV node at ply 1 of an ordinary search, nothing searched yet.
NodeState makeNode(int32_t depth) {
    // Value-initialisation zeroes the fields not set below, among them pvNode, inCheck, reduced
    // and pawnOn7th, so a test switches on just the condition it is about.
    NodeState node = {};
    // A null window: with beta = alpha + 1 = 1, a fail high is a result of at least 1 and a fail
    // low is 0 or less.
    node.alpha = 0;
    node.beta = 1;
    node.ply = 1;
    node.depth = depth;
    node.excludedMove = NO_MOVE;
    node.previousMove = NO_MOVE;
    node.hashMove = NO_MOVE;
    node.threat = NO_MOVE;
    // The score of a node without a searched move. Late-move pruning refuses while best is a mated
    // score, so its fixture has to raise this value first.
    node.best = -MATE_VALUE;
    return node;
}

// ---------------------------------------------------------------- razoring

TEST(Razoring, Conditions) {
    // Each row starts from a node that may be razored and changes a single condition, so a failing
    // row points at one rule. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    struct Case {
        const char* what;
        void (*change)(NodeState*);
        bool allowed;
    };
    const Case cases[] = {
        {"plain", [](NodeState*) {}, true},
        {"depth 8", [](NodeState* n) { n->depth = 8; }, false},
        {"after the null move", [](NodeState* n) { n->previousMove = NULL_MOVE; }, false},
        {"PV node", [](NodeState* n) { n->pvNode = 1; }, false},
        {"in check", [](NodeState* n) { n->inCheck = 1; }, false},
        {"hash move", [](NodeState* n) { n->hashMove = packMove(E2, E4, 0); }, false},
        {"exclusion", [](NodeState* n) { n->excludedMove = packMove(E2, E4, 0); }, false},
        {"verification", [](NodeState* n) { n->excludedMove = NULL_MOVE; }, false},
        {"mated alpha", [](NodeState* n) { n->alpha = -29900; }, false},
        {"mating beta", [](NodeState* n) { n->beta = 29900; }, false},
        {"pawn on the seventh", [](NodeState* n) { n->pawnOn7th = 1; }, false},
    };
    for (const Case& c : cases) {
        // Depth 7 is the deepest razored depth in this table: the plain row passes at 7 and the
        // next row is refused at 8. The node is rebuilt for each row so that no change leaks into
        // the next one.
        NodeState node = makeNode(7);
        c.change(&node);
        EXPECT_EQ(isRazoringAllowed(&node), c.allowed) << c.what;
    }
    // The margins are pinned as numbers because the next test derives its threshold from
    // razorMargin[2] instead of repeating 225.
    EXPECT_EQ(razorMargin[1], 200);
    EXPECT_EQ(razorMargin[2], 225);
    EXPECT_EQ(razorMargin[3], 250);
}

// Far below alpha, razoring returns the quiescence value when it stays below
// the razor threshold.
TEST(Razoring, ReturnsTheQuiescenceValue) {
    // White has three pawns against a queen, so its score lies far below 500 but well above -2000,
    // the two alphas tried below.
    FixturePointer f = makeFixture("4k3/8/8/8/8/8/q4PPP/6K1 w - - 0 1");
    placeAtPly(&f->context, 1);
    NodeState node = makeNode(4);
    node.alpha = 500;
    node.beta = 501;
    PrincipalVariation line;
    int32_t result = 0;
    ASSERT_TRUE(tryRazoring(&f->context, &node, &line, &result));
    // At depth 4 the margin is razorMargin[2], so the quiescence value has to be below 500 - 225 =
    // 275.
    EXPECT_LT(result, 500 - razorMargin[2]);
    // In the same position the threshold falls to -2000 - 225 = -2225. Being a queen down is not
    // that bad, so razoring has to decline and let the normal search go on.
    node.alpha = -2000;
    node.beta = -1999;
    EXPECT_FALSE(tryRazoring(&f->context, &node, &line, &result));
}

// ---------------------------------------------------------------- null move

TEST(NullMove, Depths) {
    // Expected search depth after the pass, first when the second argument is at most 112 above
    // the third, then when it is more than 112 above. The larger lead takes off 2 more in the rows
    // from depth 14 on, for example 6 becomes 4 at depth 14, and changes nothing up to depth 12.
    // Depth 4 gives -2, so callers must cope with a negative depth.
    struct Case {
        int32_t depth, plain, withMargin;
    };
    const Case cases[] = {{4, -2, -2}, {6, 0, 0}, {8, 2, 2}, {10, 2, 2}, {12, 4, 4},
                          {14, 6, 4},  {16, 6, 4}, {20, 10, 8}, {24, 12, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(getNullMoveDepth(c.depth, 100, 100), c.plain) << c.depth;
        EXPECT_EQ(getNullMoveDepth(c.depth, 100 + 112, 100), c.plain) << c.depth; // not above
        // 113 is the smallest lead that counts as above the margin; together with the line before,
        // this fixes the comparison as strict.
        EXPECT_EQ(getNullMoveDepth(c.depth, 100 + 113, 100), c.withMargin) << c.depth;
    }
}

TEST(NullMove, Conditions) {
    // White is up a queen; black threatens nothing.
    FixturePointer f = makeFixture("4k3/8/8/8/Q7/8/5PPP/6K1 w - - 0 1");
    // Brings the context to the same ply as makeNode's node, since the node and the per-ply
    // records are used together.
    placeAtPly(&f->context, 1);
    NodeState node = makeNode(8);
    // The unchanged node must pass first; otherwise the refusals below could come from the
    // position instead of the changed condition.
    EXPECT_TRUE(isNullMoveAllowed(&f->context, &node));
    struct Case {
        const char* what;
        void (*change)(NodeState*);
    };
    const Case refused[] = {
        {"depth 3", [](NodeState* n) { n->depth = 3; }},
        {"in check", [](NodeState* n) { n->inCheck = 1; }},
        {"PV node", [](NodeState* n) { n->pvNode = 1; }},
        {"alpha -30000", [](NodeState* n) { n->alpha = -MATE_VALUE; }},
        {"exclusion", [](NodeState* n) { n->excludedMove = packMove(A4, A5, 0); }},
        {"verification", [](NodeState* n) { n->excludedMove = NULL_MOVE; }},
        {"beta far above", [](NodeState* n) { n->beta = 5000; n->alpha = 4999; }},
    };
    for (const Case& c : refused) {
        NodeState changed = node;
        c.change(&changed);
        // Marks the stored static evaluation of ply 1 as invalid, so no row depends on what an
        // earlier call left there.
        f->context.plies[1].staticEvalValid = 0;
        EXPECT_FALSE(isNullMoveAllowed(&f->context, &changed)) << c.what;
    }
    // Only pawns besides the king, or fewer than six safe piece moves.
    FixturePointer pawns = makeFixture("4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1");
    placeAtPly(&pawns->context, 1);
    EXPECT_FALSE(isNullMoveAllowed(&pawns->context, &node));
    // The bishop on h2 is shut in by g1 and g3, the rook on h1 by g1 and h2, so White is well
    // ahead and still has no piece move. That separates the mobility rule from the rule about
    // having only pawns.
    FixturePointer boxed = makeFixture("4k3/8/8/8/8/6PP/5P1B/6KR w - - 0 1");
    placeAtPly(&boxed->context, 1);
    // Checks the premise of the next line: the refusal is about mobility only if the count really
    // is below six.
    EXPECT_LT(countSafePieceMoves(&boxed->context.position, WHITE), 6);
    EXPECT_FALSE(isNullMoveAllowed(&boxed->context, &node));
}

// A fail high returns at once below depth 12, after a verification search
// from depth 12 on.
TEST(NullMove, FailHighReturns) {
    // One depth on each side of the verification limit: 8 returns straight from the null-move
    // search, 12 has to pass the second search as well. Both must end with the same outcome.
    for (int32_t depth : {8, 12}) {
        FixturePointer f = makeFixture("4k3/8/8/8/Q7/8/5PPP/6K1 w - - 0 1");
        placeAtPly(&f->context, 1);
        NodeState node = makeNode(depth);
        int32_t result = 0;
        EXPECT_TRUE(tryNullMove(&f->context, &node, &result)) << depth;
        // Beta is 1, so any result of at least 1 is a fail high.
        EXPECT_GE(result, 1) << depth;
        // The pass has to be taken back on the way out, including the early return. The ply must
        // be 1 again, and the key must equal that of the start position, because placeAtPly makes
        // no move on the board.
        EXPECT_EQ(f->context.ply, 1);
        EXPECT_EQ(f->context.position.hashValue, f->context.startPosition.hashValue);
    }
}

// Up a queen against a rook but mated on the back rank after a pass: the
// null move fails low with the threat Re1. A reduced node at depth 10 or
// more then returns beta - 1; others go on.
TEST(NullMove, ThreatAndReducedFailLow) {
    FixturePointer f = makeFixture("4r1k1/5ppp/8/8/Q7/8/5PPP/6K1 w - - 0 1");
    placeAtPly(&f->context, 1);
    NodeState node = makeNode(10);
    // Marks the node as reached through a reduction. Together with depth 10 this is the one
    // combination of the three below in which a failed null move ends the node.
    node.reduced = 1;
    int32_t result = 0;
    // Makes sure the null move is really tried. Without it, the false results further down could
    // simply mean that the conditions had refused it.
    ASSERT_TRUE(isNullMoveAllowed(&f->context, &node));
    EXPECT_TRUE(tryNullMove(&f->context, &node, &result));
    // With beta 1 the returned bound is 0, which is a fail low for this node's null window.
    EXPECT_EQ(result, node.beta - 1);
    EXPECT_EQ(moveText(node.threat), "e8e1");

    // Without the reduced flag the node is searched on, but the refutation of the pass must still
    // be recorded in threat, since late-move pruning uses it to spare moves that answer it.
    NodeState plain = makeNode(10);
    EXPECT_FALSE(tryNullMove(&f->context, &plain, &result));
    EXPECT_EQ(moveText(plain.threat), "e8e1");
    // The other half of the rule: the reduced flag alone is not enough at depth 8.
    NodeState shallow = makeNode(8);
    shallow.reduced = 1;
    EXPECT_FALSE(tryNullMove(&f->context, &shallow, &result));
}

// ---------------------------------------------------------------- internal iterative deepening

TEST(InternalIterativeDeepening, ConditionsAndDepth) {
    FixturePointer f = makeFixture("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    placeAtPly(&f->context, 1);
    NodeState pv = makeNode(6);
    pv.pvNode = 1;
    EXPECT_TRUE(isInternalIterativeDeepeningAllowed(&f->context, &pv));
    // At a PV node depth 6 is the smallest depth allowed and gives a search of depth 2; depth 5 is
    // refused just below.
    EXPECT_EQ(getInternalIterativeDeepeningDepth(&pv), 2);
    pv.depth = 5;
    EXPECT_FALSE(isInternalIterativeDeepeningAllowed(&f->context, &pv));
    // Other nodes need depth 14, where the inner search gets half the depth, 7. Depth 13 is
    // refused.
    NodeState other = makeNode(14);
    // The low window keeps the static evaluation above beta - 100, here -299, so that depth and
    // check are the only conditions in play until the window is raised.
    other.alpha = -200;
    other.beta = -199;
    EXPECT_TRUE(isInternalIterativeDeepeningAllowed(&f->context, &other));
    EXPECT_EQ(getInternalIterativeDeepeningDepth(&other), 7);
    other.depth = 13;
    EXPECT_FALSE(isInternalIterativeDeepeningAllowed(&f->context, &other));
    other.depth = 14;
    other.inCheck = 1;
    EXPECT_FALSE(isInternalIterativeDeepeningAllowed(&f->context, &other));
    other.inCheck = 0;
    other.alpha = 1000;
    other.beta = 1001; // eval below beta - 100
    EXPECT_FALSE(isInternalIterativeDeepeningAllowed(&f->context, &other));
    // The depth is ample again, so the refusal comes from the hash move alone: there is already a
    // move to search first.
    pv.depth = 8;
    pv.hashMove = packMove(B1, C3, 0);
    EXPECT_FALSE(isInternalIterativeDeepeningAllowed(&f->context, &pv));

    // It finds a hash move that fits the position.
    pv.hashMove = NO_MOVE;
    // The full window, so the inner search can settle on a best move whatever the position is
    // worth.
    pv.alpha = -MATE_VALUE;
    pv.beta = MATE_VALUE;
    runInternalIterativeDeepening(&f->context, &pv);
    // A fatal assertion, because the legality check after it means nothing for NO_MOVE.
    ASSERT_NE(pv.hashMove, NO_MOVE);
    EXPECT_TRUE(isPseudoLegalMove(&f->context.position, pv.hashMove));
}

// ---------------------------------------------------------------- late-move pruning

TEST(LateMovePruning, CountsAndRatios) {
    // Both tables start at depth 2, hence the index depth - 2: depth 6 reads entry 4 and expects 4
    // quiet moves and a limit of 30. Greater depth makes pruning more cautious in two ways: more
    // quiet moves must have been searched, and a lower success ratio is enough to save a move.
    const int32_t counts[] = {2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6};
    const int32_t ratios[] = {60, 60, 60, 60, 30, 30, 30, 30, 20, 20, 20};
    for (int32_t depth = 2; depth <= 12; depth++) {
        EXPECT_EQ(getLateMovePruningCount(depth), counts[depth - 2]) << depth;
        EXPECT_EQ(getLateMovePruningRatioLimit(depth), ratios[depth - 2]) << depth;
    }
}

// Gives the tests a node in which an ordinary late quiet move is pruned, so that each exception
// can be shown by changing one thing. The helper reads the member node, so a test changes that
// node before calling it.
class LateMovePruningTest : public ::testing::Test {
protected:
    // White: a passed pawn on b5, a bishop on c4 that a black knight
    // attacks, the queen, both rooks and castling rights.
    void SetUp() override {
        f = makeFixture("4k3/8/8/nP6/2B5/8/3Q4/R3K2R w KQ - 0 1");
        placeAtPly(&f->context, 1);
        node = makeNode(4);
        // Exactly the count required at depth 4. One move fewer already prevents pruning, as a row
        // of NeverPrunes shows.
        node.quietMovesSearched = 2;
        // An ordinary score, because a node whose best is still a mated score prunes nothing.
        node.best = 0;
    }

    // Whether the move would be pruned with the given success ratio.
    bool pruned(const char* text, int32_t successes = 1, int32_t tries = 100) {
        SearchContext* context = &f->context;
        Move move = findMove(context, text);
        // Taken from the real position, so captures and castling reach the pruning test classified
        // the way the engine classifies them.
        bool quiet = isQuietMove(&context->position, move);
        int32_t index = getHistoryIndex(move, &context->position);
        // Table 1 holds the tries and table 2 the successes for the same index. Both are
        // overwritten on each call, so the ratio is known exactly: the defaults give 1 of 100, far
        // below the limit of 60 at depth 4.
        context->historyTables[1][index] = (uint16_t)tries;
        context->historyTables[2][index] = (uint16_t)successes;
        return isLateMovePruned(context, &node, move, quiet, index);
    }

    FixturePointer f;
    NodeState node;
};

TEST_F(LateMovePruningTest, PrunesALateQuietMove) {
    EXPECT_TRUE(pruned("d2c3"));
    // The limit at depth 4 is 60 percent: 59 of 100 is still pruned, and exactly 60 is enough to
    // be kept.
    EXPECT_TRUE(pruned("d2c3", 59, 100));
    EXPECT_FALSE(pruned("d2c3", 60, 100)); // a good enough success ratio
}

TEST_F(LateMovePruningTest, NeverPrunes) {
    // These calls use the poor default ratio of 1 in 100 and a node that otherwise prunes, so the
    // move itself is what saves it.
    EXPECT_FALSE(pruned("c4f7")); // a check by the bishop
    EXPECT_FALSE(pruned("d2e2")); // a check by the queen
    EXPECT_FALSE(pruned("d2a5")); // a capture
    EXPECT_FALSE(pruned("e1g1")); // castling
    EXPECT_FALSE(pruned("b5b6")); // a passed pawn
    struct Case {
        const char* what;
        void (*change)(NodeState*);
    };
    const Case cases[] = {
        {"one quiet move searched", [](NodeState* n) { n->quietMovesSearched = 1; }},
        {"PV node", [](NodeState* n) { n->pvNode = 1; }},
        {"in check", [](NodeState* n) { n->inCheck = 1; }},
        {"depth 14", [](NodeState* n) { n->depth = 14; }},
        {"verification", [](NodeState* n) { n->excludedMove = NULL_MOVE; }},
        {"pawn on the seventh", [](NodeState* n) { n->pawnOn7th = 1; }},
        {"only mated so far", [](NodeState* n) { n->best = -29900; }},
    };
    // The rows edit the member node, which pruned() reads, so it has to be put back before each
    // one or the conditions would pile up.
    NodeState saved = node;
    for (const Case& c : cases) {
        node = saved;
        c.change(&node);
        EXPECT_FALSE(pruned("d2c3")) << c.what;
    }
    // An exclusion search prunes as usual.
    node = saved;
    // excludedMove has two uses: a real move stands for an exclusion search, NULL_MOVE for a
    // verification search. The latter stops pruning in the table above, the former must not.
    node.excludedMove = packMove(A1, A2, 0);
    EXPECT_TRUE(pruned("d2c3"));
}

// With a threat, a move that answers it is searched.
TEST_F(LateMovePruningTest, ThreatDefence) {
    // The knight takes the bishop. Without a threat d2c3 is pruned, as the first test shows, so
    // here the threat alone keeps it. The rook move a1a2 does nothing for c4 and is still pruned.
    node.threat = packMove(A5, C4, 0);
    EXPECT_FALSE(pruned("c4d3")); // the bishop steps away
    EXPECT_FALSE(pruned("d2c3")); // the queen protects it
    EXPECT_TRUE(pruned("a1a2"));
}

// ---------------------------------------------------------------- extensions

MoveFacts noFacts() {
    // A quiet move from the quiet stage with no other fact set. It earns no extension and can be
    // reduced, so the extension and reduction tables both build on it.
    MoveFacts facts = {};
    facts.quiet = 1;
    facts.stage = STAGE_QUIET_MOVES;
    return facts;
}

TEST(Extensions, Rules) {
    // Extensions do not simply add up: a piece recapture is worth 1 and a check 2, yet together
    // they give 2, and no row expects more than 2. The evasion count matters in the rows where the
    // node is in check: one reply gives 2, two replies give 1 at a PV node and 0 elsewhere.
    struct Case {
        const char* what;
        uint8_t pvNode, inCheck;
        int32_t evasions, depth;
        void (*set)(MoveFacts*);
        int32_t ext;
    };
    auto none = [](MoveFacts*) {};
    const Case cases[] = {
        {"nothing", 0, 0, 0, 8, none, 0},
        {"check", 0, 0, 0, 8, [](MoveFacts* f) { f->givesCheck = 1; }, 2},
        {"single reply", 0, 1, 1, 8, none, 2},
        {"single reply at a PV node", 1, 1, 1, 8, none, 2},
        {"two replies, PV", 1, 1, 2, 8, none, 1},
        {"two replies, PV, check", 1, 1, 2, 8, [](MoveFacts* f) { f->givesCheck = 1; }, 2},
        {"two replies, PV, passed pawn", 1, 1, 2, 8, [](MoveFacts* f) { f->passedPawn = 1; }, 2},
        {"two replies, PV: a piece recapture adds nothing", 1, 1, 2, 8,
         [](MoveFacts* f) { f->pieceRecapture = 1; f->captureOfPiece = 1; }, 1},
        {"two replies, not PV", 0, 1, 2, 8, none, 0},
        {"three replies, not PV, piece recapture", 0, 1, 3, 8,
         [](MoveFacts* f) { f->pieceRecapture = 1; }, 1},
        {"piece recapture", 0, 0, 0, 8, [](MoveFacts* f) { f->pieceRecapture = 1; }, 1},
        {"piece recapture with check", 0, 0, 0, 8,
         [](MoveFacts* f) { f->pieceRecapture = 1; f->givesCheck = 1; }, 2},
        {"pawn on sixth, not PV", 0, 0, 0, 8, [](MoveFacts* f) { f->pawnOnSixthOrSeventh = 1; }, 0},
        {"pawn on sixth, PV", 1, 0, 0, 8, [](MoveFacts* f) { f->pawnOnSixthOrSeventh = 1; }, 2},
        {"passed pawn, PV", 1, 0, 0, 8, [](MoveFacts* f) { f->passedPawn = 1; }, 2},
        {"recapture, PV", 1, 0, 0, 8, [](MoveFacts* f) { f->recapture = 1; }, 2},
        {"recapture, not PV", 0, 0, 0, 8, [](MoveFacts* f) { f->recapture = 1; }, 0},
        {"capture of a piece at depth 12, PV", 1, 0, 0, 12, [](MoveFacts* f) { f->captureOfPiece = 1; }, 2},
        {"capture of a piece at depth 10, PV", 1, 0, 0, 10, [](MoveFacts* f) { f->captureOfPiece = 1; }, 0},
        {"capture into a simple ending, PV", 1, 0, 0, 8,
         [](MoveFacts* f) { f->captureOfPiece = 1; f->simpleEnding = 1; }, 2},
        {"simple ending without a capture, PV", 1, 0, 0, 8, [](MoveFacts* f) { f->simpleEnding = 1; }, 0},
    };
    for (const Case& c : cases) {
        // The depth comes from the row because one rule depends on it: at a PV node the capture of
        // a piece extends at depth 12 but not at depth 10.
        NodeState node = makeNode(c.depth);
        node.pvNode = c.pvNode;
        node.inCheck = c.inCheck;
        MoveFacts facts = noFacts();
        c.set(&facts);
        EXPECT_EQ(getMoveExtension(&node, c.evasions, &facts), c.ext) << c.what;
    }
    (void)none;
}

// The facts of recaptures, from real moves.
TEST(Extensions, RecaptureFacts) {
    struct Case {
        const char* fen;
        const char* previous; // made first
        const char* move;
        bool recapture, captureOfPiece, pieceRecapture;
    };
    const Case cases[] = {
        {"r1bqkbnr/pppppppp/2n5/8/3N4/8/PPP1PPPP/RNBQKB1R b KQkq - 0 1", "c6d4", "d1d4", true, true, true},
        {"rnbqkbnr/pppp1ppp/8/4p3/3N4/8/PPP1PPPP/RNBQKB1R b KQkq - 0 1", "e5d4", "d1d4", true, false, false},
        {"r1bqkbnr/pppppppp/2n5/8/3N4/8/PPP1PPPP/RNBQKB1R b KQkq - 0 1", "c6d4", "e2e3", false, false, false},
        // After an en-passant capture its pawn stands on the passed square.
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", "g7f6", true, false, false},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5e6", "c8e6", false, false, false},
    };
    for (const Case& c : cases) {
        FixturePointer f = makeFixture(c.fen);
        SearchContext* context = &f->context;
        makeMove(context, findMove(context, c.previous));
        Move move = findMove(context, c.move);
        NodeState node = makeNode(8);
        node.previousMove = context->plies[0].move;
        MoveFacts facts;
        getMoveFactsBeforeMove(context, &node, move, isQuietMove(&context->position, move),
                               STAGE_CAPTURES, &facts);
        EXPECT_EQ(facts.recapture, c.recapture) << c.previous << " " << c.move;
        EXPECT_EQ(facts.captureOfPiece, c.captureOfPiece) << c.previous << " " << c.move;
        EXPECT_EQ(facts.pieceRecapture, c.pieceRecapture) << c.previous << " " << c.move;
    }
}

// The null move captures nothing, whatever its ply record still holds.
TEST(Extensions, NoRecaptureAfterTheNullMove) {
    FixturePointer f = makeFixture("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    SearchContext* context = &f->context;
    context->plies[0].capturedPiece = BLACK_ROOK; // left from an earlier move
    savePlyState(context);
    makeMoveForActiveColor(context, NULL_MOVE);
    NodeState node = makeNode(8);
    node.previousMove = NULL_MOVE;
    Move move = findMove(context, "e8d8");
    MoveFacts facts;
    getMoveFactsBeforeMove(context, &node, move, true, STAGE_QUIET_MOVES, &facts);
    EXPECT_FALSE(facts.recapture);
    EXPECT_FALSE(facts.pieceRecapture);
}

TEST(Extensions, FactsAfterTheMove) {
    struct Case {
        const char* fen;
        const char* move;
        bool check, sixthOrSeventh, passed, simple;
    };
    const Case cases[] = {
        {"4k3/8/8/1P6/8/8/8/4K3 w - - 0 1", "b5b6", false, true, true, true},
        {"4k3/p7/8/1P6/8/8/8/4K3 w - - 0 1", "b5b6", false, true, false, true},
        {"4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7", false, true, true, true},
        {"4k3/8/8/8/1P6/8/8/4K3 w - - 0 1", "b4b5", false, false, true, true},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true, false, false, false},
        {"r3k3/n7/8/8/8/8/8/R3K3 w - - 0 1", "a1a7", false, false, false, true},
        {"4k3/3n4/8/8/8/8/8/RN2K3 w - - 0 1", "a1a8", true, false, false, false},
        {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "b2b1q", true, false, false, false},
    };
    for (const Case& c : cases) {
        FixturePointer f = makeFixture(c.fen);
        SearchContext* context = &f->context;
        Move move = findMove(context, c.move);
        savePlyState(context);
        ASSERT_TRUE(makeLegalMove(context, move)) << c.fen << " " << c.move;
        MoveFacts facts = noFacts();
        addMoveFactsAfterMove(context, move, &facts);
        EXPECT_EQ(facts.givesCheck, c.check) << c.fen << " " << c.move;
        EXPECT_EQ(facts.pawnOnSixthOrSeventh, c.sixthOrSeventh) << c.fen << " " << c.move;
        EXPECT_EQ(facts.passedPawn, c.passed) << c.fen << " " << c.move;
        EXPECT_EQ(facts.simpleEnding, c.simple) << c.fen << " " << c.move;
    }
}

TEST(Extensions, SingularTestConditions) {
    NodeState node = makeNode(16);
    Move hash = packMove(E2, E4, 0);
    node.hashMove = hash;
    node.singularCandidate = 1;
    node.ply = 5;
    // Taking off ply 5 turns the stored 30000 into 29995.
    node.hashValue = 29995 + 5; // stored relative to the node: 29995 at ply 5
    // The value packed into the move must not matter when it is compared with the hash move, so 77
    // is there to differ from the plain hash move.
    EXPECT_TRUE(isSingularTestAllowed(&node, packMoveWithValue(E2, E4, 0, 77), 0));
    EXPECT_TRUE(isSingularTestAllowed(&node, hash, 1));
    EXPECT_FALSE(isSingularTestAllowed(&node, hash, 2));
    EXPECT_FALSE(isSingularTestAllowed(&node, packMove(D2, D4, 0), 0));
    // The stored -29965 is worth -29960 at ply 5, and 40 less is -30000, just outside the range.
    // The next value, -29955 at this ply, gives -29995 and fits.
    node.hashValue = -29960 - 5; // t = -29960 - 40 is beyond -29999
    EXPECT_FALSE(isSingularTestAllowed(&node, hash, 0));
    node.hashValue = -29955 - 5; // t = -29995
    EXPECT_TRUE(isSingularTestAllowed(&node, hash, 0));
    node.singularCandidate = 0;
    EXPECT_FALSE(isSingularTestAllowed(&node, hash, 0));
}

// The only legal move is singular; in the start position e4 is not.
TEST(Extensions, SingularMove) {
    struct Case {
        const char* fen;
        const char* move;
        int32_t value;
        bool singular;
    };
    // White's king is in check and can only take the queen, so with h1g2 excluded nothing is left
    // to reach the target. For e2e4 the hash value of -1000 sets the target so low that any other
    // sensible opening move beats it.
    const Case cases[] = {
        {"7k/8/8/8/8/8/6q1/7K w - - 0 1", "h1g2", 0, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", -1000, false},
    };
    for (const Case& c : cases) {
        FixturePointer f = makeFixture(c.fen);
        SearchContext* context = &f->context;
        placeAtPly(context, 1);
        NodeState node = makeNode(16);
        // The check flag of the ply before tells whether the side to move here is in check.
        node.inCheck = context->plies[0].givesCheck;
        node.hashMove = findMove(context, c.move);
        node.singularCandidate = 1;
        node.hashValue = c.value;
        // isSingularMove is called with the candidate already on the board. It has to take the
        // move back to search the alternatives and then play it again, which the checks after the
        // call confirm.
        savePlyState(context);
        makeMoveForActiveColor(context, node.hashMove);
        // Neither move gives check, so 1 is a deliberately false mark: recomputing the flag would
        // yield 0, and it survives only if the old value is put back.
        context->plies[1].givesCheck = 1; // restored after the test
        uint64_t key = context->position.hashValue;
        EXPECT_EQ(isSingularMove(context, &node, node.hashMove), c.singular) << c.fen;
        EXPECT_EQ(context->position.hashValue, key);
        EXPECT_EQ(context->ply, 2);
        EXPECT_EQ(context->plies[1].givesCheck, 1);
    }
}

// ---------------------------------------------------------------- reductions

TEST(Reductions, Rules) {
    NodeState node = makeNode(16);
    node.movesSearched = 10;
    MoveFacts facts = noFacts();
    // The row is half the depth and the column the number of moves searched: depth 16 with 10
    // moves reads entry [8][10].
    EXPECT_EQ(getLateMoveReduction(&node, 0, &facts), nonPvReductionTable[8][10]);
    // If this entry were 0, the table of unreduced moves below would pass without testing
    // anything.
    EXPECT_GT(nonPvReductionTable[8][10], 0);
    node.pvNode = 1;
    EXPECT_EQ(getLateMoveReduction(&node, 0, &facts), pvReductionTable[8][10]);
    node.pvNode = 0;
    // Both indexes are capped at 63: depth 200 would give row 100, and 100 moves would give column
    // 100.
    node.depth = 200;
    node.movesSearched = 100;
    EXPECT_EQ(getLateMoveReduction(&node, 0, &facts), nonPvReductionTable[63][63]);

    struct Case {
        const char* what;
        void (*change)(NodeState*, MoveFacts*, int32_t*);
    };
    const Case none[] = {
        {"first move", [](NodeState* n, MoveFacts*, int32_t*) { n->movesSearched = 0; }},
        {"second move", [](NodeState* n, MoveFacts*, int32_t*) { n->movesSearched = 1; }},
        {"killer", [](NodeState*, MoveFacts* f, int32_t*) { f->stage = STAGE_KILLERS; }},
        {"capture stage", [](NodeState*, MoveFacts* f, int32_t*) { f->stage = STAGE_CAPTURES; }},
        {"not quiet", [](NodeState*, MoveFacts* f, int32_t*) { f->quiet = 0; f->stage = STAGE_BAD_CAPTURES; }},
        {"in check", [](NodeState* n, MoveFacts*, int32_t*) { n->inCheck = 1; }},
        {"extended", [](NodeState*, MoveFacts*, int32_t* e) { *e = 1; }},
        {"depth 5", [](NodeState* n, MoveFacts*, int32_t*) { n->depth = 5; }},
        {"verification", [](NodeState* n, MoveFacts*, int32_t*) { n->excludedMove = NULL_MOVE; }},
        {"passed pawn", [](NodeState*, MoveFacts* f, int32_t*) { f->passedPawn = 1; }},
    };
    // Node, facts and extension are rebuilt for each row from a move that is reduced, so a 0 comes
    // from the one changed condition.
    for (const Case& c : none) {
        NodeState n = makeNode(16);
        n.movesSearched = 10;
        MoveFacts f = noFacts();
        int32_t ext = 0;
        c.change(&n, &f, &ext);
        EXPECT_EQ(getLateMoveReduction(&n, ext, &f), 0) << c.what;
    }
    // The hash move and quiet moves of the quiet stage are reduced.
    NodeState n = makeNode(16);
    // Ten moves are counted as searched although a hash move normally comes first; otherwise the
    // rule for the first moves would give 0 and hide what the stage does.
    n.movesSearched = 10;
    MoveFacts hashMove = noFacts();
    hashMove.stage = STAGE_HASH_MOVE;
    EXPECT_GT(getLateMoveReduction(&n, 0, &hashMove), 0);
}

// ---------------------------------------------------------------- helpers

TEST(SafePieceMoves, PinsAndTheStopAtSix) {
    struct Case {
        const char* fen;
        int32_t color, count;
    };
    // The limit is tested between pieces, not between moves, so a total can pass six: 2 for the
    // rook and 7 for the bishop make 9, and then the knight is skipped. Without the bishop the
    // count goes on to the knight, 2 + 2 = 4. A caller may compare the result with six but must
    // not take it as full mobility.
    const Case cases[] = {
        {"7k/8/8/8/8/8/4N3/4K3 w - - 0 1", WHITE, 6},   // the knight's six moves
        {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", WHITE, 0}, // pinned by the rook
        {"7k/8/8/8/8/8/4N3/4K2b w - - 0 1", WHITE, 6},  // the bishop pins nothing
        {"7k/8/8/8/8/2q5/3N4/4K3 w - - 0 1", WHITE, 0}, // pinned by the queen
        {"7k/8/8/8/8/2b5/3N4/4K3 w - - 0 1", WHITE, 0}, // pinned by the bishop
        {"7k/8/8/8/2b5/8/3N4/4K3 w - - 0 1", WHITE, 6}, // the bishop's line misses the king
        // The rook on h1 alone brings 9 (h2..h8, g1, f1): the a1 rook is not counted.
        {"7k/8/8/8/8/8/8/R3K2R w - - 0 1", WHITE, 9},
        // The boxed rook brings 2, the bishop 7: 9, and the knight is not
        // counted.
        {"7k/8/8/8/8/8/6P1/N2BK1R1 w - - 0 1", WHITE, 9},
        {"7k/8/8/8/8/8/6P1/N3K1R1 w - - 0 1", WHITE, 4},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", BLACK, 4},
        {"4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", WHITE, 0},
    };
    for (const Case& c : cases) {
        FixturePointer f = makeFixture(c.fen);
        // The color is passed in and need not be the side to move: the start position counts
        // Black's knight moves with White to move.
        EXPECT_EQ(countSafePieceMoves(&f->context.position, c.color), c.count) << c.fen;
    }
}

TEST(ThreatDefence, MovesThatAnswerAThreat) {
    struct Case {
        const char* fen;
        const char* threat;
        const char* move;
        int32_t defends;
    };
    const Case cases[] = {
        // The knight attacked by the c5 pawn steps away, safely or not.
        {"6k1/8/p7/2p5/3N4/8/8/6K1 w - - 0 1", "c5d4", "d4f5", 1},
        {"6k1/8/p7/2p5/3N4/8/8/6K1 w - - 0 1", "c5d4", "d4c6", 1},
        {"6k1/8/p7/2p5/3N4/8/8/6K1 w - - 0 1", "c5d4", "d4b5", 0},
        {"6k1/8/p7/2p5/3N4/8/8/6K1 w - - 0 1", "c5d4", "g1g2", 0},
        // The rook's line to the knight on a1: an interposition the b3 pawn
        // guards, one that is lost, a protection, the knight stepping away.
        {"r5k1/8/8/2N5/8/1P6/8/N1B3K1 w - - 0 1", "a8a1", "c5a4", 1},
        {"r5k1/8/8/2N5/8/1P6/8/N1B3K1 w - - 0 1", "a8a1", "c5a6", 0},
        {"r5k1/8/8/2N5/8/1P6/8/N1B3K1 w - - 0 1", "a8a1", "c1b2", 1},
        {"r5k1/8/8/2N5/8/1P6/8/N1B3K1 w - - 0 1", "a8a1", "a1c2", 1},
        {"r5k1/8/8/2N5/8/1P6/8/N1B3K1 w - - 0 1", "a8a1", "g1h1", 0},
        // The protecting square is attacked by a bishop: no longer an answer.
        {"r5kb/8/8/2N5/8/1P6/8/N1B3K1 w - - 0 1", "a8a1", "c1b2", 0},
        {"r5kb/8/8/2N5/8/1P6/8/N1B3K1 w - - 0 1", "a8a1", "c5a4", 1},
        // A queen does not interpose against a rook, and it already guards
        // a1; a queen attacked by a pawn is not protected by a knight.
        {"r5k1/8/8/8/8/1P6/8/N1Q3K1 w - - 0 1", "a8a1", "c1a3", 0},
        {"6k1/8/8/8/3N4/8/1p6/Q6K w - - 0 1", "b2a1", "d4b3", 0},
        // A knight steps into the line of a bishop of equal value.
        {"6k1/6b1/8/8/8/4PN2/8/R6K w - - 0 1", "g7a1", "f3d4", 1},
        // A bishop that already guards the threatened knight adds nothing.
        {"r5k1/8/8/8/8/2B5/8/N5K1 w - - 0 1", "a8a1", "c3b2", 0},
    };
    for (const Case& c : cases) {
        FixturePointer f = makeFixture(c.fen);
        Position* position = &f->context.position;
        Move move = findMove(&f->context, c.move);
        Move threat = packMove((c.threat[0] - 'a') + 8 * (c.threat[1] - '1'),
                               (c.threat[2] - 'a') + 8 * (c.threat[3] - '1'), 0);
        EXPECT_EQ(moveDefendsThreat(move, threat, position), c.defends) << c.fen << " " << c.move;
        EXPECT_EQ(fenText(position), std::string(c.fen)) << "the position is restored";
    }
}

// At every node of the perft walks, for every move handed out, the check
// test before the move agrees with the board after it.
TEST(CheckBeforeTheMove, AgreesWithTheBoardAfterIt) {
    for (const WalkPosition& p : walkPositions) {
        FixturePointer f = makeFixture(p.fen);
        int64_t moves = 0, checks = 0, failures = 0;
        // Called at each node of the walk. The counters are captured by reference and so add up
        // over the whole tree of one position.
        auto visit = [&](SearchContext* context) {
            Position* position = &context->position;
            StagedMoveList list;
            initSearchMoveList(&list, position, &context->plies[context->ply], nullptr, NO_MOVE,
                               !isNotInCheck(position));
            // One save serves the whole loop, because each move is unmade before the next is
            // fetched and the list goes on from the same position.
            savePlyState(context);
            Move move;
            while ((move = getNextMove(&list)) != NO_MOVE) {
                // Must run before the move is made, since it predicts the check from the board as
                // it stands.
                bool before = moveGivesCheck(position, move);
                makeMoveForActiveColor(context, move);
                // The turn has passed to the opponent, so being in check now means that the move
                // gave check.
                bool after = !isNotInCheck(position);
                unmakeMove(context);
                moves++;
                checks += after;
                // The increment runs for each mismatch, so failures holds the full number while
                // only the first five are printed. The move is already unmade, so the FEN shows
                // the position in which the prediction was wrong.
                if (before != after && failures++ < 5) {
                    ADD_FAILURE() << fenText(position) << " " << moveText(move);
                }
            }
        };
        // The visitor itself plays the moves of each node, one ply beyond the walk, so depth - 1
        // is enough to cover the moves down to p.depth.
        walkTree(&f->context, p.depth - 1, visit);
        EXPECT_EQ(failures, 0) << p.name;
        // Guards against an empty success: with no checks or too few moves visited, zero failures
        // would prove nothing.
        EXPECT_GT(checks, 0) << p.name;
        EXPECT_GT(moves, 1000) << p.name;
    }
}

// ---------------------------------------------------------------- the rules inside the node search

// The node search razors: far below alpha at depth 4 the node returns what
// the quiescence search on the razor window returns and searches nothing
// else. An evaluation cached at the ply by an earlier node is not used.
TEST(Razoring, AppliedByTheNodeSearch) {
    const char* fen = "4k3/8/8/8/8/8/q4PPP/6K1 w - - 0 1";
    FixturePointer q = makeFixture(fen);
    placeAtPly(&q->context, 1);
    int32_t t = 500 - razorMargin[2];
    PrincipalVariation line;
    int32_t expected = quiescenceSearch(&q->context, t - 1, t, 1, 0, 0, &line);
    ASSERT_LT(expected, t);

    FixturePointer f = makeFixture(fen);
    placeAtPly(&f->context, 1);
    f->context.plies[1].staticEval = 5000;
    f->context.plies[1].staticEvalValid = 1;
    EXPECT_EQ(searchNode(&f->context, 500, 501, 1, 4, 0, 0, &line, NO_MOVE), expected);
    EXPECT_EQ(f->context.nodeCount, q->context.nodeCount + 1);
}

// The node search tries the null move: up a queen off the PV at depth 8,
// the node returns what the null move returns and searches nothing else.
TEST(NullMove, AppliedByTheNodeSearch) {
    const char* fen = "4k3/8/8/8/Q7/8/5PPP/6K1 w - - 0 1";
    FixturePointer n = makeFixture(fen);
    placeAtPly(&n->context, 1);
    savePlyState(&n->context);
    NodeState node = makeNode(8);
    int32_t expected = 0;
    ASSERT_TRUE(tryNullMove(&n->context, &node, &expected));

    FixturePointer f = makeFixture(fen);
    placeAtPly(&f->context, 1);
    PrincipalVariation line;
    EXPECT_EQ(searchNode(&f->context, 0, 1, 1, 8, 0, 0, &line, NO_MOVE), expected);
    EXPECT_EQ(f->context.nodeCount, n->context.nodeCount + 1);
}

// The evaluation may lie up to the threat limit (20) below beta.
TEST(NullMove, EvaluationWithinTheThreatLimitOfBeta) {
    FixturePointer f = makeFixture("4k3/8/8/8/Q7/8/5PPP/6K1 w - - 0 1");
    placeAtPly(&f->context, 1);
    int32_t eval = getCachedStaticEval(&f->context, 1);
    NodeState node = makeNode(8);
    node.alpha = eval + 19;
    node.beta = eval + 20;
    EXPECT_TRUE(isNullMoveAllowed(&f->context, &node));
    node.alpha = eval + 20;
    node.beta = eval + 21;
    EXPECT_FALSE(isNullMoveAllowed(&f->context, &node));
}

// The reduction's column is the number of moves searched before the move.
TEST(Reductions, ColumnIsTheMovesSearchedBefore) {
    NodeState node = makeNode(32);
    MoveFacts facts = noFacts();
    for (int32_t moves : {2, 3, 9, 40}) {
        node.movesSearched = moves;
        EXPECT_EQ(getLateMoveReduction(&node, 0, &facts), nonPvReductionTable[16][moves]) << moves;
    }
    EXPECT_NE(nonPvReductionTable[16][2], nonPvReductionTable[16][3]);
}

// The null move leaves the ply record's captured piece as an earlier move
// set it; a capture on a1, the null move's square, is no recapture.
TEST(Extensions, NoRecaptureOnTheSquareOfTheNullMove) {
    FixturePointer f = makeFixture("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    SearchContext* context = &f->context;
    context->plies[0].capturedPiece = BLACK_ROOK;
    savePlyState(context);
    makeMoveForActiveColor(context, NULL_MOVE);
    NodeState node = makeNode(8);
    node.previousMove = NULL_MOVE;
    MoveFacts facts;
    getMoveFactsBeforeMove(context, &node, findMove(context, "a8a1"), false, STAGE_CAPTURES, &facts);
    EXPECT_TRUE(facts.captureOfPiece);
    EXPECT_FALSE(facts.recapture);
    EXPECT_FALSE(facts.pieceRecapture);
}

} // namespace
