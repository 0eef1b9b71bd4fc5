// Test support for the tablebase index: the men of a table, piece lists set
// up from text, a legality test of its own (rays walked square by square),
// and a small fixed random generator.
#ifndef CORVANE_TESTS_TABLEBASE_TABLE_POSITIONS_H
#define CORVANE_TESTS_TABLEBASE_TABLE_POSITIONS_H

#include <cstring>

#include "tablebase/descriptors.h"
#include "tests/sanitized.h"

// Men of a table per side (the side written first is side 0), by piece-list
// kind (MAN_PAWN ... MAN_QUEEN) in name order.
struct TableMen {
    int32_t count[2];
    int32_t kind[2][4];
};

inline TableMen tableMen(int32_t id) {
    TableMen men{};
    const char* name = tablebaseDescriptors[id].name;
    int32_t side = 0;
    for (int32_t i = 1; name[i] != '\0'; i++) {
        if (name[i] == 'k') {
            side = 1;
        } else {
            men.kind[side][men.count[side]++] = manKindOfLetter(name[i]);
        }
    }
    return men;
}

// Squares of both sides' men in name order, kings apart.
struct TablePosition {
    int32_t king[2];
    int32_t man[2][4];
};

// The piece lists of a position: each side's men of a kind fill that kind's
// slots in name order; unused slots hold a value no function may read.
inline void fillPieceLists(const TableMen& men, const TablePosition& position, PieceList* lists) {
    for (int32_t side = 0; side < 2; side++) {
        for (int32_t slot = 0; slot < 16; slot++) {
            lists[side][slot] = 0x7fff0000;
        }
        int32_t used[5] = {};
        for (int32_t i = 0; i < men.count[side]; i++) {
            const int32_t kind = men.kind[side][i];
            lists[side][3 * kind + used[kind]++] = position.man[side][i];
        }
        lists[side][PIECE_LIST_KING] = position.king[side];
    }
}

// Piece lists from text such as "Kg6 Bf5 Ne4" (pawns as "Pe2").
inline void setPieceList(PieceList& list, const char* text) {
    for (int32_t slot = 0; slot < 16; slot++) {
        list[slot] = 0x7fff0000;
    }
    int32_t used[5] = {};
    for (const char* p = text; *p != '\0';) {
        if (*p == ' ') {
            p++;
            continue;
        }
        const int32_t square = (p[1] - 'a') + 8 * (p[2] - '1');
        if (*p == 'K') {
            list[PIECE_LIST_KING] = square;
        } else {
            const int32_t kind = manKindOfLetter(static_cast<char>(*p - 'A' + 'a'));
            list[3 * kind + used[kind]++] = square;
        }
        p += 3;
    }
}

