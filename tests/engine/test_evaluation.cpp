/*
 * Checks the evaluation's lookup tables and masks, plus a few small helpers, against values
 * written out by hand or rebuilt from a simple rule. The tests share one fixture whose suite-wide
 * setup runs before the first of them; after that they only read the global tables, so they can
 * run in any order. Most expected bitboards come from a helper that turns a list of squares into a
 * set. Squares count from a1 = 0 along each rank to h8 = 63, so the lowest byte of a mask is rank
 * 1.
 */
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "engine/evaluation.h"
#include "tests/support.h"

namespace {

// Entries must lie in 0..63. The 64-bit constant is needed because a shift of a plain int could
// not reach the upper ranks. A repeated square changes nothing, and an empty list gives 0.
Bitboard squares(std::initializer_list<int32_t> list) {
    Bitboard set = 0;
    for (int32_t s : list) set |= 1ULL << s;
    return set;
}

class EvaluationTablesTest : public ::testing::Test {
protected:
    // Static because gtest calls it once for the whole suite, before any fixture object exists.
    static void SetUpTestSuite() { ensureModulesInitialized(); }
};

TEST_F(EvaluationTablesTest, KingDangerTable) {
    const int32_t start[21] = {0, 0, 0, 1, 2, 4, 5, 7, 10, 12, 16, 19, 23, 27, 31, 36, 40, 46, 51, 57, 64};
    for (int32_t i = 0; i < 21; i++) EXPECT_EQ(kingDangerTable[i], start[i]) << i;
    EXPECT_EQ(kingDangerTable[39], 243);
    // Entry 39 anchors this chain: 21 steps of 12 lead from 243 to 243 + 252 = 495 at entry 60.
    // The next step is only 5, to the ceiling of 500 that fills the rest.
    for (int32_t i = 40; i <= 60; i++) EXPECT_EQ(kingDangerTable[i], kingDangerTable[i - 1] + 12) << i;
    EXPECT_EQ(kingDangerTable[60], 495);
    for (int32_t i = 61; i < 100; i++) EXPECT_EQ(kingDangerTable[i], 500) << i;
}

TEST_F(EvaluationTablesTest, CopiedRowTables) {
    const int32_t kingDangerRank1[8] = {2, 0, 2, 5, 5, 2, 0, 2};
    const int32_t kingDangerRank3[8] = {7, 10, 12, 12, 12, 12, 10, 7};
    const int32_t centreRank4[8] = {1, 2, 3, 5, 5, 3, 2, 1};
    // makeSquare takes a zero-based file and rank, so rank argument 2 is rank 3 and 7 is rank 8.
    for (int32_t f = 0; f < 8; f++) {
        EXPECT_EQ(kingDangerBase[makeSquare(f, 0)], kingDangerRank1[f]);
        EXPECT_EQ(kingDangerBase[makeSquare(f, 2)], kingDangerRank3[f]);
        EXPECT_EQ(kingDangerBase[makeSquare(f, 7)], 15);
        EXPECT_EQ(centreProfile[makeSquare(f, 3)], centreRank4[f]);
        EXPECT_EQ(centreProfile[makeSquare(f, 0)], 0);
    }
    EXPECT_EQ(centreProfile[B2], 1);
    EXPECT_EQ(centreProfile[D7], 2);

    // Numbering the source by index shows where each entry lands: rows swap top to bottom while
    // files stay. C2 is square 10 (row 1, column 2) and receives entry 6 * 8 + 2 = 50, so a source
    // table can be written with rank 8 as its first row.
    int32_t source[64], target[64];
    for (int32_t i = 0; i < 64; i++) source[i] = i;
    copyTableRows(source, target);
    EXPECT_EQ(target[A8], 0);
    EXPECT_EQ(target[H8], 7);
    EXPECT_EQ(target[A1], 56);
    EXPECT_EQ(target[C2], 50);
}

TEST_F(EvaluationTablesTest, OutsideMenBonusClamped) {
    EXPECT_EQ(getOutsideMenBonus(0), 0);
    EXPECT_EQ(getOutsideMenBonus(3), 8);
    // The bonus already reaches its ceiling of 20 here; the larger arguments must return the same
    // value.
    EXPECT_EQ(getOutsideMenBonus(7), 20);
    EXPECT_EQ(getOutsideMenBonus(15), 20);
    EXPECT_EQ(getOutsideMenBonus(16), 20);
    EXPECT_EQ(getOutsideMenBonus(40), 20);
}

TEST_F(EvaluationTablesTest, PawnMasks) {
    // Front and attack spans start one rank ahead of the pawn. Support spans and pawnSpan include
    // the pawn's own rank, and pawnSpan also its own square.
    EXPECT_EQ(pawnFrontSpan[WHITE][E4], squares({E5, E6, E7, E8}));
    EXPECT_EQ(pawnFrontSpan[BLACK][E4], squares({E3, E2, E1}));
    EXPECT_EQ(pawnAttackSpan[WHITE][A6], squares({B7, B8}));
    EXPECT_EQ(pawnAttackSpan[BLACK][H3], squares({G2, G1}));
    EXPECT_EQ(pawnSupportSpan[WHITE][C3], squares({B1, B2, B3, D1, D2, D3}));
    EXPECT_EQ(pawnSupportSpan[BLACK][A7], squares({B7, B8}));
    EXPECT_EQ(pawnSpan[WHITE][B7], squares({A7, B7, C7, A8, B8, C8}));
    EXPECT_EQ(pawnSpan[BLACK][H2], squares({G2, H2, G1, H1}));
    EXPECT_EQ(adjacentFiles[A5], fileMask[1]);
    EXPECT_EQ(adjacentFiles[E2], fileMask[3] | fileMask[5]);
    EXPECT_EQ(kingNeighboursOnRank[H4], squares({G4}));
    EXPECT_EQ(kingNeighboursOnRank[D1], squares({C1, E1}));

    // A pawn on rank 7: the squares at king distance <= 1 on ranks 7 and 8.
    EXPECT_EQ(pawnSquare[WHITE][E7], squares({D7, E7, F7, D8, E8, F8}));
    EXPECT_EQ(pawnSquare[WHITE][A7], squares({A7, B7, A8, B8}));
    EXPECT_EQ(pawnSquare[BLACK][E2], squares({D2, E2, F2, D1, E1, F1}));
    // The radius is the number of ranks left to promotion, 6 from a2, with no allowance for the
    // double step. The h-file is 7 files away, so h2 and h8 fall outside while g8 is inside. Ranks
    // behind the pawn are excluded, hence no a1.
    EXPECT_EQ(pawnSquare[WHITE][A2] & rankMask[1], rankMask[1] & ~squareBit[H2]);
    EXPECT_TRUE(testSquare(pawnSquare[WHITE][A2], G8));
    EXPECT_FALSE(testSquare(pawnSquare[WHITE][A2], H8));
    EXPECT_FALSE(testSquare(pawnSquare[WHITE][A2], A1));
}

TEST_F(EvaluationTablesTest, KingAndRookMasks) {
    struct Case {
        int32_t square;
        Bitboard trap;
    };
    // The set runs from the square towards the centre, stopping at the c- or f-file, and is empty
    // for files c to f. The a8 and h7 cases show that it applies on any rank.
    const Case traps[] = {
        {D1, 0},
        {E1, 0},
        {A8, squares({B8, C8})},
        {A1, squares({B1, C1})},
        {B1, squares({C1})},
        {C1, 0},
        {F1, 0},
        {G1, squares({F1})},
        {H1, squares({F1, G1})},
        {H7, squares({F7, G7})},
    };
    for (const Case& c : traps) EXPECT_EQ(rookTrapSquares[c.square], c.trap) << c.square;

    EXPECT_EQ(castledKingSquares[WHITE], squares({A1, B1, C1, F1, G1, H1, A2, B2, G2, H2}));
    EXPECT_EQ(castledKingSquares[BLACK], squares({A8, B8, C8, F8, G8, H8, A7, B7, G7, H7}));
    // Each byte 0x3c has bits 2 to 5 set, files c to f. White's bytes are ranks 2 to 4, Black's
    // ranks 5 to 7.
    EXPECT_EQ(spaceArea[WHITE], 0x3c3c3c00ULL);
    EXPECT_EQ(spaceArea[BLACK], 0x003c3c3c00000000ULL);
    EXPECT_EQ(whiteHalf | blackHalf, ~0ULL);
    EXPECT_EQ(whiteHalf, rankMask[0] | rankMask[1] | rankMask[2] | rankMask[3]);
    EXPECT_EQ(centreFiles, fileMask[3] | fileMask[4]);
    EXPECT_EQ(centreRanks34, squares({C3, D3, E3, F3, C4, D4, E4, F4}));
    EXPECT_EQ(centreRanks56, squares({C5, D5, E5, F5, C6, D6, E6, F6}));
    EXPECT_EQ(rookFilesABGH, fileMask[0] | fileMask[1] | fileMask[6] | fileMask[7]);
    // These masks hold one bit per file, with bit 0 for the a-file: 0x05 is a and c, 0xa0 is f and
    // h.
    EXPECT_EQ(pawnFilesAC, 0x05ULL);
    EXPECT_EQ(pawnFilesFH, 0xa0ULL);
    EXPECT_EQ(pawnFilesAB, 0x03ULL);
    EXPECT_EQ(pawnFilesGH, 0xc0ULL);

    Bitboard zone = 0;
    // Pairs of file and first rank, both zero-based: the zone starts at rank 4, but at rank 6 on
    // the b- and g-files. Mirrored for Black, the b-file part ends at b3, so b4 is outside.
    const int32_t from[8][2] = {{0, 3}, {1, 5}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 5}, {7, 3}};
    for (const auto& f : from) {
        for (int32_t r = f[1]; r < 8; r++) zone |= squareBit[makeSquare(f[0], r)];
    }
    EXPECT_EQ(knightPairWinZone[WHITE], zone);
    EXPECT_EQ(knightPairWinZone[BLACK], mirrorBitboard(zone));
    EXPECT_TRUE(testSquare(knightPairWinZone[BLACK], B3));
    EXPECT_FALSE(testSquare(knightPairWinZone[BLACK], B4));

