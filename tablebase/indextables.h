// Tablebase index tables: the piece lists handed to the index functions, the
// square symmetries and king-pair numbers, the two square normalisations,
// the per-type legal-square tables and the start arrays of the mover groups,
// and the group functions (indexKings...) that turn a king pair and a group
// of men into the first part of an index.
//
// The symmetry and king-pair tables are constant data. The legal-square
// tables and start arrays are built on the heap by initIndexTables, once per
// run; their totals are also computed when the program is built (in the
// index descriptions), so that the entry counts of the descriptor table are
// constants.
#ifndef CORVANE_TABLEBASE_INDEXTABLES_H
#define CORVANE_TABLEBASE_INDEXTABLES_H

#include "corvane.h"

// ---------------------------------------------------------------- piece lists

// The squares of one side's men: slots 0-2 pawns, 3-5 knights, 6-8 bishops,
// 9-11 rooks, 12-14 queens, 15 the king. Men of one kind fill their slots
// from the first one, in any order; an index function reads only the slots
// of the men its table holds.
typedef int32_t PieceList[16];

constexpr int32_t PIECE_LIST_PAWNS = 0;
constexpr int32_t PIECE_LIST_KNIGHTS = 3;
constexpr int32_t PIECE_LIST_BISHOPS = 6;
constexpr int32_t PIECE_LIST_ROOKS = 9;
constexpr int32_t PIECE_LIST_QUEENS = 12;
constexpr int32_t PIECE_LIST_KING = 15;

// The epSquare argument of an index function when no en-passant capture is
// possible.
constexpr int32_t NO_EN_PASSANT = 127;

// What an index or group function returns for arguments outside its domain
// (a square outside 0..63, kings on one square or side by side); it is above
// every entry count, so a probe that checks the bound reads nothing.
constexpr uint64_t INVALID_TABLEBASE_INDEX = ~static_cast<uint64_t>(0);

// ---------------------------------------------------------------- index man types

constexpr int32_t INDEX_TYPE_FREE_PAWN = 0;
constexpr int32_t INDEX_TYPE_PAWN = 1;
constexpr int32_t INDEX_TYPE_KNIGHT = 2;
constexpr int32_t INDEX_TYPE_BISHOP = 3;
constexpr int32_t INDEX_TYPE_ROOK = 4;
constexpr int32_t INDEX_TYPE_QUEEN = 5;
constexpr int32_t INDEX_TYPE_COUNT = 6;

constexpr uint8_t EXCLUDED_SQUARE = 255;
constexpr int16_t ILLEGAL_KING_PAIR = 4000;
constexpr int32_t PAWNFUL_KING_PAIRS = 1806;
constexpr int32_t PAWNLESS_KING_PAIRS = 462;
constexpr int32_t PAWNFUL_GROUPS = 58;  // 55 of pawns to queens, 3 of free pawns
constexpr int32_t PAWNLESS_GROUPS = 34; // of knights to queens

// Whether a man of the type may stand on the square beside a king on the
// given square: not on the king's square, not where it would check the king
// whatever stands between, and pawns only on ranks 2 to 7.
constexpr bool isSquareAllowed(int32_t type, int32_t king, int32_t square) {
    if (square == king) {
        return false;
    }
    const int32_t fileStep = fileOf(square) > fileOf(king) ? fileOf(square) - fileOf(king)
                                                          : fileOf(king) - fileOf(square);
    const int32_t rankStep = rankOf(square) > rankOf(king) ? rankOf(square) - rankOf(king)
                                                          : rankOf(king) - rankOf(square);
    switch (type) {
    case INDEX_TYPE_FREE_PAWN:
        return square >= 8 && square <= 55;
    case INDEX_TYPE_PAWN:
        return square >= 8 && square <= 55 && !(king == square + 7 && fileOf(square) != 0) &&
               !(king == square + 9 && fileOf(square) != 7);
    case INDEX_TYPE_KNIGHT:
        return !((fileStep == 1 && rankStep == 2) || (fileStep == 2 && rankStep == 1));
    case INDEX_TYPE_BISHOP:
        return !(fileStep == 1 && rankStep == 1);
    case INDEX_TYPE_ROOK:
        return fileStep + rankStep != 1;
    default:
        return fileStep > 1 || rankStep > 1;
    }
}

// ---------------------------------------------------------------- symmetry tables

