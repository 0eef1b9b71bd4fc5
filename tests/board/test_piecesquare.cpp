// Tests of the piece-square module: packed scores and the piece-square
// table built from the default piece values.
#include <gtest/gtest.h>

#include "board/piecesquare.h"
#include "tests/support.h"

namespace {

class PieceSquareTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because pieceSquareValue has to be built before a
    // test reads it.
    static void SetUpTestSuite() { ensureModulesInitialized(); }
};

TEST(PackedScore, HalvesRoundTrip) {
    // Mixed signs and the 16-bit limits: {-1, -1} packs to -65537, whose plain high half is -2, so
    // reading the endgame score must undo the borrow.
    const int32_t cases[][2] = {
        {0, 0}, {3, 5}, {-18, 24}, {18, -24}, {-1, -1}, {-32768, 32767}, {32767, -32768}, {1072, 1100},
    };
    for (const auto& c : cases) {
        int32_t s = packScore(c[0], c[1]);
        EXPECT_EQ(getOpeningScore(s), c[0]) << c[0] << "/" << c[1];
        EXPECT_EQ(getEndgameScore(s), c[1]) << c[0] << "/" << c[1];
    }
    // Stored as 24 * 65536 - 18: the plain high half would read 23.
    EXPECT_EQ(packScore(-18, 24), 24 * 65536 - 18);
    // Sums add both halves at once.
    int32_t sum = (int32_t)((uint32_t)packScore(-18, 24) + (uint32_t)packScore(-30, -50));
    EXPECT_EQ(getOpeningScore(sum), -48);
    EXPECT_EQ(getEndgameScore(sum), -26);
}

TEST_F(PieceSquareTest, PieceSquareValues) {
    struct Case {
        int32_t code, square, opening, endgame;
    };
    // Entries include the piece's own value except for kings: a rook's endgame half is 560 on both
    // A1 and D7, while a king on G1 has just 38 and -48.
    const Case cases[] = {
        {WHITE_KNIGHT, E4, 353, 362}, {WHITE_KNIGHT, A8, 203, 312}, {WHITE_BISHOP, D4, 360, 358},
        {WHITE_BISHOP, A1, 334, 334}, {WHITE_BISHOP, H1, 334, 334}, {WHITE_KING, G1, 38, -48},
        {WHITE_KING, E4, -18, 24},    {WHITE_QUEEN, E1, 1072, 1100}, {WHITE_PAWN, E4, 113, 112},
        {WHITE_PAWN, D5, 103, 112},   {WHITE_PAWN, A2, 73, 112},     {WHITE_ROOK, A1, 522, 560},
        {WHITE_ROOK, D7, 531, 560},   {BLACK_KNIGHT, E5, 353, 362},  {BLACK_KNIGHT, H1, 203, 312},
        {BLACK_KING, G8, 38, -48},    {BLACK_BISHOP, A8, 334, 334},
    };
    for (const Case& c : cases) {
        int32_t s = pieceSquareValue[c.code][c.square];
        EXPECT_EQ(getOpeningScore(s), c.opening) << c.code << " " << c.square;
        EXPECT_EQ(getEndgameScore(s), c.endgame) << c.code << " " << c.square;
    }
    for (int32_t s = 0; s < 64; s++) {
        for (int32_t code = 0; code < 4; code++) EXPECT_EQ(pieceSquareValue[code][s], 0);
        // Each step compares a white code with the black one after it. XOR with 56 flips the rank
        // and keeps the file, so a black knight on E5 scores 353/362 like a white one on E4, with
        // the sign not negated for black.
        for (int32_t code = KING; code < 16; code += 2) {
            EXPECT_EQ(pieceSquareValue[code + 1][s], pieceSquareValue[code][s ^ 56]);
        }
    }
}

} // namespace
