// Piece-square values: the tunable piece values and the piece-square table
// built from them, whose entries every position sums incrementally into its
// piece-square balance.
#ifndef CORVANE_BOARD_PIECESQUARE_H
#define CORVANE_BOARD_PIECESQUARE_H

#include "corvane.h"

// Built-in defaults of the piece values (the "uci" answer shows these).
constexpr int32_t DEFAULT_VALUE_PAWN_OPENING = 88;
constexpr int32_t DEFAULT_VALUE_PAWN_ENDGAME = 112;
constexpr int32_t DEFAULT_VALUE_KNIGHT_OPENING = 338;
constexpr int32_t DEFAULT_VALUE_KNIGHT_ENDGAME = 352;
constexpr int32_t DEFAULT_VALUE_BISHOP_OPENING = 352;
constexpr int32_t DEFAULT_VALUE_BISHOP_ENDGAME = 352;
constexpr int32_t DEFAULT_VALUE_ROOK_OPENING = 528;
constexpr int32_t DEFAULT_VALUE_ROOK_ENDGAME = 560;
constexpr int32_t DEFAULT_VALUE_QUEEN_OPENING = 1078;
constexpr int32_t DEFAULT_VALUE_QUEEN_ENDGAME = 1108;

// Tunable piece values; "setoption" writes them. The piece-square table and
// the exchange values (pieceValue) are built from them once at start-up.
extern int32_t valuePawnOpening, valuePawnEndgame;
extern int32_t valueKnightOpening, valueKnightEndgame;
extern int32_t valueBishopOpening, valueBishopEndgame;
extern int32_t valueRookOpening, valueRookEndgame;
extern int32_t valueQueenOpening, valueQueenEndgame;

// [piece code][square], packed: material plus position; kings hold no
// material; codes 0..3 are 0.
extern int32_t pieceSquareValue[16][64];

// Fills pieceSquareValue from the piece values; the Position initialiser
// calls it, so the table exists before any position is set up.
void initPieceSquareTables();

#endif
