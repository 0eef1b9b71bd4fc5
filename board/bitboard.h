// Bitboard: precomputed square and attack tables and bit operations on
// 64-bit square sets. The tables are built once by initBitboardModule (after
// the distance tables) and are read-only afterwards, by every thread.
#ifndef CORVANE_BOARD_BITBOARD_H
#define CORVANE_BOARD_BITBOARD_H

#include "corvane.h"

// Slider attacks come from compact tables indexed by bit extraction where
// the build's instruction set has it, except for processors whose bit
// extraction is slow microcode (AMD before Zen 3): there, and in portable
// builds, the magic tables serve.
#if defined(__BMI2__) && !defined(__znver1__) && !defined(__znver2__) && !defined(__bdver4__)
#define CORVANE_SLIDER_SLICES 1
#include <immintrin.h>
#endif

// ---------------------------------------------------------------- tables

// The squares of one 16-bit quarter value, as absolute square numbers
// (16 * quarter + bit), highest square first.
struct SquareList16 {
    int32_t count;
    uint8_t square[16];
};

struct RookMagic {
    Bitboard mask;
    Bitboard multiplier;
    Bitboard attacks[4096];
};

struct BishopMagic {
    Bitboard mask;
    Bitboard multiplier;
    Bitboard attacks[512];
};

constexpr int32_t ROOK_MAGIC_SHIFT = 52;
constexpr int32_t BISHOP_MAGIC_SHIFT = 55;

#if defined(CORVANE_SLIDER_SLICES)
// One slider's attack sets on one square in bit-extraction order: entry n is
// the attack set under an occupancy whose mask squares, taken from the
// lowest up, are the bits of n. The slices of all squares, rooks first, lie
// in one shared table of 2^(mask squares) entries per slice.
struct SliderSlice {
    Bitboard mask;
    const Bitboard* attacks;
};

constexpr int32_t ROOK_SLICE_ENTRIES = 102400;
constexpr int32_t BISHOP_SLICE_ENTRIES = 5248;
#endif

extern Bitboard squareBit[64];
extern Bitboard clearMask[64];
extern int8_t lowestBit16[65536];
extern int8_t highestBit16[65536];
extern int8_t bitCount16[65536];
extern SquareList16 squareList16[4][65536];
extern const Bitboard fileMask[8];
extern const Bitboard rankMask[8];
extern Bitboard filesBetween[8][8];

extern Bitboard notFileA, notFileH;
extern Bitboard darkSquares, lightSquares;
extern Bitboard boardEdge;
extern Bitboard promotionRank[2];

// [piece code][square]: rows KING, ROOK, KNIGHT, BISHOP, QUEEN, and the pawn
// capture rows WHITE_PAWN (12) and BLACK_PAWN (13).
extern Bitboard emptyBoardAttacks[16][64];
extern Bitboard squaresEastOf[64], squaresWestOf[64];
extern Bitboard squaresAbove[64], squaresBelow[64];
// [colour][square], for a pawn of the colour on the square: the squares
// strictly ahead of it (towards rank 8 for white, rank 1 for black) on the
// adjacent files, and on its own file.
extern Bitboard pawnAttackSpan[2][64];
extern Bitboard pawnFrontSpan[2][64];
// [a][b]: the squares strictly between a and b on a shared line.
extern Bitboard squaresBetween[64][64];
// [a][b]: the squares on the line through b and a behind a, seen from b.
extern Bitboard squaresBeyond[64][64];
// The masks and multipliers are set in every build; the attack tables only
// where the slider lookups read them (builds without bit extraction), or
// when initMagicAttacks is called.
extern RookMagic rookMagic[64];
extern BishopMagic bishopMagic[64];
#if defined(CORVANE_SLIDER_SLICES)
extern SliderSlice rookSlice[64];
extern SliderSlice bishopSlice[64];
#endif
// [colour][castling rights][back-rank occupancy byte]: king destinations.
extern Bitboard castlingTargets[2][16][256];

int32_t initBitboardModule();

// Fills the attack tables of rookMagic and bishopMagic (after the masks
// exist); initBitboardModule calls it in builds that look slider attacks up
// by magic multiplication.
void initMagicAttacks();

// ---------------------------------------------------------------- operations

// The 32-bit build keeps a bitboard in two registers: there the bit
// operations work on the two 32-bit halves, which costs one instruction
// each where a 64-bit operation would cost a sequence or a library call.
constexpr bool WIDE_REGISTERS = sizeof(void*) == 8;

inline uint32_t lowHalf(Bitboard set) { return (uint32_t)set; }
inline uint32_t highHalf(Bitboard set) { return (uint32_t)(set >> 32); }

