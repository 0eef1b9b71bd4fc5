// Tablebase en-passant codes: the part of an en-passant region offset that
// describes the pawns of a position in which the side to move can capture en
// passant. All squares are normalised (the side written first moves up the
// board; Black's pawns are not mirrored here). With White to move the
// en-passant square e is on the sixth rank, the black pawn that has just made
// its double step on e - 8 and it came from e + 8; with Black to move e is on
// the third rank, the white pawn on e + 8, and it came from e - 8.
//
// Every code ends in 14 times a number plus the capture code 0..13 of the
// capturing pawn: its file - 1 when it captures toward the a-file, its file
// + 7 otherwise. Pawns other than the capturing and the moved one count by
// their reduced ordinal: square - 8 minus the excluded squares below it.
#ifndef CORVANE_TABLEBASE_ENPASSANT_H
#define CORVANE_TABLEBASE_ENPASSANT_H

#include "corvane.h"
#include "tablebase/indextables.h"

// Whether a pawn of the side (White moves up) on the square attacks e.
inline bool pawnAttacksEnPassantSquare(int32_t side, int32_t pawn, int32_t e) {
    if (side == WHITE) {
        return (e == pawn + 7 && fileOf(pawn) != 0) || (e == pawn + 9 && fileOf(pawn) != 7);
    }
    return (pawn == e + 9 && fileOf(pawn) != 0) || (pawn == e + 7 && fileOf(pawn) != 7);
}

// The capture code of the capturing pawn.
inline uint32_t enPassantCaptureCode(int32_t side, int32_t pawn, int32_t e) {
    const bool towardFileA = side == WHITE ? e == pawn + 7 : pawn == e + 9;
    return static_cast<uint32_t>(towardFileA ? fileOf(pawn) - 1 : fileOf(pawn) + 7);
}

// square - 8 minus the number of the excluded squares below it.
template <int32_t N>
inline uint32_t reducedPawnOrdinal(int32_t square, const int32_t (&excluded)[N]) {
    int32_t below = 0;
    for (int32_t i = 0; i < N; i++) {
        below += excluded[i] < square;
    }
    return static_cast<uint32_t>(square - 8 - below);
}

// Removes the pawn at position `taken` from two or three pawns sorted
// ascending; the others stay in front, ascending.
inline void removePawn(int32_t* pawns, int32_t count, int32_t taken) {
    if (count == 3) {
        const int32_t first = taken == 0 ? pawns[1] : pawns[0];
        pawns[1] = taken == 2 ? pawns[1] : pawns[2];
        pawns[0] = first;
    } else {
        pawns[0] = taken == 0 ? pawns[1] : pawns[0];
    }
}

// The capturing pawn of two or three pawns of the side, sorted ascending:
// the lowest one that attacks e, else the highest one untested. It leaves
// the list, the others stay in front.
[[gnu::always_inline]] inline int32_t takeCapturingPawn(int32_t side, int32_t* pawns, int32_t count,
                                                        int32_t e) {
    const int32_t taken = pawnAttacksEnPassantSquare(side, pawns[0], e)   ? 0
                          : count == 2 || pawnAttacksEnPassantSquare(side, pawns[1], e) ? 1
                                                                                        : 2;
    const int32_t pawn = pawns[taken];
    removePawn(pawns, count, taken);
    return pawn;
}

// The moved pawn of two or three pawns sorted ascending: the one on its
// square v, else the highest one. It leaves the list, the others stay in
// front.
[[gnu::always_inline]] inline void takeMovedPawn(int32_t* pawns, int32_t count, int32_t v) {
    const int32_t taken = pawns[0] == v ? 0 : count == 2 || pawns[1] == v ? 1 : 2;
    removePawn(pawns, count, taken);
}

// White to move, White with one pawn: its capture code (14 values).
[[gnu::always_inline]] inline uint32_t enPassantCodeWhiteOnePawn(int32_t whitePawn, int32_t e) {
    return enPassantCaptureCode(WHITE, whitePawn, e);
}

// Black to move, Black with one pawn: its capture code (14 values).
[[gnu::always_inline]] inline uint32_t enPassantCodeBlackOnePawn(int32_t blackPawn, int32_t e) {
    return enPassantCaptureCode(BLACK, blackPawn, e);
}

// White to move, White two pawns, Black one (the moved one): 616 values.
[[gnu::always_inline]] inline uint32_t enPassantCodeWhiteTwoPawns(int32_t whitePawn1, int32_t whitePawn2,
                                           int32_t blackPawn, int32_t e) {
    int32_t pawns[2] = {whitePawn1, whitePawn2};
    sortTwo(pawns[0], pawns[1]);
    const int32_t capturing = takeCapturingPawn(WHITE, pawns, 2, e);
    const int32_t excluded[4] = {blackPawn, e, e + 8, capturing};
    return 14 * reducedPawnOrdinal(pawns[0], excluded) + enPassantCaptureCode(WHITE, capturing, e);
}