struct SquareSymmetryTables {
    int32_t fileMirrorMask[64];
    int32_t colourFlipMask[2];
    int32_t quadrantMask[64];
    int32_t transposedSquare[64];
    uint8_t isTriangleSquare[64];
    uint8_t isOffDiagonal[64];
    uint8_t isOnOrBelowDiagonal[64];
    int16_t kingPairIndexPawnful[64][64];
    int16_t kingPairIndexPawnless[64][64];
};

constexpr SquareSymmetryTables buildSquareSymmetryTables() {
    SquareSymmetryTables t{};
    t.colourFlipMask[0] = 0;
    t.colourFlipMask[1] = 56;
    for (int32_t s = 0; s < 64; s++) {
        const int32_t file = fileOf(s), rank = rankOf(s);
        t.fileMirrorMask[s] = file >= 4 ? 7 : 0;
        t.quadrantMask[s] = (file >= 4 ? 7 : 0) | (rank >= 4 ? 56 : 0);
        t.transposedSquare[s] = file * 8 + rank;
        t.isTriangleSquare[s] = rank <= file && file <= 3 && rank <= 3;
        t.isOffDiagonal[s] = file != rank;
        t.isOnOrBelowDiagonal[s] = rank <= file;
    }
    int16_t pawnful = 0, pawnless = 0;
    for (int32_t a = 0; a < 64; a++) {
        for (int32_t b = 0; b < 64; b++) {
            t.kingPairIndexPawnful[a][b] = ILLEGAL_KING_PAIR;
            t.kingPairIndexPawnless[a][b] = ILLEGAL_KING_PAIR;
            // Kings apart: not on one square and not neighbours.
            if (!isSquareAllowed(INDEX_TYPE_QUEEN, a, b)) {
                continue;
            }
            if (fileOf(a) <= 3) {
                t.kingPairIndexPawnful[a][b] = pawnful++;
            }
            if (t.isTriangleSquare[a] && (t.isOffDiagonal[a] || t.isOnOrBelowDiagonal[b])) {
                t.kingPairIndexPawnless[a][b] = pawnless++;
            }
        }
    }
    return t;
}

inline constexpr SquareSymmetryTables squareSymmetryTables = buildSquareSymmetryTables();

// 7 on files e to h: XOR moves a square to files a to d.
inline constexpr const int32_t (&fileMirrorMask)[64] = squareSymmetryTables.fileMirrorMask;
// {0, 56}, by the flip argument: XOR reverses the ranks.
inline constexpr const int32_t (&colourFlipMask)[2] = squareSymmetryTables.colourFlipMask;
// XOR moves a square into files a-d, ranks 1-4.
inline constexpr const int32_t (&quadrantMask)[64] = squareSymmetryTables.quadrantMask;
// The reflection in the a1-h8 diagonal.
inline constexpr const int32_t (&transposedSquare)[64] = squareSymmetryTables.transposedSquare;
// a1, b1, c1, d1, b2, c2, d2, c3, d3, d4.
inline constexpr const uint8_t (&isTriangleSquare)[64] = squareSymmetryTables.isTriangleSquare;
inline constexpr const uint8_t (&isOffDiagonal)[64] = squareSymmetryTables.isOffDiagonal;
inline constexpr const uint8_t (&isOnOrBelowDiagonal)[64] = squareSymmetryTables.isOnOrBelowDiagonal;
// [anchor king][second king]: 0..1805 for the anchor on files a-d and the
// kings apart, numbered in square order; ILLEGAL_KING_PAIR elsewhere.
inline constexpr const int16_t (&kingPairIndexPawnful)[64][64] =
    squareSymmetryTables.kingPairIndexPawnful;
// 0..461 for the anchor in the triangle, the kings apart and, with the
// anchor on the diagonal, the second king on or below it.
inline constexpr const int16_t (&kingPairIndexPawnless)[64][64] =
    squareSymmetryTables.kingPairIndexPawnless;

// ---------------------------------------------------------------- normalisation

