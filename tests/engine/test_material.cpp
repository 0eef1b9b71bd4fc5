// Tests of the material terms of the evaluation: material codes and keys,
// the scale table and its rules, the recognizers, the imbalance, the final
// blend and the bare-king drive.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "board/bitboard.h"
#include "engine/evaluation.h"
#include "engine/kingsafety.h"
#include "engine/material.h"
#include "engine/pawnstructure.h"
#include "tests/support.h"

namespace {

class MaterialTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureModulesInitialized(); }
};

// The colour-mirrored twin: every man moved to s ^ 56 with its colour
// exchanged, the side to move, the castling rights and the en-passant
// square exchanged too.
Position mirrorPosition(const Position& position) {
    Position twin = position;
    clearPosition(&twin);
    for (int32_t s = 0; s < 64; s++) {
        if (position.piece[s] != NO_PIECE) twin.piece[s ^ 56] = position.piece[s] ^ 1;
    }
    twin.activeColor = getOpponent(position.activeColor);
    twin.castlingRights = (uint8_t)(((position.castlingRights & 3) << 2) | ((position.castlingRights >> 2) & 3));
    twin.enPassantSquare = position.enPassantSquare == NO_SQUARE ? NO_SQUARE : position.enPassantSquare ^ 56;
    twin.moveNumber = position.moveNumber;
    twin.halfMoveClock = position.halfMoveClock;
    initializePosition(&twin);
    return twin;
}

// The code of a side's material given as counts.
int32_t code(int32_t queens, int32_t rooks, int32_t lightBishops, int32_t darkBishops, int32_t knights,
             int32_t pawns) {
    return joinMaterialCode({queens, rooks, lightBishops, darkBishops, knights, pawns});
}

// A code with the light- and dark-bishop bits exchanged.
int32_t swapBishopColours(int32_t c) {
    MaterialCodeFields f = splitMaterialCode(c);
    std::swap(f.lightBishops, f.darkBishops);
    return joinMaterialCode(f);
}

// ---------------------------------------------------------------- codes and keys