    // Mirroring swaps ranks and keeps files: e2 becomes e7, not d7.
    EXPECT_EQ(mirrorBitboard(squares({A1, E2, H8})), squares({A8, E7, H1}));
    EXPECT_EQ(mirrorBitboard(0), 0u);
}

TEST_F(EvaluationTablesTest, KingPawnSources) {
    // A pawn on the king's own square counts (it attacks two neighbours);
    // one that attacks only the king's square does not.
    EXPECT_EQ(kingPawnSources[G1][WHITE], squares({E1, F1, G1, H1}));
    EXPECT_EQ(kingPawnSources[E8][BLACK], squares({C8, D8, E8, F8, G8}));
    // A d3 pawn attacks c4 and e4; c4 does not touch the king and e4 is its own square, so d3 is
    // missing, as is f3. The e3 pawn hits d4 and f4 and counts.
    EXPECT_EQ(kingPawnSources[E4][WHITE],
              squares({C2, D2, E2, F2, G2, C3, E3, G3, C4, D4, E4, F4, G4}));
    EXPECT_EQ(kingPawnSources[A4][BLACK], squares({A4, B4, C4, A5, C5, A6, B6, C6}));
}

TEST_F(EvaluationTablesTest, MatingDriveTables) {
    // Near the centre the distance term is 0; in a corner the taxicab term is 0.
    EXPECT_EQ(cornerDriveDark[A1], 3 + 21);
    // The sums spell out distance from the centre, minus taxicab distance to the corner (weighted
    // by 3 here), plus a constant that keeps the result from going negative. From h1 to a1 is 7
    // steps, giving 3 - 21 + 21 = 3, against 24 on a1 itself.
    EXPECT_EQ(cornerDriveDark[H1], 3 - 3 * 7 + 21);
    EXPECT_EQ(cornerDriveLight[H1], 3 + 21);
    EXPECT_EQ(cornerDriveLight[A1], 3 - 3 * 7 + 21);
    EXPECT_EQ(cornerDriveDark[E4], 0 - 3 * 7 + 21);
    EXPECT_EQ(cornerDriveAny[A8], 3 + 6);
    EXPECT_EQ(cornerDriveAny[D5], 0 - 6 + 6);
    // The centre term uses king distance: b3 is 2 files from d3, so 2. The nearest corner is a1,
    // at 1 + 2 = 3 steps, which gives 5.
    EXPECT_EQ(cornerDriveAny[B3], 2 - 3 + 6);
}