// Replaces every square of the list in place by its normalised square.
// Pawnful (tables with a pawn): XOR with the anchor's file mirror and the
// colour flip, so that the anchor stands on files a-d and the side written
// first moves up the board. Pawnless: XOR into the anchor's quadrant, then the
// transpose unless the anchor is in the triangle and off the diagonal or the
// second king is on or below it. The kings, men and en-passant square must be
// squares 0..63 (the en-passant square only in the pawnful form); the list
// may hold the two kings themselves.
[[gnu::always_inline]] inline void normaliseSquares(bool pawnful, int32_t anchor, int32_t secondKing, int32_t flip,
                             int32_t* squares, int32_t count) {
    if (pawnful) {
        const int32_t mask = fileMirrorMask[anchor] ^ colourFlipMask[flip != 0];
        for (int32_t i = 0; i < count; i++) {
            squares[i] ^= mask;
        }
        return;
    }
    const int32_t mask = quadrantMask[anchor];
    const int32_t a = anchor ^ mask, b = secondKing ^ mask;
    if (isTriangleSquare[a] && (isOffDiagonal[a] || isOnOrBelowDiagonal[b])) {
        for (int32_t i = 0; i < count; i++) {
            squares[i] ^= mask;
        }
    } else {
        for (int32_t i = 0; i < count; i++) {
            squares[i] = transposedSquare[squares[i] ^ mask];
        }
    }
}

// ---------------------------------------------------------------- legal-square tables

// Fills one type's ordinals [king][square] (the square's number among the
// squares allowed beside that king, in ascending order; EXCLUDED_SQUARE when
// not allowed) and its counts [king].
constexpr void buildLegalSquareTable(int32_t type, uint8_t ordinals[64][64], uint8_t counts[64]) {
    for (int32_t k = 0; k < 64; k++) {
        uint8_t n = 0;
        for (int32_t s = 0; s < 64; s++) {
            ordinals[k][s] = EXCLUDED_SQUARE;
            if (isSquareAllowed(type, k, s)) {
                ordinals[k][s] = n++;
            }
        }
        counts[k] = n;
    }
}

// ---------------------------------------------------------------- mover groups

// A group of one to three index man types in descending order, identical
// types next to each other, with the king-pair table it is counted over.
struct IndexGroup {
    bool pawnful;
    int8_t count;
    int8_t type[3];
};

// The groups in their numbering: one man, then two, then three, each in
// ascending order of the strongest type, then the next; the three free-pawn
// groups are the last pawnful ones (55, 56, 57).
constexpr IndexGroup indexGroup(bool pawnful, int32_t number) {
    const int8_t lowest = pawnful ? INDEX_TYPE_PAWN : INDEX_TYPE_KNIGHT;
    const int32_t plain = pawnful ? 55 : PAWNLESS_GROUPS;
    if (number >= plain) {
        const int8_t count = static_cast<int8_t>(number - plain + 1);
        return {true, count, {0, static_cast<int8_t>(count > 1 ? 0 : -1),
                              static_cast<int8_t>(count > 2 ? 0 : -1)}};
    }
    int32_t n = 0;
    for (int8_t t0 = lowest; t0 <= INDEX_TYPE_QUEEN; t0++) {
        if (n++ == number) {
            return {pawnful, 1, {t0, -1, -1}};
        }
    }
    for (int8_t t0 = lowest; t0 <= INDEX_TYPE_QUEEN; t0++) {
        for (int8_t t1 = lowest; t1 <= t0; t1++) {
            if (n++ == number) {
                return {pawnful, 2, {t0, t1, -1}};
            }
        }
    }
    for (int8_t t0 = lowest; t0 <= INDEX_TYPE_QUEEN; t0++) {
        for (int8_t t1 = lowest; t1 <= t0; t1++) {
            for (int8_t t2 = lowest; t2 <= t1; t2++) {
                if (n++ == number) {
                    return {pawnful, 3, {t0, t1, t2}};
                }
            }
        }
    }
    return {pawnful, 0, {-1, -1, -1}};
}

// The number of the group of the given types (descending), -1 when there
// is none.
constexpr int32_t indexGroupNumber(bool pawnful, int32_t count, const int8_t* type) {
    const int32_t groups = pawnful ? PAWNFUL_GROUPS : PAWNLESS_GROUPS;
    for (int32_t number = 0; number < groups; number++) {
        const IndexGroup g = indexGroup(pawnful, number);
        bool same = g.count == count;
        for (int32_t i = 0; same && i < count; i++) {
            same = g.type[i] == type[i];
        }
        if (same) {
            return number;
        }
    }
    return -1;
}

// The number of squares left to a man of one type beside the second king b
// when the anchor king stands on a: one fewer when the anchor's square is
// among the counted ones.
constexpr int64_t placementSquares(const uint8_t counts[64], const uint8_t ordinals[64][64],
                                   int32_t a, int32_t b) {
    return counts[b] - (ordinals[b][a] != EXCLUDED_SQUARE ? 1 : 0);
}

