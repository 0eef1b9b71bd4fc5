// Test tool: a retrograde solver of small endgames (two kings and up to two
// other men, without pawns on both sides), with its own board and move
// rules, so that it checks the engine instead of sharing its code.
//
// A position is the square of every man, kings first, as one number
// (square of man i times 64^i) and the side to move. Its value is counted
// in plies from the side to move's point of view: mating after p plies
// scores RETRO_MATE - p, being mated after p plies -(RETRO_MATE - p), a draw
// 0. Captures and promotions leave the table; the tables they reach are
// solved first, as many as needed.
#ifndef CORVANE_TESTS_TABLEBASE_TBGEN_RETROGRADE_H
#define CORVANE_TESTS_TABLEBASE_TBGEN_RETROGRADE_H

#include <cstdint>
#include <vector>

constexpr int32_t RETRO_MATE = 30000;
// Men on one square, a pawn on rank 1 or 8, the side not to move in check.
constexpr int16_t RETRO_ILLEGAL = INT16_MIN;

// Man kinds: 'K' king, 'Q' queen, 'R' rook, 'B' bishop, 'N' knight, 'P'
// pawn; colour 0 white, 1 black.
struct RetroMan {
    char kind;
    int32_t colour;
};

struct RetroTable {
    std::vector<RetroMan> men;     // men[0] the white king, men[1] the black king
    std::vector<int16_t> value[2]; // by the side to move, 64^men positions each
};

// The table of the kings and the other men in the given order, e.g.
// {{'Q', 0}, {'R', 1}} for a white queen against a black rook; solved on
// first use and kept.
const RetroTable& solveRetroTable(const std::vector<RetroMan>& others);

inline uint32_t retroPosition(const int32_t* squares, int32_t men) {
    uint32_t position = 0;
    for (int32_t i = men - 1; i >= 0; i--) {
        position = position * 64 + uint32_t(squares[i]);
    }
    return position;
}

inline void retroSquares(uint32_t position, int32_t men, int32_t* squares) {
    for (int32_t i = 0; i < men; i++) {
        squares[i] = int32_t(position & 63);
        position >>= 6;
    }
}

#endif
