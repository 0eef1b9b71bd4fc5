// Pawn structure: the pawn sets, the structure score, the pawn cache and the
// passed pawns. Values are worked out by hand from the rules; the comments
// give the sums.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/evaluation_support.h"

namespace {

using evaltest::Caches;
using evaltest::positionFromFen;
using evaltest::readTerm;
using evaltest::squares;

class PawnStructureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { evaltest::initializeModules(); }
    Caches caches_;
};

EvaluationState structureOf(const char* fen) {
    Position position = positionFromFen(fen);
    EvaluationState state{};
    evaluatePawnStructure(&position, &state);
    return state;
}

int32_t structureScore(const char* fen) {
    Position position = positionFromFen(fen);
    EvaluationState state{};
    evaluatePawnStructure(&position, &state);
    evaluateWeakPawns(&position, &state);
    return state.score;
}

TEST_F(PawnStructureTest, PawnSets) {
    using Field = Bitboard (EvaluationState::*)[2];
    struct Case {
        const char* fen;
        const char* what;
        Field field;
        int32_t color;
        Bitboard expected;
    };
    const char* twoOnOneFile = "4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1";
    const char* candidate = "4k3/8/2p5/8/PP6/8/8/4K3 w - - 0 1";
    const char* blockedChain = "4k3/8/4p3/4P3/3P4/8/8/4K3 w - - 0 1";
    const char* shadow = "4k3/8/4p3/3p1p2/8/4P3/8/4K3 w - - 0 1";
    const char* doubleStep = "4k3/8/8/8/1P6/8/P7/4K3 w - - 0 1";
    const char* noDoubleStep = "4k3/8/8/1p6/1P6/8/P7/4K3 w - - 0 1";
    const char* reach = "4k3/8/8/3p4/8/5P2/4P3/4K3 w - - 0 1";
    const Case cases[] = {
        {twoOnOneFile, "e5 doubled", &EvaluationState::doubledPawns, WHITE, squares({E5})},
        {twoOnOneFile, "only the front pawn passed", &EvaluationState::passedPawns, WHITE, squares({E5})},
        {twoOnOneFile, "front fill", &EvaluationState::pawnFrontFill, WHITE, squares({E4, E5, E6, E7, E8})},
        {twoOnOneFile, "rear fill", &EvaluationState::pawnRearFill, WHITE, squares({E1, E2, E3, E4})},
        {twoOnOneFile, "both weak", &EvaluationState::weakPawns, WHITE, squares({E4, E5})},
        {twoOnOneFile, "no candidate", &EvaluationState::candidatePawns, WHITE, 0},
        // b4 is in the span of c6 and beside a4; a4 is passed.
        {candidate, "a4 passed", &EvaluationState::passedPawns, WHITE, squares({A4})},
        {candidate, "b4 candidate", &EvaluationState::candidatePawns, WHITE, squares({B4})},
        {candidate, "connected", &EvaluationState::connectedPawns, WHITE, squares({A4, B4})},
        {candidate, "c6 weak", &EvaluationState::weakPawns, BLACK, squares({C6})},
        {candidate, "c6 not passed", &EvaluationState::passedPawns, BLACK, 0},
        {candidate, "black front fill", &EvaluationState::pawnFrontFill, BLACK,
         squares({C6, C5, C4, C3, C2, C1})},
        {candidate, "black rear fill", &EvaluationState::pawnRearFill, BLACK, squares({C7, C8})},
        {blockedChain, "e5 blocked chain", &EvaluationState::blockedChainPawns, WHITE, squares({E5})},
        {blockedChain, "no black chain on rank 6", &EvaluationState::blockedChainPawns, BLACK, 0},
        {blockedChain, "nothing passed", &EvaluationState::passedPawns, WHITE, 0},
        // d5 and f5, both defended by e6, attack e4 together.
        {shadow, "shadow below e4", &EvaluationState::chainShadow, WHITE, squares({E4, E3, E2, E1})},
        {shadow, "e3 weak", &EvaluationState::weakPawns, WHITE, squares({E3})},
        {shadow, "black candidates", &EvaluationState::candidatePawns, BLACK, squares({D5, F5})},
        {shadow, "black connected", &EvaluationState::connectedPawns, BLACK, squares({D5, F5})},
        {shadow, "e6 steps beside d5 and f5", &EvaluationState::weakPawns, BLACK, 0},
        // a2 reaches a4 beside b4 by a double step over a3; b4 lies in the
        // attack span of a2.
        {doubleStep, "a2 not weak", &EvaluationState::weakPawns, WHITE, 0},
        {noDoubleStep, "a4 attacked: a2 weak", &EvaluationState::weakPawns, WHITE, squares({A2})},
        {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", "white holes", &EvaluationState::holes, WHITE, squares({D3, D4})},
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", "black holes", &EvaluationState::holes, BLACK, squares({E5, E6})},
        {"4k3/8/8/3p4/8/8/3PP3/4K3 w - - 0 1", "holes beside a pawn's span", &EvaluationState::holes, WHITE, 0},
        // Single and double steps of e2 (e4 attacked by d5 but defended by
        // f3), single step of f3.
        {reach, "attack reach", &EvaluationState::pawnAttackReach, WHITE,
         squares({D3, F3, D4, F4, D5, F5, E4, G4, E5, G5})},
        {"4k3/8/8/3p4/8/8/4P3/4K3 w - - 0 1", "e4 unsafe", &EvaluationState::pawnAttackReach, WHITE,
         squares({D3, F3, D4, F4})},
        {"4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e3 unsafe", &EvaluationState::pawnAttackReach, WHITE,
         squares({D3, F3})},
        {reach, "pawn attacks", &EvaluationState::pawnAttacks, WHITE, squares({D3, F3, E4, G4})},
        // e3 is attacked by d4 and defended by f2: e2 may step there, but
        // not cross it to e4; f2 reaches f3 and f4.
        {"4k3/8/8/8/3p4/8/4PP2/4K3 w - - 0 1", "no double step over an attacked square",
         &EvaluationState::pawnAttackReach, WHITE, squares({D3, F3, E3, G3, D4, F4, E4, G4, E5, G5})},
        {reach, "black pawn attacks", &EvaluationState::pawnAttacks, BLACK, squares({C4, E4})},
        // d4 is in the span of e6 and beside e4; e4 has e6 in front of it.
        {"4k3/8/4p3/8/3PP3/8/8/4K3 w - - 0 1", "no candidate with an enemy pawn in front",
         &EvaluationState::candidatePawns, WHITE, squares({D4})},
        // e3 stands beside d3 but behind e4.
        {"4k3/8/8/8/4P3/3PP3/8/4K3 w - - 0 1", "no candidate behind an own pawn", &EvaluationState::candidatePawns,
         WHITE, 0},
        {"4k3/4p3/4P3/3P4/8/8/8/4K3 w - - 0 1", "blocked chain on rank 6", &EvaluationState::blockedChainPawns,
         WHITE, squares({E6})},
        {"4k3/8/8/4p3/4P3/3P4/8/4K3 w - - 0 1", "no blocked chain on rank 4", &EvaluationState::blockedChainPawns,
         WHITE, 0},
        {"4k3/3p4/4p3/4P3/3P4/8/8/4K3 w - - 0 1", "no blocked chain in the span of d7",
         &EvaluationState::blockedChainPawns, WHITE, 0},
        {"4k3/8/4p3/4Pp2/3P4/8/8/4K3 w - - 0 1", "no blocked chain beside f5", &EvaluationState::blockedChainPawns,
         WHITE, 0},
        {"4k3/8/4p3/4P3/8/8/8/4K3 w - - 0 1", "no blocked chain undefended", &EvaluationState::blockedChainPawns,
         WHITE, 0},
        // b4 would step from b3 only over a5's reach; b3 is weak.
        {"4k3/8/8/P7/8/1P6/8/4K3 w - - 0 1", "no double step from rank 3", &EvaluationState::weakPawns, WHITE,
         squares({B3})},
        // c3 is attacked by b4, so c2 cannot double-step to c4 beside d4.
        {"4k3/8/8/8/1p1P4/8/2P5/4K3 w - - 0 1", "double step over an attacked square", &EvaluationState::weakPawns,
         WHITE, squares({C2})},
        // b4 beside c4 holds a pawn, of either colour.
        {"4k3/8/8/8/1pP5/1P6/8/4K3 w - - 0 1", "step square held by a black pawn", &EvaluationState::weakPawns,
         WHITE, squares({B3})},
        {"4k3/8/8/8/1PP5/1P6/8/4K3 w - - 0 1", "step square held by a white pawn", &EvaluationState::weakPawns,
         WHITE, squares({B3})},
        // d5 and f5 attack e4 together but are not defended.
        {"4k3/8/8/3p1p2/8/4P3/8/4K3 w - - 0 1", "no shadow of undefended pawns", &EvaluationState::chainShadow,
         WHITE, 0},
        // e4 lies in the attack span of d3.
        {"4k3/8/4p3/3p1p2/8/3P4/8/4K3 w - - 0 1", "no shadow in the own span", &EvaluationState::chainShadow,
         WHITE, 0},
        // d4 lies behind the black pawn d3 (as black sees it).
        {"4k3/8/8/8/8/3p4/3P4/4K3 w - - 0 1", "no hole behind a black pawn", &EvaluationState::holes, WHITE, 0},
    };
    for (const Case& c : cases) {
        EvaluationState state = structureOf(c.fen);
        EXPECT_EQ((state.*c.field)[c.color], c.expected) << c.what << " in " << c.fen;
    }
}

TEST_F(PawnStructureTest, PawnPlayAndWeights) {
    EvaluationState chain = structureOf("4k3/8/4p3/4P3/3P4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(chain.pawnPlay[WHITE], 1);   // the blocked chain pawn
    EXPECT_EQ(chain.pawnPlay[BLACK], 0);
    EXPECT_EQ(structureOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1").pawnPlay[WHITE], 0);
    EXPECT_EQ(structureOf("4k3/8/8/8/8/8/P7/4K3 w - - 0 1").pawnPlay[WHITE], 1);   // a passed pawn
    EvaluationState candidate = structureOf("4k3/8/p7/8/PP6/8/8/4K3 w - - 0 1");
    EXPECT_EQ(candidate.pawnPlay[WHITE], 1);   // the candidate b4 alone
    EXPECT_EQ(candidate.pawnPlay[BLACK], 0);

    // e4 (light) is rammed by e5 and counts twice; d4 is dark.
    EvaluationState s = structureOf("4k3/8/8/4p3/3PP3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(s.pawnWeightLight[WHITE], 10);
    EXPECT_EQ(s.pawnWeightDark[WHITE], 5);
    EXPECT_EQ(s.pawnWeightLight[BLACK], 0);
    EXPECT_EQ(s.pawnWeightDark[BLACK], 10);

    // Only an enemy pawn in front doubles the weight: e3 (dark) 3, e4
    // (light) 5.
    EvaluationState doubled = structureOf("4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1");
    EXPECT_EQ(doubled.pawnWeightLight[WHITE], 5);
    EXPECT_EQ(doubled.pawnWeightDark[WHITE], 3);
}

TEST_F(PawnStructureTest, StructureScores) {
    struct Case {
        const char* fen;
        int32_t opening, endgame;
        const char* why;
    };
    const Case cases[] = {
        // a4: weak, isolated, not exposed (doubled) -10/-12; a3: isolated
        // and exposed -15/-18; a4 doubled -5/-17.
        {"4k3/8/8/8/P7/P7/8/4K3 w - - 0 1", -30, -47, "a3 and a4"},
        // e5 -16/-14 (doubled, so not exposed), e4 -24/-21, doubled -9/-19.
        {"4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1", -49, -54, "e4 and e5"},
        // b4 candidate +5/11, connected a4 +4, b4 +5; c6 weak, isolated and
        // exposed: +24/21 for white.
        {"4k3/8/2p5/8/PP6/8/8/4K3 w - - 0 1", 38, 32, "candidate"},
        // e3 weak and isolated, not exposed, in the shadow: -(16+2)/-(14+3);
        // candidates d5, f5: -5/11 each; connected d5, f5: -6, -5.
        {"4k3/8/4p3/3p1p2/8/4P3/8/4K3 w - - 0 1", -39, -39, "chain shadow"},
        // The mirrored structure scores the opposite.
        {"4k3/8/4p3/8/3P1P2/4P3/8/4K3 w - - 0 1", 39, 39, "mirrored chain shadow"},
        // b4 candidate against a5 and c5, supported by a3 and c3 and
        // defended by both: +5/11; b4 connected +5; a5 and c5 weak, isolated,
        // not exposed: +10/12 +16/14 for white.
        {"4k3/8/8/p1p5/1P6/P1P5/8/4K3 w - - 0 1", 36, 37, "supported candidate"},
        // Without c3 the candidate lacks support: no bonus; c5 is now
        // exposed: +24/21.
        {"4k3/8/8/p1p5/1P6/P7/8/4K3 w - - 0 1", 39, 33, "unsupported candidate"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, "no pawns"},
        // c3 weak, not isolated (d5), exposed: -19/-18.
        {"4k3/8/8/3P4/8/2P5/8/4K3 w - - 0 1", -19, -18, "backward and exposed"},
        // c3 now has c6 in front: -13/-12; c6 weak, isolated, not exposed:
        // +16/14 for white; the candidate d5 is attacked by c6 and not
        // defended: no bonus.
        {"4k3/8/2p5/3P4/8/2P5/8/4K3 w - - 0 1", 3, 2, "backward, not exposed"},
        // b4 supported (a2, c2 against a5, c5) but attacked twice and not
        // defended: no bonus; a5 +10/12, c5 +16/14 for white.
        {"4k3/8/8/p1p5/1P6/8/P1P5/4K3 w - - 0 1", 26, 26, "candidate supported, not defended"},
        // b4 defended by a3 against a5, but a5 and c6 outnumber a3: no bonus;
        // b4 connected +5; a5 +10/12, c6 isolated and exposed +24/21.
        {"4k3/8/2p5/p7/1P6/P7/8/4K3 w - - 0 1", 39, 33, "candidate defended, not supported"},
    };
    for (const Case& c : cases) {
        int32_t score = structureScore(c.fen);
        EXPECT_EQ(getOpeningScore(score), c.opening) << c.why;
        EXPECT_EQ(getEndgameScore(score), c.endgame) << c.why;
    }
}

// ---------------------------------------------------------------- cache

TEST_F(PawnStructureTest, CacheHitCopiesEveryCachedField) {
    Position position = positionFromFen("4k3/8/2p5/8/PP6/8/8/4K3 w - - 0 1");
    PawnStructureEntry* entry = &caches_.pawn[position.pawnHashValue & (PAWN_CACHE_SIZE - 1)];
    // A miss computes and stores.
    EvaluationState computed{};
    loadPawnStructure(&position, &computed, caches_.pawn.get());
    EXPECT_EQ(entry->key, position.pawnHashValue);
    EXPECT_EQ(entry->score, computed.score);
    for (int32_t c = WHITE; c <= BLACK; c++) {
        EXPECT_EQ(entry->pawnAttacks[c], computed.pawnAttacks[c]);
        EXPECT_EQ(entry->passedPawns[c], computed.passedPawns[c]);
        EXPECT_EQ(entry->holes[c], computed.holes[c]);
        EXPECT_EQ(entry->pawnAttackReach[c], computed.pawnAttackReach[c]);
        EXPECT_EQ(entry->pawnPlay[c], computed.pawnPlay[c]);
        EXPECT_EQ(entry->pawnWeightLight[c], computed.pawnWeightLight[c]);
        EXPECT_EQ(entry->pawnWeightDark[c], computed.pawnWeightDark[c]);
    }
    // A hit copies whatever the entry holds, field by field.
    for (int32_t c = WHITE; c <= BLACK; c++) {
        entry->pawnAttacks[c] = 0x101 + c;
        entry->passedPawns[c] = 0x202 + c;
        entry->holes[c] = 0x303 + c;
        entry->pawnAttackReach[c] = 0x404 + c;
        entry->pawnPlay[c] = (uint8_t)(5 + c);
        entry->pawnWeightLight[c] = 60 + c;
        entry->pawnWeightDark[c] = 70 + c;
    }
    entry->score = packScore(-11, 22);
    EvaluationState hit{};
    loadPawnStructure(&position, &hit, caches_.pawn.get());
    for (int32_t c = WHITE; c <= BLACK; c++) {
        EXPECT_EQ(hit.pawnAttacks[c], (Bitboard)(0x101 + c));
        EXPECT_EQ(hit.passedPawns[c], (Bitboard)(0x202 + c));
        EXPECT_EQ(hit.holes[c], (Bitboard)(0x303 + c));
        EXPECT_EQ(hit.pawnAttackReach[c], (Bitboard)(0x404 + c));
        EXPECT_EQ(hit.pawnPlay[c], 5 + c);
        EXPECT_EQ(hit.pawnWeightLight[c], 60 + c);
        EXPECT_EQ(hit.pawnWeightDark[c], 70 + c);
    }
    EXPECT_EQ(hit.score, packScore(-11, 22));

    resetPawnCache(caches_.pawn.get());
    for (int32_t i = 0; i < PAWN_CACHE_SIZE; i++) ASSERT_EQ(caches_.pawn[i].key, 0u) << i;
    EvaluationState again{};
    loadPawnStructure(&position, &again, caches_.pawn.get());
    EXPECT_EQ(again.score, computed.score);
}

TEST_F(PawnStructureTest, PawnlessPositionNeverServedFromCache) {
    Position position = positionFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    ASSERT_EQ(position.pawnHashValue, 0u);
    // An entry with key 0 (a cleared cache holds nothing else) is not read.
    PawnStructureEntry* entry = &caches_.pawn[0];
    entry->key = 0;
    entry->score = packScore(99, 99);
    entry->pawnAttacks[WHITE] = ~0ULL;
    entry->pawnPlay[BLACK] = 1;
    EvaluationState state{};
    loadPawnStructure(&position, &state, caches_.pawn.get());
    EXPECT_EQ(state.score, 0);
    EXPECT_EQ(state.pawnAttacks[WHITE], 0u);
    EXPECT_EQ(state.pawnPlay[BLACK], 0);
}

// ---------------------------------------------------------------- passed pawns

TEST_F(PawnStructureTest, PassedPawnTerms) {
    struct Case {
        const char* fen;
        int32_t opening, endgame;
        int32_t danger;   // the larger of the two values of the passer
        const char* why;
    };
    const Case cases[] = {
        // d7 against a bare king: unstoppable 0/800; a = 20, f = 124,
        // e = 260: 20*20*124/256 = 193, 260*124/256 = 125.
        {"8/3P4/8/8/8/8/8/K6k w - - 0 1", 193, 925, 193, "seventh-rank passer"},
        // e5, white to move: a8 is outside the square of e5: unstoppable
        // 0/241; a = 6, e = 100: 58 / 48.
        {"k7/8/8/4P3/8/8/8/N6K w - - 0 1", 58, 289, 58, "square, white to move"},
        // Black to move: the square of e4 holds a8. e = 100 + 6*6*4 - 4*6*5
        // = 124; free path, not all defended +16a, no white men +a: 226;
        // 226*124/256 = 109.
        {"k7/8/8/4P3/8/8/8/N6K b - - 0 1", 58, 109, 109, "square, black to move"},
        // A rook file against a rook: f = 118, a = 12, e = 170 + 0; a7
        // attacked by the rook and a8 held: +8a +a = 278; -278/4: 209;
        // 20*12*118/256 = 110, 209*118/256 = 96.
        {"r3k3/8/P7/8/8/8/8/4K3 w - - 0 1", 110, 96, 110, "rook file against a rook"},
        // A rook behind the pawn attacks the whole path: f = 118, a = 6,
        // e = 100 + 36*4 - 24*4 = 148; +8a + a = 202: 55 / 93.
        {"7k/8/8/3P4/8/8/7K/3r4 w - - 0 1", 55, 93, 93, "rook behind the pawn"},
        // The same rook elsewhere leaves the path free: +16a + a = 250: 115.
        {"7k/8/8/3P4/8/8/7K/r7 w - - 0 1", 55, 115, 115, "rook not behind"},
        // King beside the pawn near promotion (black to move, so the square
        // test fails): unstoppable 0/481; a = 12, e = 170: 116 / 82.
        {"5k2/3K4/4P3/8/8/8/8/8 b - - 0 1", 116, 563, 116, "king beside the pawn"},
        // The king escorts c5 (black has no pawn play): unstoppable 0/241.
        {"8/2K5/4k3/2P5/8/8/8/8 b - - 0 1", 58, 289, 58, "escorting king"},
        // Below, a pawn on the fifth rank has a = 6 and e = 100 before the
        // king terms. Ke7 defends d6, d7 and d8; black has a king and a
        // knight: f = 121, e = 100 + 36*5 - 24*1 + 20a + a = 382: 56 / 180.
        {"8/4K3/8/3P4/8/8/8/k6n w - - 0 1", 56, 180, 180, "path free and defended"},
        // Ra6 attacks d6, which Kc5 defends; d7, d8 are not defended:
        // f = 118, e = 100 + 36*5 - 24*1 + 12a + a = 334: 55 / 153.
        {"8/8/r7/2KP4/8/8/8/7k w - - 0 1", 55, 153, 153, "attacked squares defended"},
        // Ke8 attacks d7 and d8, which nothing defends: f = 121,
        // e = 100 + 36*2 - 24*5 + 8a + a = 106: 56 / 50.
        {"4k3/8/8/3P4/8/8/8/K6n w - - 0 1", 56, 50, 56, "path attacked by the king"},
        // A queen behind the pawn attacks the whole path: f = 112,
        // e = 100 + 36*4 - 24*4 + 8a + a = 202: 52 / 88.
        {"7k/8/8/3P4/8/8/7K/3q4 w - - 0 1", 52, 88, 88, "queen behind the pawn"},
        // With the kings on h8 and h2, e = 100 + 36*4 - 24*4 = 148 before the
        // path terms. Rd1 stops at Nd3, though Bf7 attacks d5: the path is
        // free: f = 115, e = 148 + 16a + a = 250: 53 / 112.
        {"7k/5b2/8/3P4/8/3N4/7K/3r4 w - - 0 1", 53, 112, 112, "rook behind another man"},
        // Nd8 stands on the path: f = 121, e = 148 + 8a + a = 202: 56 / 95.
        {"3n3k/8/8/3P4/8/8/7K/8 w - - 0 1", 56, 95, 95, "black man on the path"},
        // Nd6 blocks the pawn: no path terms, e = 148: 56 / 69.
        {"7k/8/3n4/3P4/8/8/7K/8 w - - 0 1", 56, 69, 69, "square in front held"},
        // Rd8 keeps the pawn from being unstoppable and takes the +a away:
        // f = 124, e = 148 + 16a = 244: 58 / 118.
        {"3R3k/8/8/3P4/8/8/7K/8 w - - 0 1", 58, 118, 118, "own man on the path"},
        // c5 and d5 side by side, each +20*3: d5 e = 184 + 16a + a + 60
        // = 346, c5 e = 160 + 16a + a + 60 = 322: 56 + 56 / 163 + 152.
        {"8/8/8/2PP4/8/8/7K/k6n w - - 0 1", 112, 315, 163, "pawns side by side"},
        // d5 defended by c4: e = 184 + 16a + a + 12*3 = 322: 56 / 152; c4
        // (a = 2): e = 50 + 12*4 - 8*5 + 16a + a = 92: 18 / 43.
        {"8/8/8/3P4/2P5/8/7K/k6n w - - 0 1", 74, 195, 152, "passer defended by a pawn"},
        // A rook's pawn against a lone knight: f = 121, e = 100 + 36*5
        // - 24*7 + 16a + a = 214, + 214/4 = 267: 56 / 126.
        {"8/8/8/P7/8/8/7K/k6n w - - 0 1", 56, 126, 126, "rook's pawn against a knight"},
        // Against a rook and a knight the rook counts: f = 115, e = 214
        // - 214/4 = 161: 53 / 72.
        {"8/8/8/P7/8/8/7K/k5rn w - - 0 1", 53, 72, 72, "rook's pawn against a rook and a knight"},
        // Against a queen, which attacks a8: f = 112, e = 100 + 36*5 - 24*7
        // + 8a + a = 166, - 166/4 = 125: 52 / 54.
        {"8/8/8/P7/8/8/7K/k6q w - - 0 1", 52, 54, 52, "rook's pawn against a queen"},
        // Ke7 on the stop square (a = 12): e = 170 + 0 - 48*6 = -118;
        // -118*124/256 truncates to -57.
        {"8/4k3/4P3/8/8/8/8/K7 w - - 0 1", 116, -57, 116, "negative endgame value"},
        // Kd8 is two squares from e6: not beside the pawn, and no escort
        // from the back rank. a = 12, f = 124, e = 170 + 72*2 - 48*1, the
        // path e7, e8 free and defended by the king: + 20a + a = 518:
        // 116 / 250.
        {"3K4/8/4P3/6k1/8/8/8/8 b - - 0 1", 116, 250, 250, "king two squares from the pawn"},
        // Ka7 stands on the rook file: not unstoppable. e = 170 + 72*2 - 0,
        // no path terms (a7 is held): 116 / 152.
        {"8/K7/P1k5/8/8/8/8/8 w - - 0 1", 116, 152, 152, "king on the rook file"},
        // Kd6 is beside e5 but two squares from e8; it would escort the pawn,
        // but black has the candidate b5: not unstoppable. e = 100 + 36*2
        // - 24*1 + 16a + a = 250: 58 / 121.
        {"8/8/3K2k1/pp2P3/8/P7/8/8 w - - 0 1", 58, 121, 121, "escort against pawn play"},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EvaluationState before = evaltest::runStepsThrough(8, &position, &caches_);
        EvaluationState state{};
        int32_t term = readTerm(9, &position, &caches_, &state);
        EXPECT_EQ(getOpeningScore(term), c.opening) << c.why;
        EXPECT_EQ(getEndgameScore(term), c.endgame) << c.why;
        // King safety set kingDanger first; a passer raises the opponent's.
        EXPECT_EQ(state.kingDanger[BLACK], std::max(before.kingDanger[BLACK], c.danger)) << c.why;
        EXPECT_EQ(state.kingDanger[WHITE], before.kingDanger[WHITE]) << c.why;
    }
}

TEST_F(PawnStructureTest, KingEscortingPawn) {
    struct Case {
        const char* fen;
        int32_t square, color;
        bool expected;
    };
    const Case cases[] = {
        {"8/2K5/4k3/2P5/8/8/8/8 b - - 0 1", C5, WHITE, true},
        // The defending king next to the pawn, black to move, the own king
        // two squares away.
        {"8/2K5/8/2Pk4/8/8/8/8 b - - 0 1", C5, WHITE, false},
        // The same with white to move.
        {"8/2K5/8/2Pk4/8/8/8/8 w - - 0 1", C5, WHITE, true},
        // Not strictly ahead of the pawn.
        {"8/8/1KP5/8/8/8/8/7k w - - 0 1", C6, WHITE, false},
        // Too far to the side.
        {"8/4K3/8/2P5/8/8/8/7k w - - 0 1", C5, WHITE, false},
        // A rook's pawn: rank 7 or 8 and exactly one file away.
        {"8/1K6/8/P7/8/8/8/7k w - - 0 1", A5, WHITE, true},
        {"8/K7/8/P7/8/8/8/7k w - - 0 1", A5, WHITE, false},
        // Black mirrored.
        {"8/8/8/8/2pK4/8/2k5/8 w - - 0 1", C4, BLACK, false},
        {"8/8/8/8/2p5/4K3/2k5/8 w - - 0 1", C4, BLACK, true},
        // A rook's pawn with the king on rank 6.
        {"8/8/1K6/P7/8/8/8/7k w - - 0 1", A5, WHITE, false},
        // The king on rank 5, ahead of c4.
        {"8/8/8/2K5/2P5/8/8/7k w - - 0 1", C4, WHITE, false},
        // The king three and four squares from the pawn.
        {"8/2K5/8/8/2P5/8/8/7k w - - 0 1", C4, WHITE, false},
        {"8/2K5/8/8/8/2P5/8/7k w - - 0 1", C3, WHITE, false},
        // The defending king next to the pawn, black to move, the own king
        // next to it too.
        {"8/8/2K5/2P5/1k6/8/8/8 b - - 0 1", C5, WHITE, true},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(isKingEscortingPawn(&position, c.square, c.color), c.expected) << c.fen;
    }
}

} // namespace