// The start arrays: start[p] is the sum of the group's placement counts over
// the king pairs numbered below p, total the sum over all pairs. Types are
// given in the group's (descending) order; identical types are the same
// tables. start may be null (only the total is wanted).
template <typename PlacementCount>
constexpr void sumOverKingPairs(int64_t* start, const int16_t pairs[64][64], int64_t* total,
                                PlacementCount placementCount) {
    int64_t sum = 0;
    for (int32_t a = 0; a < 64; a++) {
        for (int32_t b = 0; b < 64; b++) {
            if (pairs[a][b] == ILLEGAL_KING_PAIR) {
                continue;
            }
            if (start != nullptr) {
                start[pairs[a][b]] = sum;
            }
            sum += placementCount(a, b);
        }
    }
    *total = sum;
}

constexpr void buildGroupStart1(int64_t* start, const int16_t pairs[64][64], const uint8_t counts[64],
                                const uint8_t ordinals[64][64], int64_t* total) {
    sumOverKingPairs(start, pairs, total, [&](int32_t a, int32_t b) {
        return placementSquares(counts, ordinals, a, b);
    });
}

constexpr void buildGroupStart2(int64_t* start, const int16_t pairs[64][64], const uint8_t counts1[64],
                                const uint8_t ordinals1[64][64], const uint8_t counts2[64],
                                const uint8_t ordinals2[64][64], int64_t* total) {
    sumOverKingPairs(start, pairs, total, [&](int32_t a, int32_t b) {
        const int64_t n1 = placementSquares(counts1, ordinals1, a, b);
        const int64_t n2 = placementSquares(counts2, ordinals2, a, b);
        return ordinals1 == ordinals2 ? n1 * (n1 - 1) / 2 : n1 * n2;
    });
}

constexpr void buildGroupStart3(int64_t* start, const int16_t pairs[64][64], const uint8_t counts1[64],
                                const uint8_t ordinals1[64][64], const uint8_t counts2[64],
                                const uint8_t ordinals2[64][64], const uint8_t counts3[64],
                                const uint8_t ordinals3[64][64], int64_t* total) {
    sumOverKingPairs(start, pairs, total, [&](int32_t a, int32_t b) {
        const int64_t n1 = placementSquares(counts1, ordinals1, a, b);
        const int64_t n2 = placementSquares(counts2, ordinals2, a, b);
        const int64_t n3 = placementSquares(counts3, ordinals3, a, b);
        if (ordinals1 == ordinals3) {
            return n1 * (n1 - 1) * (n1 - 2) / 6;
        }
        if (ordinals1 == ordinals2) {
            return n1 * (n1 - 1) / 2 * n3;
        }
        if (ordinals2 == ordinals3) {
            return n1 * (n2 * (n2 - 1) / 2);
        }
        return n1 * n2 * n3;
    });
}

// Builds the start array (may be null) and total of one group from the
// legal-square tables of all types.
constexpr void buildGroupStart(const IndexGroup& group, int64_t* start,
                               const uint8_t ordinals[INDEX_TYPE_COUNT][64][64],
                               const uint8_t counts[INDEX_TYPE_COUNT][64], int64_t* total) {
    const int16_t(*pairs)[64] = group.pawnful ? kingPairIndexPawnful : kingPairIndexPawnless;
    const int8_t* t = group.type;
    if (group.count == 1) {
        buildGroupStart1(start, pairs, counts[t[0]], ordinals[t[0]], total);
    } else if (group.count == 2) {
        buildGroupStart2(start, pairs, counts[t[0]], ordinals[t[0]], counts[t[1]], ordinals[t[1]],
                         total);
    } else {
        buildGroupStart3(start, pairs, counts[t[0]], ordinals[t[0]], counts[t[1]], ordinals[t[1]],
                         counts[t[2]], ordinals[t[2]], total);
    }
}

// ---------------------------------------------------------------- run-time tables

// [type][king square][man square], 6 x 4096 bytes on the heap.
extern uint8_t (*legalSquareOrdinal)[64][64];
// [type][king square].
extern uint8_t legalSquareCount[INDEX_TYPE_COUNT][64];
// [group][king pair], on the heap.
extern int64_t (*groupStartPawnful)[PAWNFUL_KING_PAIRS];
extern int64_t (*groupStartPawnless)[PAWNLESS_KING_PAIRS];
extern int64_t groupTotalPawnful[PAWNFUL_GROUPS];
extern int64_t groupTotalPawnless[PAWNLESS_GROUPS];
extern uint8_t indexTablesBuilt;