inline int32_t squareOf(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Whether the man of the kind (pawns of side 0 move up) on from attacks to.
inline bool attacks(int32_t kind, int32_t side, int32_t from, int32_t to, uint64_t occupied) {
    const int32_t df = fileOf(to) - fileOf(from), dr = rankOf(to) - rankOf(from);
    const int32_t adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    switch (kind) {
    case MAN_PAWN:
        return adf == 1 && dr == (side == 0 ? 1 : -1);
    case MAN_KNIGHT:
        return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    default:
        break;
    }
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = adf == adr;
    if (from == to || (kind == MAN_BISHOP && !diagonal) || (kind == MAN_ROOK && !straight) ||
        (kind == MAN_QUEEN && !straight && !diagonal)) {
        return false;
    }
    const int32_t step = (df > 0) - (df < 0) + 8 * ((dr > 0) - (dr < 0));
    for (int32_t s = from + step; s != to; s += step) {
        if (occupied & (uint64_t(1) << s)) {
            return false;
        }
    }
    return true;
}

// Legal with the side to move given (side 0 moving up the board): men on
// distinct squares, no pawn on the first or last rank, kings apart, the side
// not to move not in check.
inline bool isLegalTablePosition(const TableMen& men, const TablePosition& position,
                                 int32_t sideToMove) {
    uint64_t occupied = 0;
    int32_t squares = 0;
    for (int32_t side = 0; side < 2; side++) {
        occupied |= uint64_t(1) << position.king[side];
        squares++;
        for (int32_t i = 0; i < men.count[side]; i++) {
            const int32_t s = position.man[side][i];
            if (men.kind[side][i] == MAN_PAWN && (s < 8 || s > 55)) {
                return false;
            }
            occupied |= uint64_t(1) << s;
            squares++;
        }
    }
    if (__builtin_popcountll(occupied) != squares ||
        !isSquareAllowed(INDEX_TYPE_QUEEN, position.king[0], position.king[1])) {
        return false;
    }
    const int32_t target = position.king[1 - sideToMove];
    for (int32_t i = 0; i < men.count[sideToMove]; i++) {
        if (attacks(men.kind[sideToMove][i], sideToMove, position.man[sideToMove][i], target,
                    occupied)) {
            return false;
        }
    }
    return true;
}

// The en-passant squares open to the side to move: a waiting pawn that has
// just made its double step (the squares it crossed empty) beside a mover
// pawn that attacks the square it crossed. Returns how many (at most 2).
inline int32_t enPassantSquares(const TableMen& men, const TablePosition& position,
                                int32_t sideToMove, int32_t* squares) {
    uint64_t occupied = 0;
    for (int32_t side = 0; side < 2; side++) {
        occupied |= uint64_t(1) << position.king[side];
        for (int32_t i = 0; i < men.count[side]; i++) {
            occupied |= uint64_t(1) << position.man[side][i];
        }
    }
    const int32_t waiting = 1 - sideToMove;
    const int32_t forward = waiting == 0 ? 8 : -8; // the waiting side's direction
    int32_t found = 0;
    for (int32_t i = 0; i < men.count[waiting]; i++) {
        const int32_t v = position.man[waiting][i];
        if (men.kind[waiting][i] != MAN_PAWN || rankOf(v) != (waiting == 0 ? 3 : 4)) {
            continue;
        }
        const int32_t e = v - forward, from = v - 2 * forward;
        if (occupied & ((uint64_t(1) << e) | (uint64_t(1) << from))) {
            continue;
        }
        bool attacked = false;
        for (int32_t j = 0; j < men.count[sideToMove]; j++) {
            attacked = attacked || (men.kind[sideToMove][j] == MAN_PAWN &&
                                    attacks(MAN_PAWN, sideToMove, position.man[sideToMove][j], e, 0));
        }
        if (attacked) {
            squares[found++] = e;
        }
    }
    return found;
}


// A fixed random sequence (xorshift64*).
struct TestRandom {
    uint64_t state;
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint64_t>(n)); }
};

// A random legal position with the side to move; with enPassant one in
// which the side to move can capture en passant (its first pawn beside the
// other side's first pawn, which has just made its double step).
inline bool randomPosition(TestRandom& random, const TableMen& men, int32_t side, bool enPassant,
                    TablePosition* position, int32_t* epSquare) {
    for (int32_t attempt = 0; attempt < 1000; attempt++) {
        position->king[0] = random.below(64);
        position->king[1] = random.below(64);
        for (int32_t s = 0; s < 2; s++) {
            for (int32_t i = 0; i < men.count[s]; i++) {
                position->man[s][i] =
                    men.kind[s][i] == MAN_PAWN ? 8 + random.below(48) : random.below(64);
            }
        }
        *epSquare = NO_EN_PASSANT;
        if (enPassant) {
            const int32_t waiting = 1 - side;
            const int32_t file = random.below(8);
            const int32_t beside = file == 0 ? 1 : file == 7 ? 6 : file + (random.below(2) ? 1 : -1);
            const int32_t rank = waiting == 0 ? 3 : 4;
            int32_t first[2] = {-1, -1};
            for (int32_t s = 0; s < 2; s++) {
                for (int32_t i = men.count[s] - 1; i >= 0; i--) {
                    first[s] = men.kind[s][i] == MAN_PAWN ? i : first[s];
                }
            }
            position->man[waiting][first[waiting]] = makeSquare(file, rank);
            position->man[side][first[side]] = makeSquare(beside, rank);
            *epSquare = makeSquare(file, waiting == 0 ? 2 : 5);
        }
        if (!isLegalTablePosition(men, *position, side)) {
            continue;
        }
        if (enPassant) {
            int32_t squares[2];
            const int32_t n = enPassantSquares(men, *position, side, squares);
            if (!((n > 0 && squares[0] == *epSquare) || (n > 1 && squares[1] == *epSquare))) {
                continue;
            }
        }
        return true;
    }
    return false;
}

#endif