// The highest square of a set that is not empty. The bit scans are plain
// instructions on every x86 processor.
inline int32_t getHighestSquare(Bitboard set) {
    if constexpr (WIDE_REGISTERS) {
        return 63 - __builtin_clzll(set);
    } else {
        return highHalf(set) ? 63 - __builtin_clz(highHalf(set)) : 31 - __builtin_clz(lowHalf(set));
    }
}

// The lowest square of a set that is not empty.
inline int32_t getLowestSquare(Bitboard set) {
    if constexpr (WIDE_REGISTERS) {
        return __builtin_ctzll(set);
    } else {
        return lowHalf(set) ? __builtin_ctz(lowHalf(set)) : 32 + __builtin_ctz(highHalf(set));
    }
}

// Removes and returns the highest square of the set; NO_SQUARE when empty.
inline int32_t popHighestSquare(Bitboard* set) {
    Bitboard s = *set;
    if constexpr (WIDE_REGISTERS) {
        if (s == 0) {
            return NO_SQUARE;
        }
        int32_t square = getHighestSquare(s);
        *set = s & clearMask[square];
        return square;
    } else {
        // The half that holds the highest square loses its top bit.
        uint32_t high = highHalf(s), low = lowHalf(s);
        if (high) {
            int32_t bit = 31 - __builtin_clz(high);
            *set = (Bitboard)(high ^ (1u << bit)) << 32 | low;
            return 32 + bit;
        }
        if (low) {
            int32_t bit = 31 - __builtin_clz(low);
            *set = low ^ (1u << bit);
            return bit;
        }
        return NO_SQUARE;
    }
}

// Removes and returns the lowest square of the set; NO_SQUARE when empty.
inline int32_t popLowestSquare(Bitboard* set) {
    Bitboard s = *set;
    if (s == 0) {
        return NO_SQUARE;
    }
    *set = s & (s - 1);
    return getLowestSquare(s);
}

inline int32_t testSquare(Bitboard set, int32_t square) {
    if constexpr (WIDE_REGISTERS) {
        return (int32_t)((set >> square) & 1);
    } else {
        uint32_t half = square & 32 ? highHalf(set) : lowHalf(set);
        return (int32_t)((half >> (square & 31)) & 1);
    }
}

// Counts the squares with the population count instruction where the build
// may use it; otherwise as the sum of the 16-bit quarters' counts, four
// table reads that cost the 32-bit build less than counting in parallel
// within the word.
inline int32_t countBits(Bitboard set) {
#if defined(__POPCNT__)
    return __builtin_popcountll(set);
#else
    uint32_t low = lowHalf(set), high = highHalf(set);
    return bitCount16[low & 0xffff] + bitCount16[low >> 16] + bitCount16[high & 0xffff] +
           bitCount16[high >> 16];
#endif
}

// Appends the squares of the set to list (quarter 0 to 3, each quarter from
// its highest square down); returns the number appended.
int32_t getSquareList(Bitboard set, uint8_t* list);

inline Bitboard getKingAttacks(int32_t square) {
    return emptyBoardAttacks[KING][square];
}

inline Bitboard getKnightAttacks(int32_t square) {
    return emptyBoardAttacks[KNIGHT][square];
}

// Slider attacks by magic multiplication: the occupied squares of the mask,
// times the square's multiplier, give the table index in the product's top
// bits.
inline Bitboard getRookAttacksByMagic(int32_t square, Bitboard occupancy) {
    const RookMagic* m = &rookMagic[square];
    return m->attacks[((occupancy & m->mask) * m->multiplier) >> ROOK_MAGIC_SHIFT];
}

inline Bitboard getBishopAttacksByMagic(int32_t square, Bitboard occupancy) {
    const BishopMagic* m = &bishopMagic[square];
    return m->attacks[((occupancy & m->mask) * m->multiplier) >> BISHOP_MAGIC_SHIFT];
}

#if defined(CORVANE_SLIDER_SLICES)
// The index of an occupancy in a slice: its mask squares gathered into the
// low bits. The 32-bit build gathers each half with one 32-bit extraction
// and puts the high half's bits above the low half's.
inline uint32_t getSliceIndex(const SliderSlice* slice, Bitboard occupancy) {
#if defined(__x86_64__)
    return (uint32_t)_pext_u64(occupancy, slice->mask);
#else
    uint32_t lowMask = lowHalf(slice->mask);
    return _pext_u32(lowHalf(occupancy), lowMask) |
           _pext_u32(highHalf(occupancy), highHalf(slice->mask)) << __builtin_popcount(lowMask);
#endif
}
#endif