// Heap bytes of the run-time tables.
constexpr uint64_t INDEX_TABLE_BYTES =
    INDEX_TYPE_COUNT * 64 * 64 + PAWNFUL_GROUPS * PAWNFUL_KING_PAIRS * sizeof(int64_t) +
    PAWNLESS_GROUPS * PAWNLESS_KING_PAIRS * sizeof(int64_t);

// Builds the run-time tables unless they exist (allocateOrDie: a failed
// allocation ends the program).
void initIndexTables();

// ---------------------------------------------------------------- group functions

// A group with the form of its group function: Mirrored ones reflect every
// square vertically (XOR 56) first.
struct GroupForm {
    IndexGroup group;
    bool mirrored;
    int16_t number;
};

constexpr GroupForm groupForm(bool pawnful, int32_t count, const int8_t* type, bool mirrored) {
    return {{pawnful, static_cast<int8_t>(count), {type[0], count > 1 ? type[1] : int8_t(-1),
                                                   count > 2 ? type[2] : int8_t(-1)}},
            mirrored, static_cast<int16_t>(indexGroupNumber(pawnful, count, type))};
}

// C(n, 2) and C(n, 3) in unsigned arithmetic (defined for any input).
inline uint32_t chooseTwo(uint32_t n) { return n * (n - 1) / 2; }
inline uint32_t chooseThree(uint32_t n) { return n * (n - 1) * (n - 2) / 6; }

// Sorts two or three values ascending.
template <typename T> inline void sortTwo(T& a, T& b) {
    if (a > b) {
        const T t = a;
        a = b;
        b = t;
    }
}
template <typename T> inline void sortThree(T& a, T& b, T& c) {
    sortTwo(a, b);
    sortTwo(b, c);
    sortTwo(a, b);
}

// The placement value of two or three identical men from their ordinals,
// in any order.
inline uint32_t pairValue(uint32_t a, uint32_t b) {
    return a < b ? a + chooseTwo(b) : b + chooseTwo(a);
}
inline uint32_t tripleValue(uint32_t a, uint32_t b, uint32_t c) {
    sortThree(a, b, c);
    return a + chooseTwo(b) + chooseThree(c);
}

// The group function's value for anchor a, the men's squares in group order
// and second king b: the start of the king pair's block plus the placement's
// ordinal. The squares must be 0..63 and the king pair (mirrored for a
// Mirrored form) admitted.
template <GroupForm G>
[[gnu::always_inline]] inline uint32_t groupValue(int32_t anchor, const int32_t* men, int32_t secondKing) {
    constexpr int32_t mirror = G.mirrored ? 56 : 0;
    constexpr int32_t count = G.group.count;
    const int32_t a = anchor ^ mirror, b = secondKing ^ mirror;
    const int32_t pair = G.group.pawnful ? kingPairIndexPawnful[a][b] : kingPairIndexPawnless[a][b];
    const int64_t start =
        G.group.pawnful ? groupStartPawnful[G.number][pair] : groupStartPawnless[G.number][pair];
    uint32_t o[3] = {}, n[3] = {};
#pragma GCC unroll 3
    for (int32_t i = 0; i < count; i++) {
        const int32_t s = men[i] ^ mirror;
        const uint8_t* ordinal = legalSquareOrdinal[G.group.type[i]][b];
        const uint32_t anchorCounted = ordinal[a] != EXCLUDED_SQUARE;
        o[i] = ordinal[s] - (anchorCounted & (a < s));
        n[i] = legalSquareCount[G.group.type[i]][b] - anchorCounted;
    }
    // The digit of identical men comes first, then the single men.
    uint32_t value;
    constexpr int8_t t[3] = {G.group.type[0], G.group.type[1], G.group.type[2]};
    if constexpr (count == 1) {
        value = o[0];
    } else if constexpr (count == 2 && t[0] == t[1]) {
        value = pairValue(o[0], o[1]);
    } else if constexpr (count == 2) {
        value = o[0] * n[1] + o[1];
    } else if constexpr (t[0] == t[2]) {
        value = tripleValue(o[0], o[1], o[2]);
    } else if constexpr (t[0] == t[1]) {
        value = pairValue(o[0], o[1]) * n[2] + o[2];
    } else if constexpr (t[1] == t[2]) {
        value = pairValue(o[1], o[2]) * n[0] + o[0];
    } else {
        value = (o[0] * n[1] + o[1]) * n[2] + o[2];
    }
    return static_cast<uint32_t>(start) + value;
}

