// Piece evaluation: the value of the pieces step, worked out by hand for
// small positions (the comments give the sums), and the attack maps, line
// sources, threat and king-attack counters it leaves in the record.
#include <gtest/gtest.h>

#include "tests/engine/evaluation_support.h"

namespace {

using evaltest::Caches;
using evaltest::positionFromFen;
using evaltest::readTerm;
using evaltest::squares;

constexpr int32_t PIECES_STEP = 4;

class PiecesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { evaltest::initializeModules(); }

    EvaluationState afterPieces(const char* fen) {
        Position position = positionFromFen(fen);
        EvaluationState state{};
        readTerm(PIECES_STEP, &position, &caches_, &state);
        return state;
    }

    Caches caches_;
};

TEST_F(PiecesTest, PieceTerms) {
    struct Case {
        const char* fen;
        int32_t opening, endgame;
        const char* why;
    };
    const Case cases[] = {
        // Rd4: mobility 13 x 2/4, both knights once as targets 4/5, open file
        // 20/20 = 50/77. Nd7: 4 squares below it 24/32; Na4: 2 squares 12/16.
        {"7k/3n4/8/8/n2R4/8/8/7K w - - 0 1", 14, 29, "two knights attacked by one rook"},
        // Ra1 has no free square: -48/-48 and nothing else.
        {"7k/8/8/8/8/8/P7/RK6 w - - 0 1", -48, -48, "rook boxed in by its king"},
        // Ra1 boxed in by a knight: -12/-12; Nb1: 3 squares above 18/24.
        {"7k/8/8/8/8/8/P7/RN2K3 w - - 0 1", 6, 12, "rook boxed in by a knight"},
        // Ne5 defended by d4, out of reach of c6, attacking c6: mobility 4
        // squares 24/32, outpost 11/13 + 3/3, target pawn 3/4.
        {"6k1/8/2p5/4N3/3P4/8/8/6K1 w - - 0 1", 41, 52, "knight outpost on e5"},
        // Ne4 defended by d3 attacking c5: 24/32 + 9/11 + 3/3 + 3/4.
        {"6k1/8/8/2p5/4N3/3P4/8/6K1 w - - 0 1", 39, 50, "knight outpost on e4"},
        // Rd1: 12 free squares 24/48, open file without pawns 20/20.
        {"6k1/8/8/8/8/8/8/3R2K1 w - - 0 1", 44, 68, "open file"},
        // Rd1 against an undefended d6: 10 squares 20/40, the hole d5 in its
        // attacks 2/2, target 2/3, half open file 10/10.
        {"6k1/8/3p4/8/8/8/8/3R2K1 w - - 0 1", 34, 55, "pawn above on the file"},
        // Rd1 against d6 defended by c7: 9 squares 18/36 (d6 is attacked
        // by a pawn), the open file 8/0.
        {"6k1/2p5/3p4/8/8/8/8/3R2K1 w - - 0 1", 26, 36, "pawn defended on the file"},
        // Rd1 against the knight d5 defended by e6: 8 squares 16/32, the
        // file 10/0 (no white pawn can attack d5). Nd5: 4 squares below it
        // 24/32, outpost defended by a pawn 4/6.
        {"6k1/8/4p3/3n4/8/8/8/3R2K1 w - - 0 1", 26 - 28, 32 - 38, "knight defended on the file"},
        // c2 can reach d5: the file gives 15/5, and d5 is no outpost; the
        // knight attacks the hole c3 2/2.
        {"6k1/8/4p3/3n4/8/8/2P5/3R2K1 w - - 0 1", 31 - 26, 37 - 34, "knight in reach of a pawn"},
        // Bd6: 4 squares above 20/28, target b4 3/4, bad bishop 2/2 - 0 =
        // 1/1 and 0/2 for the undefended dark b4 below it.
        {"4k3/8/3B4/8/1p6/8/8/4K3 w - - 0 1", 24, 35, "bishop and pawn weights"},
        // Bd2 behind its own dark pawns: no mobility, bad bishop -6/-6.
        {"4k3/8/8/8/8/2P1P3/3B4/4K3 w - - 0 1", -6, -6, "bad bishop"},
        // Ra7: 14 squares 28/56, open file 20/20, seventh rank 10/30.
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 58, 106, "rook on the seventh"},
        // Two rooks on the seventh: each 13 squares 26/52, open file 20/20,
        // seventh rank with support 20/50.
        {"4k3/R6R/8/8/8/8/8/4K3 w - - 0 1", 132, 244, "rooks on the seventh"},
        // Qa7: 21 squares 21/42, seventh rank 5/25.
        {"4k3/Q7/8/8/8/8/8/4K3 w - - 0 1", 26, 67, "queen on the seventh"},
        // Qa1: 16 squares 16/32 (f6 is attacked by e7), the hole e5 2/1.
        {"4k3/4p3/8/8/8/8/8/Q3K3 w - - 0 1", 18, 33, "queen on a hole"},
        // Ra8 in front of its passed pawn with the black rook behind: 7
        // squares 14/28 and 0/-90. Ra2: 13 squares 26/52, target a7 2/3,
        // open file 20/20, on the second rank 10/30.
        {"R7/P5k1/8/8/8/8/r7/4K3 w - - 0 1", 14 - 58, -62 - 105, "rook in front of its passer"},
        // Ng1: 3 squares 18/24 and 2/2 against a light bishop. Bc8: 7
        // squares 35/49.
        {"2b1k3/8/8/8/8/8/8/4K1N1 w - - 0 1", 20 - 35, 26 - 49, "knight against a bishop"},
        // Bd5 defended by c4, aiming at the king zone: 6 squares 30/42,
        // outpost 4/6, bad bishop (c4 light, weight 3) -3/-3.
        {"4k3/8/8/3B4/2P5/8/8/4K3 w - - 0 1", 31, 45, "bishop outpost"},
        // Rd5 defended by c4: 14 squares 28/56, outpost aiming at the king
        // zone 4/6, open file 20/20.
        {"4k3/8/8/3R4/2P5/8/8/4K3 w - - 0 1", 52, 82, "rook outpost"},
        // Nd5 attacked by e6 (and so no outpost): 4 squares 24/32, -5/-8.
        {"4k3/8/4p3/3N4/8/8/8/4K3 w - - 0 1", 19, 24, "knight attacked by a pawn"},
        // Black mirrored, subtracted.
        {"4k3/8/8/8/8/8/r6r/4K3 b - - 0 1", -132, -244, "black rooks on the second rank"},
        {"6k1/8/3p4/8/8/8/8/3R2K1 b - - 0 1", 34, 55, "side to move changes nothing"},
        {"3r2k1/8/8/8/8/3P4/8/6K1 w - - 0 1", -34, -55, "black rook above a white pawn"},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        int32_t term = readTerm(PIECES_STEP, &position, &caches_);
        EXPECT_EQ(getOpeningScore(term), c.opening) << c.why << ": " << c.fen;
        EXPECT_EQ(getEndgameScore(term), c.endgame) << c.why << ": " << c.fen;
    }
}

