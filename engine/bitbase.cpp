// Evaluation: the king-and-pawn bitbase and its probe.
#include "engine/bitbase.h"

#include "board/bitboard.h"

// The table's bytes come straight from the data file into read-only data;
// the build names the file in CORVANE_BITBASE_FILE and rebuilds this source
// when the file changes. The assembler refuses a file of the wrong size.
#ifndef CORVANE_BITBASE_FILE
#error "CORVANE_BITBASE_FILE must name the bitbase data file (cmake/bitbase.cmake sets it)"
#endif

__asm__(".pushsection .rodata\n"
        ".balign 64\n"
        ".globl kingPawnBitbase\n"
        ".type kingPawnBitbase, @object\n"
        "kingPawnBitbase:\n"
        ".incbin \"" CORVANE_BITBASE_FILE "\"\n"
        ".if . - kingPawnBitbase - 1229312\n"
        ".error \"the bitbase file must hold 1229312 bytes\"\n"
        ".endif\n"
        ".size kingPawnBitbase, . - kingPawnBitbase\n"
        ".popsection\n");

static_assert(KING_PAWN_BITBASE_WORDS * 8 == 1229312);

namespace {

// The highest square of the colour's pawns, or the missing-pawn square.
int32_t getPawnSquare(const Position* position, int32_t color) {
    Bitboard pawns = position->piecesOfCode[PAWN + color];
    return pawns ? popHighestSquare(&pawns) : BITBASE_NO_PAWN;
}

int32_t mirrorPawnSquare(int32_t square, int32_t flip) {
    return square == BITBASE_NO_PAWN ? BITBASE_NO_PAWN : square ^ flip;
}

} // namespace

bool isKingPawnEnding(const Position* position) {
    for (int32_t color = WHITE; color <= BLACK; color++) {
        if (position->pieceCount[color] > 2 ||
            position->pieceCount[color] - position->pawnCount[color] != 1) {
            return false;
        }
    }
    return position->enPassantSquare == NO_SQUARE;
}

int32_t foldSquareToHalfBoard(int32_t square) {
    return rankOf(square) * 4 + fileOf(square);
}

int32_t combineBitbaseIndex(int32_t king, int32_t otherKing, int32_t pawn, int32_t otherPawn) {
    return 2 * foldSquareToHalfBoard(king) + 64 * otherKing + 4096 * pawn + 200704 * otherPawn -
           1638400;
}

int32_t getBitbaseIndex(const Position* position) {
    int32_t king = position->kingSquare[WHITE];
    int32_t otherKing = position->kingSquare[BLACK];
    int32_t pawn = getPawnSquare(position, WHITE);
    int32_t otherPawn = getPawnSquare(position, BLACK);
    if (position->activeColor == BLACK) {
        int32_t blackKing = otherKing;
        int32_t blackPawn = otherPawn;
        otherKing = king ^ 56;
        otherPawn = mirrorPawnSquare(pawn, 56);
        king = blackKing ^ 56;
        pawn = mirrorPawnSquare(blackPawn, 56);
    }
    if (fileOf(king) >= 4) {
        king ^= 7;
        otherKing ^= 7;
        pawn = mirrorPawnSquare(pawn, 7);
        otherPawn = mirrorPawnSquare(otherPawn, 7);
    }
    return combineBitbaseIndex(king, otherKing, pawn, otherPawn);
}

int32_t probeEndgameBitbase(const Position* position) {
    uint32_t index = (uint32_t)getBitbaseIndex(position);
    uint32_t entry = (uint32_t)(kingPawnBitbase[index >> 6] >> (index & 63)) & 3;
    if (entry == 0) return 0;
    return entry == 1 ? 800 : -800;
}