TEST_F(MaterialTest, CodesSplitAndJoin) {
    for (int32_t c = 0; c < MATERIAL_CODE_COUNT; c++) EXPECT_EQ(joinMaterialCode(splitMaterialCode(c)), c) << c;
    MaterialCodeFields f = splitMaterialCode(code(1, 2, 1, 0, 3, 2));
    EXPECT_EQ(f.queens, 1);
    EXPECT_EQ(f.rooks, 2);
    EXPECT_EQ(f.lightBishops, 1);
    EXPECT_EQ(f.darkBishops, 0);
    EXPECT_EQ(f.knights, 3);
    EXPECT_EQ(f.pawns, 2);
    // Counts are capped: queens at 1, the others at 3.
    EXPECT_EQ(code(2, 5, 1, 1, 4, 8), code(1, 3, 1, 1, 3, 3));
    EXPECT_EQ(code(1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(code(0, 1, 0, 0, 0, 0), 2);
    EXPECT_EQ(code(0, 0, 1, 0, 0, 0), 8);
    EXPECT_EQ(code(0, 0, 0, 1, 0, 0), 16);
    EXPECT_EQ(code(0, 0, 0, 0, 1, 0), 32);
    EXPECT_EQ(code(0, 0, 0, 0, 0, 1), 128);
}

TEST_F(MaterialTest, ConfigurationKeyOfPositions) {
    struct Case {
        const char* fen;
        int32_t white, black;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", code(1, 2, 1, 1, 2, 3), code(1, 2, 1, 1, 2, 3)},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        // Two white bishops on light squares read as one light bishop; the
        // black bishop's colour comes from its square.
        {"4k3/8/8/8/8/8/1b6/3BKB2 w - - 0 1", code(0, 0, 1, 0, 0, 0), code(0, 0, 0, 1, 0, 0)},
        // Four knights and four rooks capped at three, two queens at one.
        {"4k3/8/8/8/8/8/RRRRNNNN/QQ2K3 w - - 0 1", code(1, 3, 0, 0, 3, 0), 0},
        {"4k3/p6p/8/8/8/8/PPPP4/4K3 b - - 0 1", code(0, 0, 0, 0, 0, 3), code(0, 0, 0, 0, 0, 2)},
        {"r3k3/8/8/8/8/8/8/4K1n1 w - - 0 1", 0, code(0, 1, 0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(getMaterialConfigurationKey(&position), c.white + MATERIAL_CODE_COUNT * c.black) << c.fen;
        // Mirroring the board rank-wise changes the colour of every square.
        Position twin = mirrorPosition(position);
        EXPECT_EQ(getMaterialConfigurationKey(&twin),
                  swapBishopColours(c.black) + MATERIAL_CODE_COUNT * swapBishopColours(c.white))
            << c.fen;
    }
}

// ---------------------------------------------------------------- the table by codes

// Entries of the table read by material code, with the rule that decides
// each. The same material with the colours exchanged gives black the same.
TEST_F(MaterialTest, ScaleTableByCode) {
    struct Case {
        int32_t own, opp, scale, recognizer;
        const char* rule;
    };
    const int32_t P = code(0, 0, 0, 0, 0, 1), PP = code(0, 0, 0, 0, 0, 2), PPP = code(0, 0, 0, 0, 0, 3);
    const int32_t Q = code(1, 0, 0, 0, 0, 0), R = code(0, 1, 0, 0, 0, 0), RR = code(0, 2, 0, 0, 0, 0);
    const int32_t LB = code(0, 0, 1, 0, 0, 0), DB = code(0, 0, 0, 1, 0, 0), N = code(0, 0, 0, 0, 1, 0);
    const int32_t NN = code(0, 0, 0, 0, 2, 0), NNN = code(0, 0, 0, 0, 3, 0), BB = LB + DB;
    const Case cases[] = {
        // Pawns only.
        {P, 0, 16, 1, "one pawn against a bare king"},
        {P, LB, 0, 1, "one pawn against a bishop"},
        {P, N, 4, 1, "one pawn against a knight"},
        {PP, R + LB, 2, 1, "two pawns against two heavy pieces or bishops"},
        {PP, R, 8, 1, "two pawns against one rook"},
        {PPP, Q + R, 16, 1, "three pawns"},
        // One piece and pawns.
        {LB + PP, DB, 8, 3, "opposite bishops, two pawns"},
        {LB + P, DB, 0, 3, "opposite bishops, one pawn"},
        {Q + P, RR, 1, 0, "queen and pawn against two rooks"},
        {Q + P, R + N, 12, 0, "queen and pawn against two pieces"},
        {Q + P, R, 16, 0, "queen and pawn against a rook"},
        {Q + P, Q + N, 4, 7, "the knight exchange test after the queen rules"},
        {LB + P, R, 1, 3, "the pawn given for the rook leaves a bishop"},
        {N + P, LB, 2, 0, "the pawn given for the bishop leaves a knight"},
        {LB + P, N, 4, 3, "the pawn given for the knight leaves a bishop"},
        {R + P, DB, 16, 4, "rook and pawn against a bishop"},
        {R + P, R + LB, 2, 4, "the bishop exchange test against rook and bishop"},
        {R + P, R, 16, 5, "rook and pawn against a rook"},
        {R + PP, R, 16, 6, "rook and two pawns against a rook"},
        {Q + P, Q, 16, 7, "queen and pawn against a queen"},
        {Q + PP, Q, 16, 8, "queen and two pawns against a queen"},
        // Two pieces and pawns.
        {RR + P, Q, 2, 0, "two rooks and a pawn against a queen"},
        {R + LB + P, R + DB, 2, 0, "one pawn: the bishop exchange test comes first"},
        {R + LB + PP, R + DB, 12, 0, "rook and opposite bishops"},
        {N + LB + PP, DB, 12, 0, "no rooks on either side, opposite bishops"},
        {R + N + P, R, 16, 0, "no exchange test holds, no opposite bishops"},
        {RR + N + P, Q, 16, 0, "three pieces"},
        // No pawns.
        {0, 0, 0, 0, "bare kings"},
        {N, 0, 0, 0, "a knight cannot win"},
        {LB, 0, 0, 0, "a bishop cannot win"},
        {NN, 0, 0, 0, "two knights cannot win"},
        {NN, P, 16, 2, "two knights against pawns"},
        // The recognizer comes from the material before the trade: two
        // knights and a bishop keep none, though after the bishops go they
        // are two knights against a pawn.
        {NN + LB, DB + P, 16, 0, "two knights and a bishop against a bishop and a pawn"},
        {NNN, 0, 16, 0, "three knights"},
        {LB, N, 0, 0, "a bishop against a knight"},
        {R, LB, 2, 0, "rook against one minor piece"},
        {R, N + LB, 1, 0, "rook against two minor pieces"},
        {R, Q, 1, 0, "rook against a queen"},
        {R, 0, 16, 0, "rook against a bare king"},
        {Q, R + N, 1, 0, "queen against rook and knight"},
        {Q, R, 16, 0, "queen against a rook"},
        {Q, NN, 1, 0, "queen against two knights"},
        {Q, BB, 16, 0, "queen against two bishops"},
        {Q, Q, 1, 0, "queens traded"},
        {LB + N, 0, 16, 0, "bishop and knight against a bare king"},
        {LB + N, R, 2, 0, "two minor pieces against a rook"},
        {LB + N, Q, 1, 0, "two pieces without a queen against a queen"},
        {RR, Q, 8, 0, "two rooks against a queen"},
        {R + LB, Q, 1, 0, "rook and bishop against a queen"},
        {R + LB, R, 1, 0, "rooks traded, the bishop cannot win"},
        {R + N, LB, 16, 0, "knight traded for the bishop, the rook remains"},
        {DB + N, N, 1, 0, "knights traded, the bishop cannot win"},
        {LB + N, DB, 1, 0, "bishops of both colours traded"},
        {BB, R, 1, 0, "bishop pair against a rook"},
        {BB + N, R, 12, 0, "bishop pair and knight against a rook"},
        {BB, R + PP, 1, 0, "bishop pair against a rook: its pawns are not looked at"},
        {BB, N, 8, 0, "bishop pair against a knight"},
        {BB, 0, 16, 0, "bishop pair against a bare king"},
    };
    for (const Case& c : cases) {
        const MaterialScaleEntry& white = materialScaleTable[c.own + MATERIAL_CODE_COUNT * c.opp];
        EXPECT_EQ(white.scale[WHITE], c.scale) << c.rule;
        EXPECT_EQ(white.recognizer[WHITE], c.recognizer) << c.rule;
        const MaterialScaleEntry& black = materialScaleTable[c.opp + MATERIAL_CODE_COUNT * c.own];
        EXPECT_EQ(black.scale[BLACK], c.scale) << c.rule;
        EXPECT_EQ(black.recognizer[BLACK], c.recognizer) << c.rule;
    }
}

TEST_F(MaterialTest, TradeDownOrder) {
    struct Case {
        int32_t own, opp, ownAfter, oppAfter;
    };
    const int32_t P = code(0, 0, 0, 0, 0, 1), R = code(0, 1, 0, 0, 0, 0), Q = code(1, 0, 0, 0, 0, 0);
    const int32_t LB = code(0, 0, 1, 0, 0, 0), DB = code(0, 0, 0, 1, 0, 0), N = code(0, 0, 0, 0, 1, 0);
    const Case cases[] = {
        {Q + R + P, Q + P + P, R + P, P + P},        // pawns are never traded
        {LB + DB, DB, LB, 0},                         // like colours first
        {LB + N, DB, N, 0},                           // then a bishop for one of the other colour
        {LB + DB, N, LB + DB, N},                     // a pair is not traded for a knight
        {DB + N + N, LB + N, N, 0},                   // knights, then the bishops against each other
        {LB, N + N, 0, N},                            // a bishop for a knight
        {N + N, DB, N, 0},                            // a knight for a bishop
        {N, LB + DB, N, LB + DB},                     // not against a bishop pair
        {code(0, 3, 0, 0, 3, 3), code(0, 1, 0, 0, 1, 0), code(0, 2, 0, 0, 2, 3), 0},
    };
    for (const Case& c : cases) {
        int32_t own = c.own, opp = c.opp;
        tradeDown(&own, &opp);
        EXPECT_EQ(own, c.ownAfter) << c.own << " " << c.opp;
        EXPECT_EQ(opp, c.oppAfter) << c.own << " " << c.opp;
    }
}

// The bishops' square colours are symmetric in every rule: exchanging the
// light- and dark-bishop bits of both codes leaves every entry unchanged.
TEST_F(MaterialTest, ScaleTableBishopColourSymmetry) {
    int32_t differing = 0;
    for (int32_t white = 0; white < MATERIAL_CODE_COUNT; white++) {
        for (int32_t black = 0; black < MATERIAL_CODE_COUNT; black++) {
            const MaterialScaleEntry& a = materialScaleTable[white + MATERIAL_CODE_COUNT * black];
            const MaterialScaleEntry& b =
                materialScaleTable[swapBishopColours(white) + MATERIAL_CODE_COUNT * swapBishopColours(black)];
            for (int32_t c = WHITE; c <= BLACK; c++) {
                if (a.scale[c] != b.scale[c] || a.recognizer[c] != b.recognizer[c]) differing++;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(MaterialTest, ScaleTableColourSymmetryAndRange) {
    for (int32_t white = 0; white < MATERIAL_CODE_COUNT; white++) {
        for (int32_t black = 0; black < MATERIAL_CODE_COUNT; black++) {
            const MaterialScaleEntry& a = materialScaleTable[white + MATERIAL_CODE_COUNT * black];
            const MaterialScaleEntry& b = materialScaleTable[black + MATERIAL_CODE_COUNT * white];
            ASSERT_LE(a.scale[WHITE], 16);
            ASSERT_LE(a.recognizer[WHITE], 8);
            ASSERT_GE(a.recognizer[WHITE], 0);
            ASSERT_EQ(a.scale[WHITE], b.scale[BLACK]) << white << " " << black;
            ASSERT_EQ(a.recognizer[WHITE], b.recognizer[BLACK]) << white << " " << black;
        }
    }
}

// ---------------------------------------------------------------- scale of positions

struct ScaleCase {
    const char* fen;
    int32_t scale; // for white as the better side
    const char* what;
};

// Checks the scale for white as the better side, and for black in the
// colour-mirrored twin.
void expectScales(const ScaleCase* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const ScaleCase& c = cases[i];
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(getMaterialScale(&position, 1), c.scale) << c.what << ": " << c.fen;
        Position twin = mirrorPosition(position);
        EXPECT_EQ(getMaterialScale(&twin, -1), c.scale) << c.what << " (mirrored): " << c.fen;
    }
}

TEST_F(MaterialTest, ScaleOfEdgeCases) {
    const ScaleCase cases[] = {
        {"r7/6k1/8/4K1P1/8/8/8/7R w - - 0 1", 2, "rook and knight's pawn, the defending king in front"},
        {"1k6/8/8/8/P7/8/8/3BK3 w - - 0 1", 16, "a-pawn with the bishop of the corner's colour"},
        {"1k6/8/8/8/P7/8/8/2B1K3 w - - 0 1", 0, "a-pawn with the wrong bishop, the king on b8"},
        {"4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", 0, "two knights against a bare king"},
        {"r1b1kb1r/8/8/8/8/8/8/R1B1KB1R w - - 0 1", 16, "five men besides pawns"},
        {"4k3/8/8/8/8/8/8/3QK1Q1 b - - 0 1", 16, "two queens"},
        {"4k3/8/8/8/8/8/8/2b1K1NB w - - 0 1", 1, "light bishop and knight against a dark bishop"},
    };
    expectScales(cases, sizeof(cases) / sizeof(cases[0]));

    // The table alone would scale those of five men and of two queens.
    Position five = positionFromFen(cases[4].fen);
    EXPECT_EQ(materialScaleTable[getMaterialConfigurationKey(&five)].scale[WHITE], 1);
    // Four men read the table; the other side's five do not count for it.
    Position four = positionFromFen("r1b1kb1r/8/8/8/8/8/8/R1B1KB2 w - - 0 1");
    EXPECT_EQ(getMaterialScale(&four, 1), 1);
    EXPECT_EQ(getMaterialScale(&four, -1), 16);
    Position queenPair = positionFromFen("3qk3/8/8/8/8/8/8/3QK1Q1 w - - 0 1");
    EXPECT_EQ(materialScaleTable[getMaterialConfigurationKey(&queenPair)].scale[WHITE], 1);
    EXPECT_EQ(getMaterialScale(&queenPair, 1), 16);
    // Two queens of the other side count too.
    Position knights = positionFromFen("4k3/8/8/8/8/8/8/1nnQK1Q1 w - - 0 1");
    EXPECT_EQ(materialScaleTable[getMaterialConfigurationKey(&knights)].scale[BLACK], 0);
    EXPECT_EQ(getMaterialScale(&knights, -1), 16);
    // Score 0 counts for white.
    Position bare = positionFromFen("4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1");
    EXPECT_EQ(getMaterialScale(&bare, 0), 0);
}

TEST_F(MaterialTest, RecognizerGeometry) {
    const ScaleCase cases[] = {
        // Pawns only: every pawn on a rook's file with the king in front.
        {"8/1K6/8/Pk6/8/8/8/8 w - - 0 1", 0, "a-pawn, the king beside it"},
        {"k7/8/8/P7/P7/8/8/K7 w - - 0 1", 0, "doubled a-pawns, the king in the corner"},
        {"8/8/8/8/P7/1k6/8/K7 w - - 0 1", 16, "a-pawn, the king behind it"},
        {"7k/8/8/8/P6P/8/8/K7 w - - 0 1", 8, "a- and h-pawn: the table's 8 stands"},
        {"k7/8/8/8/1P6/8/8/K7 w - - 0 1", 16, "b-pawn"},
        // Two knights against pawns.
        {"8/8/4k3/4p3/8/8/8/2NNK3 w - - 0 1", 8, "a pawn in the winning zone"},
        {"8/8/4k3/8/8/4p3/8/2NNK3 w - - 0 1", 0, "a pawn beyond the winning zone"},
        {"8/8/4k3/6p1/8/8/8/2NNK3 w - - 0 1", 0, "a g-pawn on g5"},
        {"8/6p1/4k3/8/8/8/8/2NNK3 w - - 0 1", 8, "a g-pawn on g7"},
        // Bishop and pawns.
        {"1k6/8/8/8/PP6/8/8/2B1K3 w - - 0 1", 16, "wrong bishop, a pawn on the neighbouring file"},
        {"8/2k5/8/8/P7/8/8/2B1K3 w - - 0 1", 16, "wrong bishop, the king two squares from the corner"},
        {"6k1/8/8/8/7P/8/8/3BK3 w - - 0 1", 0, "h-pawn with the light bishop, the king on g8"},
        {"1k6/8/8/8/P7/8/8/2B1K1n1 w - - 0 1", 0, "wrong bishop against a knight"},
        {"8/2k5/8/8/P7/8/8/2B1K1n1 w - - 0 1", 4, "the table's 4 against a knight stands"},
        {"4k3/8/3b4/8/2P1P3/8/8/3BK3 w - - 0 1", 8, "opposite bishops, two pawns"},
        {"1k6/8/4b3/8/P2P4/8/8/2B1K3 w - - 0 1", 0, "opposite bishops, one relevant pawn"},
        {"1k6/8/4b3/8/PP6/8/8/2B1K3 w - - 0 1", 8, "opposite bishops, the b-pawn keeps the a-pawn relevant"},
        // Rook and pawn against a rook.
        {"r7/8/8/4K1P1/8/8/k7/7R w - - 0 1", 16, "the king not in front"},
        {"r3k3/8/3KP3/8/8/8/8/7R w - - 0 1", 16, "a centre pawn with its king on the sixth rank"},
        {"r7/4k3/8/3KP3/8/8/8/7R w - - 0 1", 2, "a centre pawn on the fifth rank"},
        {"4k3/8/3K4/4P3/8/8/8/r6R w - - 0 1", 2, "a centre pawn on the fifth rank, its king on the sixth"},
        {"1k6/8/1P1K4/8/8/8/8/r6R w - - 0 1", 2, "a knight's pawn on the sixth rank with its king"},
        {"r7/8/3PK3/8/8/8/4k3/7R w - - 0 1", 16, "the king behind the pawn"},
        {"r7/8/1k6/8/1P6/2K5/8/7R w - - 0 1", 2, "a knight's pawn, the king in front"},
        // Rook and two pawns against a rook.
        {"r5k1/8/8/5P1P/8/8/8/4K2R w - - 0 1", 16, "the king on the promotion rank"},
        {"r7/8/6k1/8/5P1P/8/8/4K2R w - - 0 1", 4, "f- and h-pawn, the king in front of both"},
        {"r7/8/1k6/8/P3P3/8/8/4K2R w - - 0 1", 16, "a pawn three files away"},
        {"r7/8/4k3/8/5P1P/8/8/4K2R w - - 0 1", 16, "f- and h-pawn, the h-pawn three files away"},
        {"r7/1k6/8/P7/2P5/8/8/4K2R w - - 0 1", 4, "a- and c-pawn, the king in front of both"},
        {"r7/k7/P7/8/2P5/8/8/4K2R w - - 0 1", 4, "a pawn two files away behind the king"},
        {"r7/k1P5/P7/8/8/8/8/4K2R w - - 0 1", 16, "a pawn two files away on the king's rank"},
        {"r7/8/2k5/8/2P1P3/8/8/4K2R w - - 0 1", 16, "c- and e-pawn"},
        // Queen and pawn against a queen.
        {"q7/1k6/8/1P6/8/7Q/8/4K3 w - - 0 1", 1, "b-pawn, the king in front"},
        {"q7/8/8/1P6/K7/5k2/7Q/8 w - - 0 1", 4, "b-pawn, own king nearer"},
        {"q7/8/8/1P6/3k4/8/7Q/K7 w - - 0 1", 2, "b-pawn, the other king nearer"},
        {"q7/4k3/8/4P3/8/7Q/8/4K3 w - - 0 1", 4, "e-pawn, the king in front"},
        {"q7/8/8/4P3/3K4/8/7Q/k7 w - - 0 1", 16, "e-pawn, own king nearer"},
        {"q7/8/8/4P3/8/8/3Q4/K5k1 w - - 0 1", 8, "e-pawn, the other king nearer"},
        {"qk6/1P6/8/8/8/7Q/8/4K3 w - - 0 1", 4, "b-pawn on the seventh rank, the king in front"},
        {"qk6/8/1P6/8/8/7Q/8/4K3 w - - 0 1", 1, "b-pawn on the sixth rank, the king in front"},
        // Queen and two pawns against a queen.
        {"q7/6k1/8/8/6PP/7Q/8/4K3 w - - 0 1", 4, "g- and h-pawn, the king in front of both"},
        {"q7/6k1/8/8/4P2P/7Q/8/4K3 w - - 0 1", 16, "the king not in front of the e-pawn"},
        {"q7/6k1/8/8/5P1P/7Q/8/4K3 w - - 0 1", 16, "f- and h-pawn"},
        // Rook and pawn against a bishop.
        {"8/8/1k6/8/1P6/8/5b2/4K2R w - - 0 1", 16, "rook and pawn against a bishop"},
    };
    expectScales(cases, sizeof(cases) / sizeof(cases[0]));
}

// Random endgames of two kings and one to five other men: every material
// term of a position and of its colour-mirrored twin agree.
TEST_F(MaterialTest, MirroredRandomEndgames) {
    const int32_t pieceCodes[10] = {WHITE_QUEEN, BLACK_QUEEN, WHITE_ROOK, BLACK_ROOK, WHITE_BISHOP,
                                    BLACK_BISHOP, WHITE_KNIGHT, BLACK_KNIGHT, WHITE_PAWN, BLACK_PAWN};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    int32_t recognized = 0;
    for (int32_t i = 0; i < 20000; i++) {
        Position position;
        std::memset(&position, 0, sizeof(position));
        clearPosition(&position);
        int32_t men = 2 + (int32_t)next(6);
        for (int32_t m = 0; m < men; m++) {
            // Pawns come twice as often as each piece, so that the
            // recognizers' materials occur.
            int32_t pick = (int32_t)next(14);
            int32_t code = m == 0 ? WHITE_KING : m == 1 ? BLACK_KING : pieceCodes[pick < 10 ? pick : 8 + (pick & 1)];
            int32_t square;
            do {
                square = (int32_t)next(64);
            } while (position.piece[square] != NO_PIECE ||
                     (pieceType(code) == PAWN && (rankOf(square) == 0 || rankOf(square) == 7)));
            position.piece[square] = code;
        }
        position.activeColor = (int32_t)next(2);
        initializePosition(&position);
        Position twin = mirrorPosition(position);

        const MaterialScaleEntry& entry = materialScaleTable[getMaterialConfigurationKey(&position)];
        if (entry.recognizer[WHITE] != NO_RECOGNIZER) recognized++;
        for (int32_t score : {-1, 0, 1}) {
            int32_t scale = getMaterialScale(&position, score);
            ASSERT_GE(scale, 0);
            ASSERT_LE(scale, 16);
            // Score 0 counts for white in both, so only signed scores pair up.
            if (score != 0) {
                ASSERT_EQ(getMaterialScale(&twin, -score), scale) << i;
            }
        }
        ASSERT_EQ((int32_t)(0u - (uint32_t)evaluateMaterialImbalance(&position)), evaluateMaterialImbalance(&twin));
        for (int32_t colour = WHITE; colour <= BLACK; colour++) {
            ASSERT_EQ(isBareKingDriveCase(&position, colour), isBareKingDriveCase(&twin, getOpponent(colour)));
            ASSERT_EQ(getBareKingDrive(&position, colour), getBareKingDrive(&twin, getOpponent(colour))) << i;
        }
        for (int32_t e : {-300, 0, 300}) {
            for (int32_t o : {-200, 0, 200}) {
                ASSERT_EQ(interpolateScore(packScore(o, e), &position), -interpolateScore(packScore(-o, -e), &twin))
                    << i << " " << o << "/" << e;
            }
        }
    }
    // The placements reach the recognizers' materials often.
    EXPECT_GT(recognized, 2000);
}

// ---------------------------------------------------------------- imbalance

TEST_F(MaterialTest, MaterialImbalance) {
    struct Case {
        const char* fen;
        int32_t opening, endgame;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
        {"2b1k3/pppppppp/8/8/8/8/PPPPPPPP/4KN2 w - - 0 1", 6, 42},       // knight against bishop
        {"2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1", -52, -67},                  // black bishop pair
        {"4k3/8/8/8/8/8/8/3BKB2 w - - 0 1", 0, 0},                       // two light bishops: no pair
        {"4k3/8/8/8/8/8/PPPPP3/R3K2R w - - 0 1", -7, -21},              // two rooks, five pawns
        {"4k3/8/8/8/8/8/PPPPP3/R2QK3 w - - 0 1", -2, -7},               // rook and queen
        {"4k3/8/8/8/8/8/8/Q2QK3 w - - 0 1", -2, -7},                    // two queens
        {"4k3/8/8/8/8/8/PPPPPPPP/R3K3 w - - 0 1", -33, -9},             // a rook with eight pawns
        {"4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1", 45, -55},                    // no pawns: 5 * (-2/14 + 11/3)
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        int32_t value = evaluateMaterialImbalance(&position);
        EXPECT_EQ(getOpeningScore(value), c.opening) << c.fen;
        EXPECT_EQ(getEndgameScore(value), c.endgame) << c.fen;
        Position twin = mirrorPosition(position);
        int32_t mirrored = evaluateMaterialImbalance(&twin);
        EXPECT_EQ(getOpeningScore(mirrored), -c.opening) << c.fen;
        EXPECT_EQ(getEndgameScore(mirrored), -c.endgame) << c.fen;
    }
}

TEST_F(MaterialTest, BishopPairOptionReadAtEveryCall) {
    Position position = positionFromFen("2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1");
    valueBishopPairOpening = 55;
    int32_t value = evaluateMaterialImbalance(&position);
    valueBishopPairOpening = DEFAULT_VALUE_BISHOP_PAIR_OPENING;
    EXPECT_EQ(getOpeningScore(value), -55);
    EXPECT_EQ(getEndgameScore(value), -67);
    value = evaluateMaterialImbalance(&position);
    EXPECT_EQ(getOpeningScore(value), -52);
}

// ---------------------------------------------------------------- the final blend

TEST_F(MaterialTest, InterpolateScore) {
    struct Case {
        const char* fen;
        int32_t opening, endgame, value;
        const char* what;
    };
    const Case cases[] = {
        // Phase 0, scale 16: (20 * 256 * 16) / 4096.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20, 10, 20, "start position"},
        // Rook against rook: phase 213; m = 2 gives 2/16 of the endgame and
        // 5/16 of the opening: (400 * 213 * 2 + 300 * 43 * 5) / 4096.
        {"r7/6k1/8/4K1P1/8/8/8/7R w - - 0 1", 300, 400, 57, "rook and knight's pawn against a rook"},
        // m = 0 keeps a quarter of the opening half: (100 * 21 * 4) / 4096.
        {"4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", 100, 200, 2, "two knights"},
        {"4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", 4000, 200, 82, "two knights, a large opening half"},
        // Rook against bishop, phase 224: white's scale is 2, black's 0.
        // With the endgame half 0 the opening half picks the side.
        {"4k3/8/8/8/8/8/8/2b1K2R w - - 0 1", -1000, 0, -31, "black favoured, scale 0"},
        {"4k3/8/8/8/8/8/8/2b1K2R w - - 0 1", 1000, 0, 39, "white favoured, scale 2"},
        // The endgame half picks white; the division truncates towards 0.
        {"4k3/8/8/8/8/8/8/2b1K2R w - - 0 1", -1000, 10, -37, "truncated towards zero"},
        // Scale 1 keeps (3 + 16) / 4 = 4/16 of the opening half:
        // (100 * 224 * 1 + 1000 * 32 * 4) / 4096.
        {"4k3/8/8/8/8/8/8/2b1K1NB w - - 0 1", 1000, 100, 36, "scale 1"},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(interpolateScore(packScore(c.opening, c.endgame), &position), c.value) << c.what;
    }
}

// A won king-and-pawn position whose pawn the defending king stops on a
// rook's file evaluates to 0.
TEST_F(MaterialTest, RookPawnWithKingInFrontEvaluatesToZero) {
    std::vector<PawnStructureEntry> pawnCache(PAWN_CACHE_SIZE);
    std::vector<KingShelterEntry> shelterCache(KING_SHELTER_CACHE_SIZE);
    const char* const fens[] = {"8/1K6/8/Pk6/8/8/8/8 w - - 0 1", "8/1K6/8/Pk6/8/8/8/8 b - - 0 1"};
    for (const char* fen : fens) {
        Position position = positionFromFen(fen);
        EvaluationState state;
        EXPECT_EQ(evaluatePosition(&position, &state, pawnCache.data(), shelterCache.data()), 0) << fen;
        Position twin = mirrorPosition(position);
        EXPECT_EQ(evaluatePosition(&twin, &state, pawnCache.data(), shelterCache.data()), 0) << fen;
    }
}

// ---------------------------------------------------------------- bare-king drive

TEST_F(MaterialTest, BareKingDrive) {
    struct Case {
        const char* fen;
        bool whiteWeak, blackWeak;
        int32_t drive; // for the weak side, when there is one
    };
    const Case cases[] = {
        // a8: 15 * 9 - 5 * 2 + 35, by the table of any corner.
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", false, true, 160},
        // A light bishop drives to a light corner: h1 15 * 24 - 10 + 35, a1 15 * 3 - 10 + 35.
        {"8/8/8/8/8/5K2/8/5BNk w - - 0 1", false, true, 385},
        {"8/8/8/8/8/2K5/8/k2B2N1 w - - 0 1", false, true, 70},
        // A dark bishop to a dark corner.
        {"8/8/8/8/8/2K5/8/k1B3N1 w - - 0 1", false, true, 15 * 24 - 10 + 35},
        // With a queen the bishop's colour does not count.
        {"8/8/8/8/8/2K5/8/k2B1Q2 w - - 0 1", false, true, 15 * 9 - 10 + 35},
        // Black has the material; the weak white king in the centre.
        {"4k3/8/8/8/3K4/8/8/6qr w - - 0 1", true, false, 15 * 0 - 5 * 4 + 35},
        // Not a bare-king case: pawns, two pieces on the weak side, equal weight.
        {"k7/p7/2K5/8/8/8/8/7R w - - 0 1", false, false, 0},
        {"kn6/8/2K5/8/8/8/8/6QR w - - 0 1", false, true, 15 * 9 - 10 + 35},
        {"kbn5/8/2K5/8/8/8/8/6QR w - - 0 1", false, false, 0},
        {"k6r/8/2K5/8/8/8/8/7R w - - 0 1", false, false, 0},
        {"k7/8/2K5/8/8/8/8/8 w - - 0 1", false, false, 0},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(isBareKingDriveCase(&position, WHITE), c.whiteWeak) << c.fen;
        EXPECT_EQ(isBareKingDriveCase(&position, BLACK), c.blackWeak) << c.fen;
        Position twin = mirrorPosition(position);
        EXPECT_EQ(isBareKingDriveCase(&twin, BLACK), c.whiteWeak) << c.fen;
        EXPECT_EQ(isBareKingDriveCase(&twin, WHITE), c.blackWeak) << c.fen;
        if (c.whiteWeak || c.blackWeak) {
            int32_t weak = c.whiteWeak ? WHITE : BLACK;
            EXPECT_EQ(getBareKingDrive(&position, weak), c.drive) << c.fen;
            EXPECT_EQ(getBareKingDrive(&twin, getOpponent(weak)), c.drive) << c.fen;
        }
    }
}

// ---------------------------------------------------------------- material queries

TEST_F(MaterialTest, MaterialQueries) {
    struct Case {
        const char* fen;
        int32_t phaseWeight[2];
        bool major[2], pair[2], opposite;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {12, 12}, {true, true}, {true, true}, false},
        {"4k3/8/8/8/8/8/8/3BKB2 w - - 0 1", {2, 0}, {false, false}, {false, false}, false},
        {"4kb2/8/8/8/8/8/8/3BK3 w - - 0 1", {1, 1}, {false, false}, {false, false}, true},
        {"2b1k3/8/8/8/8/8/8/3BK3 w - - 0 1", {1, 1}, {false, false}, {false, false}, false},
        {"2b1kb2/8/8/8/8/8/8/3BK3 w - - 0 1", {1, 2}, {false, false}, {false, true}, false},
        {"3bkb2/8/8/8/8/8/8/3BK3 w - - 0 1", {1, 2}, {false, false}, {false, false}, false},
        {"4k1q1/8/8/8/8/8/8/1N2K1R1 w - - 0 1", {3, 4}, {true, true}, {false, false}, false},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        for (int32_t colour = WHITE; colour <= BLACK; colour++) {
            EXPECT_EQ(getPhaseWeight(&position, colour), c.phaseWeight[colour]) << c.fen;
            EXPECT_EQ(hasMajorPiece(&position, colour), c.major[colour]) << c.fen;
            EXPECT_EQ(hasBishopPair(&position, colour), c.pair[colour]) << c.fen;
        }
        EXPECT_EQ(hasOppositeBishops(&position), c.opposite) << c.fen;
    }
    EXPECT_TRUE(isSquareInPawnSpan(B5, A5, WHITE));
    EXPECT_TRUE(isSquareInPawnSpan(A8, A5, WHITE));
    EXPECT_FALSE(isSquareInPawnSpan(B4, A5, WHITE));
    EXPECT_FALSE(isSquareInPawnSpan(C6, A5, WHITE));
    EXPECT_TRUE(isSquareInPawnSpan(B4, A5, BLACK));
    EXPECT_FALSE(isSquareInPawnSpan(B6, A5, BLACK));
}

} // namespace