TEST_F(EvaluationTablesTest, AttackBonusTables) {
    struct Case {
        // Points to rows of 16 entries, so one case list can cover both tables, indexed by
        // attacker and then target.
        const int32_t (*table)[16];
        int32_t attacker, target, opening, endgame;
    };
    const Case cases[] = {
        {lineTargetBonus, WHITE_ROOK, WHITE_KING, 3, 5},
        {lineTargetBonus, WHITE_ROOK, BLACK_QUEEN, 10, 20},
        {lineTargetBonus, WHITE_BISHOP, BLACK_ROOK, 15, 25},
        {lineTargetBonus, WHITE_QUEEN, WHITE_PAWN, 1, 2},
        {lineTargetBonus, WHITE_ROOK, WHITE_PAWN, 0, 0},
        {lineTargetBonus, WHITE_QUEEN, BLACK_QUEEN, 0, 0},
        // Black rows: the white row with the target colours exchanged.
        {lineTargetBonus, BLACK_ROOK, BLACK_KING, 3, 5},
        {lineTargetBonus, BLACK_BISHOP, WHITE_ROOK, 15, 25},
        {lineTargetBonus, BLACK_QUEEN, BLACK_PAWN, 1, 2},
        {lineTargetBonus, BLACK_ROOK, WHITE_KING, 0, 0},
        {threatBonus, WHITE_KNIGHT, BLACK_ROOK, 8, 10},
        {threatBonus, WHITE_BISHOP, BLACK_KNIGHT, 5, 5},
        {threatBonus, WHITE_ROOK, BLACK_PAWN, 2, 3},
        {threatBonus, WHITE_QUEEN, BLACK_PAWN, 1, 1},
        {threatBonus, WHITE_PAWN, BLACK_ROOK, -8, -11},
        {threatBonus, WHITE_PAWN, BLACK_KNIGHT, -5, -8},
        {threatBonus, WHITE_KNIGHT, WHITE_ROOK, 0, 0},
        {threatBonus, BLACK_PAWN, WHITE_QUEEN, -8, -11},
        {threatBonus, BLACK_PAWN, WHITE_BISHOP, -5, -8},
        {threatBonus, BLACK_KNIGHT, WHITE_ROOK, 8, 10},
        {threatBonus, BLACK_ROOK, WHITE_QUEEN, 8, 10},
        {threatBonus, BLACK_ROOK, BLACK_QUEEN, 0, 0},
        {threatBonus, WHITE_KING, BLACK_QUEEN, 0, 0},
    };
    for (const Case& c : cases) {
        // One integer packs both scores. The negative pawn cases also check that each half unpacks
        // with its own sign.
        int32_t v = c.table[c.attacker][c.target];
        EXPECT_EQ(getOpeningScore(v), c.opening) << c.attacker << " " << c.target;
        EXPECT_EQ(getEndgameScore(v), c.endgame) << c.attacker << " " << c.target;
    }
    // Counting every non-zero entry catches stray values in pairs the case list does not name. The
    // two tables together hold 43 per colour, 86 in all.
    int32_t nonZero = 0;
    for (int32_t c = 0; c < 16; c++) {
        for (int32_t t = 0; t < 16; t++) nonZero += (lineTargetBonus[c][t] != 0) + (threatBonus[c][t] != 0);
    }
    EXPECT_EQ(nonZero, 2 * (23 + 20));
}

} // namespace