// The group function with its domain check: INVALID_TABLEBASE_INDEX for a
// square outside 0..63 or a king pair that is not admitted (kings on one
// square or side by side, or not normalised).
template <GroupForm G>
inline uint64_t checkedGroupValue(int32_t anchor, const int32_t* men, int32_t secondKing) {
    uint32_t squares = static_cast<uint32_t>(anchor) | static_cast<uint32_t>(secondKing);
    for (int32_t i = 0; i < G.group.count; i++) {
        squares |= static_cast<uint32_t>(men[i]);
    }
    if (squares & ~63u) {
        return INVALID_TABLEBASE_INDEX;
    }
    const int32_t mirror = G.mirrored ? 56 : 0;
    const int16_t(*pairs)[64] = G.group.pawnful ? kingPairIndexPawnful : kingPairIndexPawnless;
    if (pairs[anchor ^ mirror][secondKing ^ mirror] == ILLEGAL_KING_PAIR) {
        return INVALID_TABLEBASE_INDEX;
    }
    return groupValue<G>(anchor, men, secondKing);
}

// The named group functions: indexKings, the group's types (a type that
// occurs two or three times followed by Pair or Triple), Pawnful or
// Pawnless, and Mirrored for those that reflect the board first. Arguments:
// the anchor king, the men in group order, the second king.
#define INDEX_GROUP_FUNCTIONS(ONE, TWO, THREE) \
    ONE(PawnPawnful) ONE(KnightPawnful) ONE(BishopPawnful) ONE(RookPawnful) ONE(QueenPawnful) \
    TWO(PawnPairPawnful) TWO(KnightPawnPawnful) TWO(KnightPairPawnful) TWO(BishopPawnPawnful) \
    TWO(BishopKnightPawnful) TWO(BishopPairPawnful) TWO(RookPawnPawnful) \
    TWO(RookKnightPawnful) TWO(RookBishopPawnful) TWO(RookPairPawnful) TWO(QueenPawnPawnful) \
    TWO(QueenKnightPawnful) TWO(QueenBishopPawnful) TWO(QueenRookPawnful) \
    TWO(QueenPairPawnful) THREE(PawnTriplePawnful) THREE(KnightPawnPairPawnful) \
    THREE(KnightPairPawnPawnful) THREE(KnightTriplePawnful) THREE(BishopPawnPairPawnful) \
    THREE(BishopKnightPawnPawnful) THREE(BishopKnightPairPawnful) \
    THREE(BishopPairPawnPawnful) THREE(BishopPairKnightPawnful) THREE(BishopTriplePawnful) \
    THREE(RookPawnPairPawnful) THREE(RookKnightPawnPawnful) THREE(RookKnightPairPawnful) \
    THREE(RookBishopPawnPawnful) THREE(RookBishopKnightPawnful) THREE(RookBishopPairPawnful) \
    THREE(RookPairPawnPawnful) THREE(RookPairKnightPawnful) THREE(RookPairBishopPawnful) \
    THREE(RookTriplePawnful) THREE(QueenPawnPairPawnful) THREE(QueenKnightPawnPawnful) \
    THREE(QueenKnightPairPawnful) THREE(QueenBishopPawnPawnful) \
    THREE(QueenBishopKnightPawnful) THREE(QueenBishopPairPawnful) \
    THREE(QueenRookPawnPawnful) THREE(QueenRookKnightPawnful) THREE(QueenRookBishopPawnful) \
    THREE(QueenRookPairPawnful) THREE(QueenPairPawnPawnful) THREE(QueenPairKnightPawnful) \
    THREE(QueenPairBishopPawnful) THREE(QueenPairRookPawnful) THREE(QueenTriplePawnful) \
    ONE(KnightPawnless) ONE(BishopPawnless) ONE(RookPawnless) ONE(QueenPawnless) \
    TWO(KnightPairPawnless) TWO(BishopKnightPawnless) TWO(BishopPairPawnless) \
    TWO(RookKnightPawnless) TWO(RookBishopPawnless) TWO(RookPairPawnless) \
    TWO(QueenKnightPawnless) TWO(QueenBishopPawnless) TWO(QueenRookPawnless) \
    TWO(QueenPairPawnless) THREE(KnightTriplePawnless) THREE(BishopKnightPairPawnless) \
    THREE(BishopPairKnightPawnless) THREE(BishopTriplePawnless) \
    THREE(RookKnightPairPawnless) THREE(RookBishopKnightPawnless) \
    THREE(RookBishopPairPawnless) THREE(RookPairKnightPawnless) \
    THREE(RookPairBishopPawnless) THREE(RookTriplePawnless) THREE(QueenKnightPairPawnless) \
    THREE(QueenBishopKnightPawnless) THREE(QueenBishopPairPawnless) \
    THREE(QueenRookKnightPawnless) THREE(QueenRookBishopPawnless) \
    THREE(QueenRookPairPawnless) THREE(QueenPairKnightPawnless) \
    THREE(QueenPairBishopPawnless) THREE(QueenPairRookPawnless) THREE(QueenTriplePawnless) \
    ONE(PawnPawnfulMirrored) TWO(PawnPairPawnfulMirrored) TWO(KnightPawnPawnfulMirrored) \
    TWO(BishopPawnPawnfulMirrored) TWO(RookPawnPawnfulMirrored) TWO(QueenPawnPawnfulMirrored) \
    ONE(FreePawnPawnfulMirrored) TWO(FreePawnPairPawnfulMirrored) \
    THREE(FreePawnTriplePawnfulMirrored)

