// Tablebase index functions: one computation, instantiated for every table
// and side from the description its name yields.
#include "tablebase/indexfunctions.h"

#include <utility>

#include "tablebase/enpassant.h"
#include "tablebase/indexdescription.h"

// Turns a position into its entry number, with the description of one table and side fixed at
// compile time. computeTablebaseIndex gathers the squares, normalises them by the kings and takes
// the king-pair number or the mover group's value as the leading part, to which addDigits appends
// the waiting men. En-passant positions are numbered from D.normalRange on. initIndexTables must
// have run before a description with a mover group is used, because groupValue reads the heap
// tables.
template <int32_t Id, int32_t Side>
inline constexpr SideDescription sideDescription = describeSide(Id, Side);

// A waiting digit: each man's ordinal is its square (less 8 for pawns) less
// the reducing squares below it; identical men combine their sorted
// ordinals.
template <IndexDigit G>
[[gnu::always_inline]] inline uint32_t digitValue(const int32_t* squares) {
    uint32_t o[3] = {};
#pragma GCC unroll 3
    for (int32_t i = 0; i < G.count; i++) {
        const int32_t s = squares[G.man[i]];
        int32_t below = 0;
#pragma GCC unroll 8
        for (int32_t r = 0; r < G.reducerCount; r++) {
            below += squares[G.reducer[r]] < s;
        }
        // With a pawn on 20 and reducers on 12 and 30, only 12 lies below, so the ordinal is 20 -
        // 8 - 1 = 11.
        o[i] = static_cast<uint32_t>(s - (G.kind == PAWN_DIGIT ? 8 : 0) - below);
    }
    if constexpr (G.count == 1) {
        return o[0];
    } else if constexpr (G.count == 2) {
        // Ordinals 3 and 5 give 3 + 5 * 4 / 2 = 13 in either order, so swapping identical men
        // keeps the entry.
        return pairValue(o[0], o[1]);
    } else {
        return tripleValue(o[0], o[1], o[2]);
    }
}

// base x radices + digits, most significant first.
template <int32_t Count, const IndexDigit* Digits>
[[gnu::always_inline]] inline uint64_t addDigits(uint64_t base, const int32_t* squares) {
    // The comma fold runs left to right, so Digits[0] weighs most; with Count 0 the base comes
    // back unchanged. Base 5 and digit 11 of radix 48 give 5 * 48 + 11 = 251.
    return [&]<int32_t... I>(std::integer_sequence<int32_t, I...>) {
        uint64_t value = base;
        ((value = value * Digits[I].radix + digitValue<Digits[I]>(squares)), ...);
        return value;
    }(std::make_integer_sequence<int32_t, Count>{});
}

// The group function of a description's group over the men at the given
// positions.
template <GroupForm G>
[[gnu::always_inline]] inline uint32_t groupValueAt(const int32_t* squares, const int8_t* positions) {
    // men[i] must be of the group's type[i], since groupValue picks the legal-square table by that
    // position.
    int32_t men[3] = {};
#pragma GCC unroll 3
    for (int32_t i = 0; i < G.group.count; i++) {
        men[i] = squares[positions[i]];
    }
    return groupValue<G>(squares[0], men, squares[1]);
}

// The en-passant code of the description's pawns.
template <int32_t Code>
[[gnu::always_inline]] inline uint32_t enPassantCode(const int32_t* squares, const int8_t* moverPawn,
                              const int8_t* waitingPawn, int32_t e) {
    const int32_t* s = squares;
    const int8_t* m = moverPawn;
    const int8_t* w = waitingPawn;
    if constexpr (Code == EP_WHITE_ONE_PAWN) {
        return enPassantCodeWhiteOnePawn(s[m[0]], e);
    } else if constexpr (Code == EP_BLACK_ONE_PAWN) {
        return enPassantCodeBlackOnePawn(s[m[0]], e);
    } else if constexpr (Code == EP_WHITE_TWO_PAWNS) {
        return enPassantCodeWhiteTwoPawns(s[m[0]], s[m[1]], s[w[0]], e);
    } else if constexpr (Code == EP_BLACK_VS_TWO_PAWNS) {
        // The codes for Black against several pawns take the waiting pawns first; the others start
        // with the mover's.
        return enPassantCodeBlackVsTwoPawns(s[w[0]], s[w[1]], s[m[0]], e);
    } else if constexpr (Code == EP_WHITE_THREE_PAWNS) {
        return enPassantCodeWhiteThreePawns(s[m[0]], s[m[1]], s[m[2]], e);
    } else if constexpr (Code == EP_BLACK_VS_THREE_PAWNS) {
        return enPassantCodeBlackVsThreePawns(s[w[0]], s[w[1]], s[w[2]], s[m[0]], e);
    } else if constexpr (Code == EP_WHITE_VS_TWO_PAWNS) {
        return enPassantCodeWhiteVsTwoPawns(s[m[0]], s[w[0]], s[w[1]], e);
    } else if constexpr (Code == EP_BLACK_TWO_PAWNS) {
        return enPassantCodeBlackTwoPawns(s[m[0]], s[m[1]], e);
    } else {
        static_assert(Code == EP_WHITE_TWO_VS_TWO_PAWNS);
        return enPassantCodeWhiteTwoVsTwoPawns(s[m[0]], s[m[1]], s[w[0]], s[w[1]], e);
    }
}