// Black to move, White two pawns, Black one: 616 values.
[[gnu::always_inline]] inline uint32_t enPassantCodeBlackVsTwoPawns(int32_t lowerWhitePawn, int32_t higherWhitePawn,
                                             int32_t blackPawn, int32_t e) {
    int32_t pawns[2] = {lowerWhitePawn, higherWhitePawn};
    sortTwo(pawns[0], pawns[1]);
    takeMovedPawn(pawns, 2, e + 8);
    const int32_t excluded[4] = {blackPawn, e, e - 8, e + 8};
    return 14 * reducedPawnOrdinal(pawns[0], excluded) + enPassantCaptureCode(BLACK, blackPawn, e);
}

// White to move, White three pawns, Black one (on e - 8): 13,244 values.
[[gnu::always_inline]] inline uint32_t enPassantCodeWhiteThreePawns(int32_t whitePawn1, int32_t whitePawn2,
                                             int32_t whitePawn3, int32_t e) {
    int32_t pawns[3] = {whitePawn1, whitePawn2, whitePawn3};
    sortThree(pawns[0], pawns[1], pawns[2]);
    const int32_t capturing = takeCapturingPawn(WHITE, pawns, 3, e);
    const int32_t excluded[4] = {e - 8, e, e + 8, capturing};
    const uint32_t o1 = reducedPawnOrdinal(pawns[0], excluded);
    const uint32_t o2 = reducedPawnOrdinal(pawns[1], excluded);
    return 14 * (o1 + chooseTwo(o2)) + enPassantCaptureCode(WHITE, capturing, e);
}

// Black to move, White three pawns, Black one: 13,244 values.
[[gnu::always_inline]] inline uint32_t enPassantCodeBlackVsThreePawns(int32_t whitePawn1, int32_t whitePawn2,
                                               int32_t whitePawn3, int32_t blackPawn, int32_t e) {
    int32_t pawns[3] = {whitePawn1, whitePawn2, whitePawn3};
    sortThree(pawns[0], pawns[1], pawns[2]);
    takeMovedPawn(pawns, 3, e + 8);
    const int32_t excluded[4] = {blackPawn, e, e - 8, e + 8};
    const uint32_t o1 = reducedPawnOrdinal(pawns[0], excluded);
    const uint32_t o2 = reducedPawnOrdinal(pawns[1], excluded);
    return 14 * (o1 + chooseTwo(o2)) + enPassantCaptureCode(BLACK, blackPawn, e);
}

// White to move, White one pawn, Black two: 616 values.
[[gnu::always_inline]] inline uint32_t enPassantCodeWhiteVsTwoPawns(int32_t whitePawn, int32_t blackPawn1,
                                             int32_t blackPawn2, int32_t e) {
    int32_t pawns[2] = {blackPawn1, blackPawn2};
    sortTwo(pawns[0], pawns[1]);
    takeMovedPawn(pawns, 2, e - 8);
    const int32_t excluded[4] = {e - 8, whitePawn, e, e + 8};
    return 14 * reducedPawnOrdinal(pawns[0], excluded) + enPassantCaptureCode(WHITE, whitePawn, e);
}

// Black to move, Black two pawns, White one (on e + 8): 616 values.
[[gnu::always_inline]] inline uint32_t enPassantCodeBlackTwoPawns(int32_t blackPawn1, int32_t blackPawn2, int32_t e) {
    int32_t pawns[2] = {blackPawn1, blackPawn2};
    sortTwo(pawns[0], pawns[1]);
    const int32_t capturing = takeCapturingPawn(BLACK, pawns, 2, e);
    const int32_t excluded[4] = {capturing, e + 8, e, e - 8};
    return 14 * reducedPawnOrdinal(pawns[0], excluded) + enPassantCaptureCode(BLACK, capturing, e);
}

// White to move, two pawns each: 616 x black ordinal (43 values) + 14 x
// white ordinal (44 values) + capture code: 26,488 values.
[[gnu::always_inline]] inline uint32_t enPassantCodeWhiteTwoVsTwoPawns(int32_t whitePawn1, int32_t whitePawn2,
                                                int32_t blackPawn1, int32_t blackPawn2,
                                                int32_t e) {
    int32_t white[2] = {whitePawn1, whitePawn2};
    sortTwo(white[0], white[1]);
    const int32_t capturing = takeCapturingPawn(WHITE, white, 2, e);
    int32_t black[2] = {blackPawn1, blackPawn2};
    sortTwo(black[0], black[1]);
    takeMovedPawn(black, 2, e - 8);
    const int32_t whiteExcluded[4] = {capturing, e - 8, e, e + 8};
    const int32_t blackExcluded[5] = {e - 8, e, e + 8, capturing, white[0]};
    return 616 * reducedPawnOrdinal(black[0], blackExcluded) +
           14 * reducedPawnOrdinal(white[0], whiteExcluded) +
           enPassantCaptureCode(WHITE, capturing, e);
}

#endif