// Slider attacks: in each direction up to and including the first occupied
// square, whatever its colour. With bit extraction the compact slices serve
// (842 KB against the magic tables' 2.3 MB: small enough to stay in a
// core's second-level cache); otherwise the magic tables.
#if defined(CORVANE_SLIDER_SLICES)
inline Bitboard getRookAttacks(int32_t square, Bitboard occupancy) {
    const SliderSlice* slice = &rookSlice[square];
    return slice->attacks[getSliceIndex(slice, occupancy)];
}

inline Bitboard getBishopAttacks(int32_t square, Bitboard occupancy) {
    const SliderSlice* slice = &bishopSlice[square];
    return slice->attacks[getSliceIndex(slice, occupancy)];
}
#else
inline Bitboard getRookAttacks(int32_t square, Bitboard occupancy) {
    return getRookAttacksByMagic(square, occupancy);
}

inline Bitboard getBishopAttacks(int32_t square, Bitboard occupancy) {
    return getBishopAttacksByMagic(square, occupancy);
}
#endif

inline Bitboard getQueenAttacks(int32_t square, Bitboard occupancy) {
    return getRookAttacks(square, occupancy) | getBishopAttacks(square, occupancy);
}

// Attacks of a man of the code on the square: pawns give their occupied
// capture squares; codes 0..3 give queen attacks.
inline Bitboard getAttacksByPieceCode(int32_t square, int32_t pieceCode, Bitboard occupancy) {
    switch (pieceType(pieceCode)) {
    case KING: return getKingAttacks(square);
    case ROOK: return getRookAttacks(square, occupancy);
    case KNIGHT: return getKnightAttacks(square);
    case BISHOP: return getBishopAttacks(square, occupancy);
    case PAWN: return emptyBoardAttacks[pieceCode][square] & occupancy;
    default: return getQueenAttacks(square, occupancy);
    }
}

// As getAttacksByPieceCode, but a pawn adds its pushes.
Bitboard getPieceAttacks(int32_t square, int32_t pieceCode, Bitboard occupancy);

inline Bitboard getNonSlidingAttacks(int32_t pieceCode, int32_t square, Bitboard mask) {
    return emptyBoardAttacks[pieceCode][square] & mask;
}

// The empty square ahead of a pawn, and from its start rank the square two
// ahead when both are empty.
Bitboard getPawnPushes(int32_t color, int32_t square, Bitboard occupancy);

// The square from which a pawn of the colour pushes to the given square.
int32_t getPawnPushOrigins(int32_t color, int32_t square, Bitboard occupancy);

inline Bitboard getWhitePawnAttacks(Bitboard pawns) {
    return ((pawns & notFileA) << 7) | ((pawns & notFileH) << 9);
}

inline Bitboard getBlackPawnAttacks(Bitboard pawns) {
    return ((pawns & notFileA) >> 9) | ((pawns & notFileH) >> 7);
}

inline Bitboard shiftEast(Bitboard set) { return (set & notFileH) << 1; }
inline Bitboard shiftWest(Bitboard set) { return (set & notFileA) >> 1; }
inline Bitboard getSideNeighbours(Bitboard set) { return shiftEast(set) | shiftWest(set); }

// Replaces the set by the union of the king-step neighbours of its squares.
void spreadToNeighbours(Bitboard* set);

inline Bitboard getFileMask(int32_t file) { return fileMask[file]; }
inline Bitboard getRankMask(int32_t rank) { return rankMask[rank]; }

// Distance between the lowest and the highest file holding a square; 0 when
// the set is empty.
int32_t getFileSpan(Bitboard set);

inline Bitboard getSquaresBetween(int32_t a, int32_t b) { return squaresBetween[a][b]; }
inline Bitboard getSquaresBeyond(int32_t a, int32_t b) { return squaresBeyond[a][b]; }

// The set united with the squares between a and each of its squares.
Bitboard addSquaresBetween(int32_t a, Bitboard set);

// What a slider on a attacks behind a as seen from b, under the position's
// occupancy.
inline Bitboard getRookAttacksBeyond(const Position* position, int32_t a, int32_t b) {
    return getRookAttacks(a, position->allPieces) & squaresBeyond[a][b];
}

inline Bitboard getBishopAttacksBeyond(const Position* position, int32_t a, int32_t b) {
    return getBishopAttacks(a, position->allPieces) & squaresBeyond[a][b];
}

inline Bitboard getCastlingTargets(int32_t color, int32_t castlingRights, Bitboard occupancy) {
    uint32_t byte = color == WHITE ? (uint32_t)(occupancy & 0xff) : (uint32_t)(occupancy >> 56);
    return castlingTargets[color][castlingRights][byte];
}

inline int32_t getMirroredSquare(int32_t square, int32_t flag) {
    return flag ? square ^ 56 : square;
}

#endif