template <int32_t Id, int32_t Side>
uint64_t computeTablebaseIndex(const PieceList* white, const PieceList* black, int32_t epSquare,
                               int32_t flip) {
    static constexpr const SideDescription& D = sideDescription<Id, Side>;
    static_assert(D.valid);
    if constexpr (D.delegated) {
        // Exchanging the lists needs the opposite flip as well; epSquare stays as it is because
        // normaliseSquares applies the flip to it.
        return computeTablebaseIndex<Id, WHITE>(black, white, epSquare, flip == 0 ? 1 : 0);
    } else {
        // Read the squares; refuse any outside the board.
        const PieceList* lists[2] = {white, black};
        // The kings must come first in the description: places 0 and 1 are read as anchor and
        // second king. With en passant, two places after the men are used too.
        int32_t squares[MAX_INDEX_SQUARES] = {};
        uint32_t all = 0;
#pragma GCC unroll 8
        for (int32_t i = 0; i < D.squareCount; i++) {
            squares[i] = (*lists[D.list[i]])[D.slot[i]];
            all |= static_cast<uint32_t>(squares[i]);
        }
        // One test covers all men, as 64 or -1 sets a bit above the low six. It must precede
        // normalisation, which indexes tables by king square.
        if (all & ~63u) {
            return INVALID_TABLEBASE_INDEX;
        }
        constexpr int32_t e = D.squareCount;
        if constexpr (D.enPassant) {
            // Normalised along with the men. The pawnful form only XORs, so NO_EN_PASSANT passes
            // through without a table lookup, and the tests below read epSquare itself.
            squares[e] = epSquare;
        }
        normaliseSquares(D.pawnful, squares[0], squares[1], flip, squares,
                         D.squareCount + (D.enPassant ? 1 : 0));
        const int16_t pair = D.pawnful ? kingPairIndexPawnful[squares[0]][squares[1]]
                                       : kingPairIndexPawnless[squares[0]][squares[1]];
        // Must come before groupValueAt, which uses the pair as an index into a start array.
        if (pair == ILLEGAL_KING_PAIR) {
            return INVALID_TABLEBASE_INDEX;
        }
        if constexpr (D.enPassant) {
            // NO_EN_PASSANT is 127 and would fail the range test below, so it is sorted out first.
            if (epSquare != NO_EN_PASSANT) {
                if (epSquare & ~63) {
                    return INVALID_TABLEBASE_INDEX;
                }
                // The square the moved pawn came from.
                squares[e + 1] = squares[e] + (Side == WHITE ? 8 : -8);
                uint64_t x = static_cast<uint64_t>(pair);
                if constexpr (D.epPieceCount > 0) {
                    x = groupValueAt<D.epGroup>(squares, D.epGroupMan);
                }
                const uint64_t pieces = addDigits<D.epDigitCount, D.epDigit>(x, squares);
                // The code varies fastest: normalRange 1000, pieces 7, code range 10 and code 3
                // give 1000 + 70 + 3 = 1073.
                return D.normalRange + pieces * D.epCodeRange +
                       enPassantCode<D.epCode>(squares, D.epMoverPawn, D.epWaitingPawn,
                                               squares[e]);
            }
        }
        uint64_t base = static_cast<uint64_t>(pair);
        if constexpr (D.groupKind != KING_PAIR_ONLY) {
            // Replaces the pair number rather than extending it, since the group's start array
            // already gives each king pair its own block.
            base = groupValueAt<D.group>(squares, D.groupMan);
        }
        return addDigits<D.digitCount, D.digit>(base, squares);
    }
}

// The name becomes a string from which the table id is computed as a template argument, so it must
// be spelled as tableIdOf expects.
#define DEFINE_INDEX_FUNCTIONS(Name, flags, whiteShortfall, blackShortfall)                \
    uint64_t index##Name##WhiteToMove(const PieceList* white, const PieceList* black,      \
                                      int32_t epSquare, int32_t flip) {                    \
        return computeTablebaseIndex<tableIdOf(#Name), WHITE>(white, black, epSquare, flip); \
    }                                                                                      \
    uint64_t index##Name##BlackToMove(const PieceList* white, const PieceList* black,      \
                                      int32_t epSquare, int32_t flip) {                    \
        return computeTablebaseIndex<tableIdOf(#Name), BLACK>(white, black, epSquare, flip); \
    }
TABLEBASE_LIST(DEFINE_INDEX_FUNCTIONS)