#define DECLARE_GROUP_FUNCTION_ONE(Name) \
    uint64_t indexKings##Name(int32_t anchor, int32_t man, int32_t secondKing);
#define DECLARE_GROUP_FUNCTION_TWO(Name) \
    uint64_t indexKings##Name(int32_t anchor, int32_t man1, int32_t man2, int32_t secondKing);
#define DECLARE_GROUP_FUNCTION_THREE(Name)                                                    \
    uint64_t indexKings##Name(int32_t anchor, int32_t man1, int32_t man2, int32_t man3, \
                              int32_t secondKing);
INDEX_GROUP_FUNCTIONS(DECLARE_GROUP_FUNCTION_ONE, DECLARE_GROUP_FUNCTION_TWO,
                      DECLARE_GROUP_FUNCTION_THREE)
#undef DECLARE_GROUP_FUNCTION_ONE
#undef DECLARE_GROUP_FUNCTION_TWO
#undef DECLARE_GROUP_FUNCTION_THREE

// The group form named by a group function's name (without "indexKings"):
// the words Pawn, Knight, Bishop, Rook, Queen, FreePawn, each optionally
// followed by Pair or Triple, then Pawnful or Pawnless, then Mirrored.
constexpr GroupForm parseGroupFunctionName(const char* name) {
    constexpr const char* words[INDEX_TYPE_COUNT] = {"FreePawn", "Pawn",  "Knight",
                                                     "Bishop",   "Rook",  "Queen"};
    auto startsWith = [](const char* text, const char* word) {
        while (*word != '\0') {
            if (*text++ != *word++) {
                return false;
            }
        }
        return true;
    };
    auto length = [](const char* text) {
        int32_t n = 0;
        while (text[n] != '\0') {
            n++;
        }
        return n;
    };
    int8_t type[3] = {-1, -1, -1};
    int32_t count = 0;
    const char* p = name;
    while (!startsWith(p, "Pawnful") && !startsWith(p, "Pawnless")) {
        int8_t found = -1;
        for (int8_t t = 0; t < INDEX_TYPE_COUNT && found < 0; t++) {
            if (startsWith(p, words[t])) {
                found = t;
            }
        }
        if (found < 0 || count == 3) {
            return {{false, 0, {-1, -1, -1}}, false, -1};
        }
        p += length(words[found]);
        int32_t repeat = 1;
        if (startsWith(p, "Pair")) {
            repeat = 2;
            p += 4;
        } else if (startsWith(p, "Triple")) {
            repeat = 3;
            p += 6;
        }
        for (int32_t r = 0; r < repeat && count < 3; r++) {
            type[count++] = found;
        }
    }
    const bool pawnful = startsWith(p, "Pawnful");
    const bool mirrored = startsWith(p + (pawnful ? 7 : 8), "Mirrored");
    return groupForm(pawnful, count, type, mirrored);
}

#endif