TEST_F(PiecesTest, TrappedBishopGroupsCountOnce) {
    struct Case {
        const char* fen;
        int32_t color;
        int32_t value;   // both halves, white's point of view
    };
    const Case cases[] = {
        {"4k3/B6B/1p4p1/8/8/8/8/4K3 w - - 0 1", WHITE, -125},
        {"4k3/B7/Bp6/1p6/8/8/8/4K3 w - - 0 1", WHITE, -125 - 62},
        {"4k3/8/8/8/8/3n4/3P4/2B1K3 w - - 0 1", WHITE, -50},
        {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", WHITE, 0},
        {"1B2k3/2p5/8/8/8/8/8/4K3 w - - 0 1", WHITE, -125},
        {"4k3/8/8/8/8/1P4P1/b6b/4K3 w - - 0 1", BLACK, 125},
        {"2b1k3/3p4/3N4/8/8/8/8/4K3 b - - 0 1", BLACK, 50},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EvaluationState state{};
        if (c.color == WHITE) {
            evaluateWhiteBishopTraps(&position, &state);
        } else {
            evaluateBlackBishopTraps(&position, &state);
        }
        EXPECT_EQ(state.score, packScore(c.value, c.value)) << c.fen;
    }
}

TEST_F(PiecesTest, AttackMapsAndThreatCounts) {
    // The rook's map holds its plain attacks, the bishop's its attacks
    // through an own queen.
    EvaluationState s = afterPieces("4k3/8/8/8/8/2Q5/8/B2RR1K1 w - - 0 1");
    EXPECT_EQ(s.rookAttacks[WHITE], squares({D2, D3, D4, D5, D6, D7, D8, C1, B1, A1, E1}) |
                                        squares({E2, E3, E4, E5, E6, E7, E8, D1, F1, G1}));
    EXPECT_EQ(s.bishopAttacks[WHITE], squares({B2, C3, D4, E5, F6, G7, H8}));
    EXPECT_EQ(s.queenAttacks[WHITE] & squares({B2, A1, D4, A8}), squares({B2, A1, D4}));
    EXPECT_EQ(s.knightAttacks[WHITE], 0u);
    // Pawn attacks stay in attacks until the maps are merged.
    EXPECT_EQ(s.attacks[WHITE], 0u);

    // Nb3 attacks the rook on c5; the bishop on d3 stands where c2 attacks.
    EvaluationState t = afterPieces("4k3/8/8/2r5/8/1N1b4/2P5/4K3 w - - 0 1");
    EXPECT_EQ(t.threats[WHITE], 2);
    EXPECT_EQ(t.threats[BLACK], 0);

    // Rooks and queens in the other half of the board.
    EvaluationState u = afterPieces("4k3/R7/8/3Q4/8/8/r7/4K3 w - - 0 1");
    EXPECT_EQ(u.menInEnemyHalf[WHITE], 2);
    EXPECT_EQ(u.menInEnemyHalf[BLACK], 1);
}

TEST_F(PiecesTest, KingAttackCounters) {
    // The knight and the queen reach black's king zone: weights 2 + 5, two
    // attackers; each attacks f7 and h7 next to the king.
    EvaluationState s = afterPieces("6k1/5ppp/8/6NQ/8/8/8/6K1 w - - 0 1");
    EXPECT_EQ(s.kingSafetyActive[BLACK], 1);
    EXPECT_EQ(s.kingSafetyActive[WHITE], 0);
    EXPECT_EQ(s.kingAttack[WHITE], packScore(7, 2));
    EXPECT_EQ(s.kingZoneHits[WHITE], 4);
    EXPECT_EQ(s.kingAttack[BLACK], 0);
    EXPECT_EQ(s.kingZone[BLACK], squares({F8, H8, F7, G7, H7, F6, G6, H6}));
    // Without the queen the counters stay 0.
    EvaluationState t = afterPieces("6k1/5ppp/8/6NR/8/8/8/6K1 w - - 0 1");
    EXPECT_EQ(t.kingSafetyActive[BLACK], 0);
    EXPECT_EQ(t.kingAttack[WHITE], 0);
    EXPECT_EQ(t.kingZoneHits[WHITE], 0);
    // The rook's test uses its attacks through the own rook behind it:
    // Rh1 reaches h7 only through Rh2.
    EvaluationState u = afterPieces("6k1/5p1p/8/8/8/8/Q6R/5K1R w - - 0 1");
    EXPECT_EQ(u.kingAttack[WHITE], packScore(3 + 3 + 5, 3));
}

TEST_F(PiecesTest, LineTargetsAndSources) {
    struct Case {
        const char* fen;
        Bitboard white, black;   // lineSources
    };
    const Case cases[] = {
        // Re1 with its own knight first on the line to e8.
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", squares({E1}), 0},
        // An enemy man first: a target, but no source.
        {"4k3/8/8/8/4n3/8/8/4R1K1 w - - 0 1", 0, 0},
        // Ba1 x-rays its queen on c3: the square of the line nearest the
        // king (g7) is empty, so no source; black mirrored likewise.
        {"7k/8/8/8/8/2Q5/8/B3K3 b - - 0 1", 0, 0},
        {"b3k3/8/2q5/8/8/8/8/7K w - - 0 1", 0, 0},
        // Qe1 on a rook line: only knights and bishops count.
        {"4k3/8/8/8/4B3/8/8/4Q1K1 w - - 0 1", squares({E1}), 0},
        {"4k3/8/8/8/4R3/8/8/4Q1K1 b - - 0 1", 0, 0},
        // Qa4 on a bishop line: only kings and rooks count.
        {"4k3/8/2R5/8/Q7/8/8/6K1 w - - 0 1", squares({A4}), 0},
        {"4k3/8/2N5/8/Q7/8/8/6K1 w - - 0 1", 0, 0},
    };
    for (const Case& c : cases) {
        EvaluationState s = afterPieces(c.fen);
        EXPECT_EQ(s.lineSources[WHITE], c.white) << c.fen;
        EXPECT_EQ(s.lineSources[BLACK], c.black) << c.fen;
    }
}

TEST_F(PiecesTest, LineTargetBonus) {
    struct Case {
        const char* fen;
        int32_t opening, endgame;
        const char* why;
    };
    const Case cases[] = {
        // Re1: 8 squares 16/32, the undefended knight as target 4/5 and as
        // line target 2/5, open file 20/20. The black knight: 4 squares
        // below it 24/32, an undefended outpost 2/3.
        {"4k3/8/8/8/4n3/8/8/4R1K1 w - - 0 1", 42 - 26, 62 - 35, "enemy knight"},
        // Re1: 7 squares 14/28, its own knight as line target 3/5, open file
        // 20/20. Ne4: 4 squares 24/32, an undefended outpost 2/3.
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", 37 + 26, 53 + 35, "own knight"},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        int32_t term = readTerm(PIECES_STEP, &position, &caches_);
        EXPECT_EQ(getOpeningScore(term), c.opening) << c.why;
        EXPECT_EQ(getEndgameScore(term), c.endgame) << c.why;
    }
}

} // namespace
