// Piece-square values: the tunable piece values and the piece-square table.
#include "board/piecesquare.h"

// Holds the tunable opening and endgame values of the men and turns them into one packed score per
// piece code and square. initPieceSquareTables adds positional terms to White's material values,
// patches single squares, mirrors White's rows for Black and packs each pair. The value variables
// need their final contents before that build, since a later change leaves the finished table as
// it was.
int32_t valuePawnOpening = DEFAULT_VALUE_PAWN_OPENING;
int32_t valuePawnEndgame = DEFAULT_VALUE_PAWN_ENDGAME;
int32_t valueKnightOpening = DEFAULT_VALUE_KNIGHT_OPENING;
int32_t valueKnightEndgame = DEFAULT_VALUE_KNIGHT_ENDGAME;
int32_t valueBishopOpening = DEFAULT_VALUE_BISHOP_OPENING;
int32_t valueBishopEndgame = DEFAULT_VALUE_BISHOP_ENDGAME;
int32_t valueRookOpening = DEFAULT_VALUE_ROOK_OPENING;
int32_t valueRookEndgame = DEFAULT_VALUE_ROOK_ENDGAME;
int32_t valueQueenOpening = DEFAULT_VALUE_QUEEN_OPENING;
int32_t valueQueenEndgame = DEFAULT_VALUE_QUEEN_ENDGAME;

int32_t pieceSquareValue[16][64];

// ---------------------------------------------------------------- piece-square table

struct ScorePair {
    int32_t opening;
    int32_t endgame;
};

void initPieceSquareTables() {
    static const int32_t P[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
    static const int32_t N1[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
    static const int32_t N2[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
    static const int32_t R1[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
    static const int32_t Q1[8] = {-2, -1, 0, 0, 0, 0, -1, -2};
    static const int32_t Q2[8] = {-1, 0, 0, 0, 0, 0, 0, -1};
    static const int32_t K1[8] = {3, 4, 2, 0, 0, 2, 4, 3};
    static const int32_t K2[8] = {1, 0, -2, -3, -4, -5, -6, -7};
    ScorePair table[16][64] = {};

    for (int32_t s = 0; s < 64; s++) {
        int32_t f = fileOf(s), r = rankOf(s);
        table[WHITE_PAWN][s] = {valuePawnOpening + 5 * P[f], valuePawnEndgame};
        // With the defaults a knight on e5 (file 4, rank 4) gets 338 + 5 * (1 + 1 + 2) = 358 in
        // the opening and 352 + 5 * (1 + 1) = 362 in the endgame.
        table[WHITE_KNIGHT][s] = {valueKnightOpening + 5 * (N1[f] + N1[r] + N2[r]),
                                  valueKnightEndgame + 5 * (N1[f] + N1[r])};
        table[WHITE_BISHOP][s] = {valueBishopOpening + 2 * (P[f] + P[r]),
                                  valueBishopEndgame + 3 * (P[f] + P[r])};
        table[WHITE_ROOK][s] = {valueRookOpening + 3 * R1[f], valueRookEndgame};
        table[WHITE_QUEEN][s] = {valueQueenOpening + Q1[f] + Q2[r],
                                 valueQueenEndgame + 4 * (P[f] + P[r])};
        table[WHITE_KING][s] = {8 * K1[f] + 6 * K2[r], 12 * (P[f] + P[r])};
    }

    // Point patches, opening only.
    table[WHITE_PAWN][D3].opening += 10;
    table[WHITE_PAWN][E3].opening += 10;
    table[WHITE_PAWN][D5].opening += 10;
    table[WHITE_PAWN][E5].opening += 10;
    table[WHITE_PAWN][D4].opening += 20;
    table[WHITE_PAWN][E4].opening += 20;
    table[WHITE_KNIGHT][A8].opening -= 100;
    table[WHITE_KNIGHT][H8].opening -= 100;
    for (int32_t f = 0; f < 8; f++) {
        table[WHITE_BISHOP][f].opening -= 10;
        table[WHITE_QUEEN][f].opening -= 5;
    }
    for (int32_t i = 0; i < 8; i++) {
        table[WHITE_BISHOP][makeSquare(i, i)].opening += 4;
        table[WHITE_BISHOP][makeSquare(7 - i, i)].opening += 4;
    }

    // The patches come before this copy, so Black gets them too. Exclusive or with 56 flips the
    // rank: a black pawn on e5 (36) reads White's entry for e4 (28), by default 88 + 5 + 20 = 113
    // in the opening. Black's entries keep White's sign; the subtraction happens where a position
    // sums them.
    for (int32_t code = KING; code < 16; code += 2) {
        for (int32_t s = 0; s < 64; s++) table[code + 1][s] = table[code][s ^ 56];
    }
    for (int32_t code = 0; code < 16; code++) {
        for (int32_t s = 0; s < 64; s++) {
            pieceSquareValue[code][s] = packScore(table[code][s].opening, table[code][s].endgame);
        }
    }
}
