/*
 * Checks the bitboard functions and tables against results worked out independently: bit scans
 * against a loop over all 64 bits, slider attacks against a square-by-square ray walk, and masks
 * and line geometry against squares written out by hand. The fixture's set-up prepares the shared
 * lookup tables before the first test, and the tests read them from there. One slider sweep takes
 * the lookups as function pointers, so it covers both the lookups in use and those that read the
 * magic tables. Random sets come from a generator with a fixed seed, so a failure shows up again
 * on the next run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/bitboard.h"
#include "tests/support.h"

namespace {

// Builds a set with A1 as bit 0 and H8 as bit 63, so squares({A1, H8}) is 0x8000000000000001.
// Repeated squares do no harm because the bits are OR-ed. The constant must be 64 bits wide, since
// shifting a plain int by 32 or more is undefined.
Bitboard squares(std::initializer_list<int32_t> list) {
    Bitboard set = 0;
    for (int32_t s : list) set |= 1ULL << s;
    return set;
}

// Reference slider: walk each direction square by square up to and
// including the first occupied square.
Bitboard rayWalk(int32_t square, Bitboard occupancy, const int32_t (*directions)[2]) {
    Bitboard attacks = 0;
    for (int32_t d = 0; d < 4; d++) {
        // The walk starts one step away, so the slider's own square is never part of the result,
        // whether or not the occupancy contains it.
        int32_t f = fileOf(square) + directions[d][0];
        int32_t r = rankOf(square) + directions[d][1];
        // File and rank are tested separately, before a square is formed from them. Stepping by
        // square number alone would carry a ray from h1 (7) on to a2 (8).
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            Bitboard bit = 1ULL << makeSquare(f, r);
            attacks |= bit;
            // The break comes after the bit has been added, which is what puts the blocker itself
            // into the attack set.
            if (occupancy & bit) break;
            f += directions[d][0];
            r += directions[d][1];
        }
    }
    return attacks;
}

// Each pair is a file step and a rank step. The order of the pairs is free because rayWalk merges
// the four rays, but there must be exactly four.
const int32_t rookDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int32_t bishopDirections[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// xorshift64*: a fixed-seed generator, the same sequence in both builds.
uint64_t nextRandom(uint64_t* state) {
    *state ^= *state >> 12;
    *state ^= *state << 25;
    *state ^= *state >> 27;
    // The product is only returned and never stored back. The state must start non-zero: the
    // shifts and xors turn zero into zero, and every result would then be 0.
    return *state * 0x2545f4914f6cdd1dULL;
}

class BitboardTest : public ::testing::Test {
protected:
    // googletest calls this once, before the first test of the suite that runs, so a single test
    // picked by a filter finds the tables ready too.
    static void SetUpTestSuite() { ensureModulesInitialized(); }
};

// Popping from an empty set must give NO_SQUARE and leave the set empty, which is what ends the
// pop loops further down. H8 is the top bit, 63, where a scan that is one bit short would show.
TEST_F(BitboardTest, ScansOnEmptyAndSingleSets) {
    Bitboard set = 0;
    EXPECT_EQ(popHighestSquare(&set), NO_SQUARE);
    EXPECT_EQ(popLowestSquare(&set), NO_SQUARE);
    EXPECT_EQ(set, 0u);
    set = squareBit[H8];
    EXPECT_EQ(popHighestSquare(&set), H8);
    EXPECT_EQ(set, 0u);
    set = squareBit[H8];
    EXPECT_EQ(popLowestSquare(&set), H8);
    EXPECT_EQ(set, 0u);
}

// The 32-bit build scans, counts and tests on the two halves of a set: every
// square, pairs across the halves and random sets agree with a plain walk
// over the 64 bits.
TEST_F(BitboardTest, BitOperationsAgreeWithAWalkOverTheBits) {
    for (int32_t s = 0; s < 64; s++) {
        Bitboard set = 1ULL << s;
        // The result has to be exactly 0 or 1, not merely non-zero, so returning the masked bit
        // itself would fail.
        for (int32_t t = 0; t < 64; t++) EXPECT_EQ(testSquare(set, t), s == t ? 1 : 0) << s << " " << t;
        EXPECT_EQ(countBits(set), 1) << s;
        Bitboard popped = set;
        EXPECT_EQ(popHighestSquare(&popped), s);
        EXPECT_EQ(popped, 0u);
        popped = set;
        EXPECT_EQ(popLowestSquare(&popped), s);
        EXPECT_EQ(popped, 0u);
        // s and 63 - s always lie in different halves, so the pair never collapses into one
        // square. For s = 5 it is {5, 58} with highest 58 and lowest 5; for s = 40 it is {40, 23}
        // with highest 40 and lowest 23.
        Bitboard pair = set | squareBit[63 - s];
        EXPECT_EQ(getHighestSquare(pair), s > 31 ? s : 63 - s) << s;
        EXPECT_EQ(getLowestSquare(pair), s < 32 ? s : 63 - s) << s;
    }
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (int32_t i = 0; i < 1000; i++) {
        // AND-ing two random words leaves about 16 squares on average. The order in which the two
        // calls run is unspecified, but the result is the same either way.
        Bitboard set = nextRandom(&state) & nextRandom(&state);
        int32_t count = 0, highest = NO_SQUARE, lowest = NO_SQUARE;
        for (int32_t s = 0; s < 64; s++) {
            if (!((set >> s) & 1)) continue;
            count++;
            // The loop goes upwards, so the first square met is the lowest and the last one met
            // stays as the highest.
            if (lowest == NO_SQUARE) lowest = s;
            highest = s;
        }
        EXPECT_EQ(countBits(set), count) << set;
        Bitboard high = set, low = set;
        EXPECT_EQ(popHighestSquare(&high), highest) << set;
        EXPECT_EQ(popLowestSquare(&low), lowest) << set;
        // For an empty set both expected squares are still NO_SQUARE, which is no valid shift
        // count.
        if (set) {
            EXPECT_EQ(high, set & ~(1ULL << highest));
            EXPECT_EQ(low, set & ~(1ULL << lowest));
        }
    }
}

TEST_F(BitboardTest, ScanOrders) {
    const Bitboard set = squares({A1, H2, C3, B4, G5, E6, D7, H8});
    Bitboard s = set;
    // 64 lies above every square, so the first popped square passes the descending check; the
    // ascending loop starts from -1 for the same reason.
    int32_t previous = 64, n = 0, square;
    while ((square = popHighestSquare(&s)) != NO_SQUARE) {
        EXPECT_LT(square, previous);
        previous = square;
        n++;
    }
    EXPECT_EQ(n, 8);
    s = set;
    previous = -1;
    while ((square = popLowestSquare(&s)) != NO_SQUARE) {
        EXPECT_GT(square, previous);
        previous = square;
    }
    EXPECT_EQ(countBits(set), 8);
    EXPECT_EQ(countBits(~0ULL), 64);
    EXPECT_EQ(countBits(0), 0);

    // Quarter 0 first, each quarter from its highest square down.
    uint8_t list[64];
    // The filler makes a write past the eighth entry visible: list[8] must still be 0xff after the
    // call.
    memset(list, 0xff, sizeof list);
    ASSERT_EQ(getSquareList(set, list), 8);
    // A quarter is two ranks, 16 squares. H2 (15) and A1 (0) form the first, B4 (25) and C3 (18)
    // the second, so the list as a whole is neither ascending nor descending.
    const uint8_t expected[8] = {H2, A1, B4, C3, E6, G5, H8, D7};
    for (int32_t i = 0; i < 8; i++) EXPECT_EQ(list[i], expected[i]) << i;
    EXPECT_EQ(list[8], 0xff);
    EXPECT_EQ(getSquareList(0, list), 0);
    // A full board needs all 64 entries, so callers must supply that much room. The first entry is
    // 15, the top of quarter 0, and the last is 48, the bottom of quarter 3.
    EXPECT_EQ(getSquareList(~0ULL, list), 64);
    EXPECT_EQ(list[0], 15);
    EXPECT_EQ(list[63], 48);
}

TEST_F(BitboardTest, ConstantMasks) {
    EXPECT_EQ(getFileMask(0), 0x0101010101010101ULL);
    EXPECT_EQ(getFileMask(7), 0x8080808080808080ULL);
    EXPECT_EQ(getRankMask(0), 0xffULL);
    EXPECT_EQ(getRankMask(7), 0xff00000000000000ULL);
    // Both end files are included and they may be given in either order: 5 and 2 yield files c to
    // f.
    EXPECT_EQ(filesBetween[5][2], fileMask[2] | fileMask[3] | fileMask[4] | fileMask[5]);
    EXPECT_EQ(filesBetween[3][3], fileMask[3]);
    EXPECT_TRUE(testSquare(darkSquares, A1));
    EXPECT_TRUE(testSquare(darkSquares, H8));
    EXPECT_TRUE(testSquare(lightSquares, H1));
    EXPECT_EQ(countBits(darkSquares), 32);
    EXPECT_EQ(darkSquares | lightSquares, ~0ULL);
    EXPECT_EQ(notFileA, ~fileMask[0]);
    EXPECT_EQ(notFileH, ~fileMask[7]);
    EXPECT_EQ(boardEdge, rankMask[0] | rankMask[7] | fileMask[0] | fileMask[7]);
    // This is the rank a pawn promotes from, not the one it lands on: the seventh for White and
    // the second for Black.
    EXPECT_EQ(promotionRank[WHITE], rankMask[6]);
    EXPECT_EQ(promotionRank[BLACK], rankMask[1]);
    // These tables hold whole half-boards, not rays: east of e4 are all 24 squares of the f, g and
    // h files.
    EXPECT_EQ(squaresEastOf[E4], fileMask[5] | fileMask[6] | fileMask[7]);
    EXPECT_EQ(squaresWestOf[B7], fileMask[0]);
    EXPECT_EQ(squaresAbove[A7], rankMask[7]);
    EXPECT_EQ(squaresBelow[H1], 0u);
}

TEST_F(BitboardTest, EmptyBoardAttacks) {
    struct Case {
        int32_t code, square;
        Bitboard expected;
    };
    // Edge and corner squares are chosen to expose wrapping around the board: a knight on h1
    // reaches only f2 and g3. The pawn rows contain captures but no pushes, so a2 gives b3 alone.
    const Case cases[] = {
        {KING, A1, squares({B1, A2, B2})},
        {KING, E4, squares({D3, E3, F3, D4, F4, D5, E5, F5})},
        {KNIGHT, H1, squares({F2, G3})},
        {KNIGHT, B7, squares({D8, D6, C5, A5})},
        {BISHOP, H1, squares({G2, F3, E4, D5, C6, B7, A8})},
        {ROOK, A1, (rankMask[0] | fileMask[0]) & ~squareBit[A1]},
        {WHITE_PAWN, A2, squares({B3})},
        {WHITE_PAWN, E4, squares({D5, F5})},
        {BLACK_PAWN, H7, squares({G6})},
        {BLACK_PAWN, E4, squares({D3, F3})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emptyBoardAttacks[c.code][c.square], c.expected) << c.code << " " << c.square;
    }
    for (int32_t s = 0; s < 64; s++) {
        EXPECT_EQ(emptyBoardAttacks[QUEEN][s], emptyBoardAttacks[ROOK][s] | emptyBoardAttacks[BISHOP][s]);
        // On an empty board a rook reaches 7 squares along its rank and 7 along its file from
        // wherever it stands.
        EXPECT_EQ(countBits(emptyBoardAttacks[ROOK][s]), 14);
    }
}

TEST_F(BitboardTest, SliderLookups) {
    EXPECT_EQ(countBits(getRookAttacks(A1, 0)), 14);
    // Both neighbours are occupied, so each ray ends on its first square and still includes it.
    EXPECT_EQ(getRookAttacks(A1, squares({B1, A2})), squares({B1, A2}));
    // The first blocker on each diagonal is included whatever its colour.
    EXPECT_EQ(getBishopAttacks(D4, squares({F6, B2, A7})),
              squares({E5, F6, C3, B2, C5, B6, A7, E3, F2, G1}));
    EXPECT_EQ(getQueenAttacks(H8, squares({H7, G8, G7})), squares({H7, G8, G7}));
}

using SliderLookup = Bitboard (*)(int32_t square, Bitboard occupancy);

// Every subset of every mask, and random full-board occupancies, must give
// the attack set of a plain ray walk.
void expectSliderLookupsMatchRayWalk(SliderLookup rookLookup, SliderLookup bishopLookup) {
    for (int32_t s = 0; s < 64; s++) {
        // Carry-rippler enumeration of all subsets of the mask.
        Bitboard mask = rookMagic[s].mask, subset = 0;
        // A do-while loop, because the empty subset is both the first one to test and the value
        // that ends the enumeration.
        do {
            ASSERT_EQ(rookLookup(s, subset), rayWalk(s, subset, rookDirections)) << s;
            // Subtracting the mask and masking again steps to the next subset. For mask 101 in
            // binary the subsets run 000, 001, 100, 101 and then 000 again, which stops the loop
            // after all four.
            subset = (subset - mask) & mask;
        } while (subset);
        mask = bishopMagic[s].mask;
        subset = 0;
        do {
            ASSERT_EQ(bishopLookup(s, subset), rayWalk(s, subset, bishopDirections)) << s;
            subset = (subset - mask) & mask;
        } while (subset);
    }
    // The subsets above never contain a square outside the mask. These occupancies do, including
    // board edges and the slider's own square, and the lookups must ignore what does not matter.
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (int32_t s = 0; s < 64; s++) {
        for (int32_t i = 0; i < 300; i++) {
            // Sparse and dense boards alike.
            Bitboard occupancy = nextRandom(&state);
            // Of every three occupancies the first keeps about 16 squares, the second fills about
            // 48, and the third stays at about 32.
            if (i % 3 == 0) occupancy &= nextRandom(&state);
            if (i % 3 == 1) occupancy |= nextRandom(&state);
            ASSERT_EQ(rookLookup(s, occupancy), rayWalk(s, occupancy, rookDirections)) << s;
            ASSERT_EQ(bishopLookup(s, occupancy), rayWalk(s, occupancy, bishopDirections)) << s;
        }
    }
}

TEST_F(BitboardTest, MagicMasks) {
    for (int32_t s = 0; s < 64; s++) {
        // The last square of each ray is left out of a mask, since the ray includes it whether it
        // is occupied or not. A rook on a1 therefore has 6 + 6 = 12 relevant squares, and one on
        // d4 has 10.
        EXPECT_GE(countBits(rookMagic[s].mask), 10);
        EXPECT_LE(countBits(rookMagic[s].mask), 12);
        EXPECT_GE(countBits(bishopMagic[s].mask), 5);
        EXPECT_LE(countBits(bishopMagic[s].mask), 9);
        // A mask square outside the empty-board attacks could never block the slider and would
        // only double the table for that square.
        EXPECT_EQ(rookMagic[s].mask & ~emptyBoardAttacks[ROOK][s], 0u) << s;
        EXPECT_EQ(bishopMagic[s].mask & ~emptyBoardAttacks[BISHOP][s], 0u) << s;
    }
    EXPECT_EQ(rookMagic[A1].mask, (rankMask[0] | fileMask[0]) & ~squares({A1, H1, A8}));
    EXPECT_EQ(rookMagic[D4].mask, squares({B4, C4, E4, F4, G4, D2, D3, D5, D6, D7}));
    EXPECT_EQ(bishopMagic[D4].mask, squares({B2, C3, E5, F6, G7, C5, B6, E3, F2}));
}

// The lookups that the program uses: bit extraction where the instruction
// set has it, the magic tables otherwise.
TEST_F(BitboardTest, SliderLookupsMatchRayWalk) {
    expectSliderLookupsMatchRayWalk(getRookAttacks, getBishopAttacks);
}

// The magic tables read directly, so that they stay covered where the
// program does not use them (and the set-up does not fill them).
TEST_F(BitboardTest, MagicLookupsMatchRayWalk) {
    initMagicAttacks();
    expectSliderLookupsMatchRayWalk(getRookAttacksByMagic, getBishopAttacksByMagic);
}

#if defined(CORVANE_SLIDER_SLICES)
// The slices lie one after the other in the shared table, rooks first, each
// of 2^(mask squares) entries, over the magic masks.
TEST_F(BitboardTest, SlicesTileTheSharedTable) {
    const Bitboard* next = rookSlice[0].attacks;
    for (int32_t s = 0; s < 64; s++) {
        EXPECT_EQ(rookSlice[s].mask, rookMagic[s].mask) << s;
        EXPECT_EQ(rookSlice[s].attacks, next) << s;
        // The pointer advances by the number of subsets of the mask: 12 squares on a1 mean that
        // the slice of b1 starts 4096 entries later.
        next += (size_t)1 << countBits(rookSlice[s].mask);
    }
    // Pointer differences count entries, not bytes, so they compare directly with the entry
    // constants.
    EXPECT_EQ(next - rookSlice[0].attacks, ROOK_SLICE_ENTRIES);
    for (int32_t s = 0; s < 64; s++) {
        EXPECT_EQ(bishopSlice[s].mask, bishopMagic[s].mask) << s;
        // next carries on from the rook loop, so a gap or overlap between the last rook slice and
        // the first bishop slice already fails at square 0.
        EXPECT_EQ(bishopSlice[s].attacks, next) << s;
        next += (size_t)1 << countBits(bishopSlice[s].mask);
    }
    EXPECT_EQ(next - rookSlice[0].attacks, ROOK_SLICE_ENTRIES + BISHOP_SLICE_ENTRIES);
}
#endif

TEST_F(BitboardTest, LineGeometry) {
    // between leaves out both ends. beyond holds the squares behind a on the side away from b: for
    // e4 and e2 it is e5 to e8, with the arguments swapped it is e1.
    struct Case {
        int32_t a, b;
        Bitboard between, beyond;
    };
    // Pairs that share no line give empty sets. H2 and A3 are neighbours by number, 15 and 16, but
    // not on the board, so they must give nothing either.
    const Case cases[] = {
        {E4, E2, squares({E3}), squares({E5, E6, E7, E8})},
        {E2, E4, squares({E3}), squares({E1})},
        {A1, H8, squares({B2, C3, D4, E5, F6, G7}), 0},
        {C3, A1, squares({B2}), squares({D4, E5, F6, G7, H8})},
        {D4, D5, 0, squares({D3, D2, D1})},
        {H1, A1, squares({B1, C1, D1, E1, F1, G1}), 0},
        {B1, A1, 0, squares({C1, D1, E1, F1, G1, H1})},
        {E4, F6, 0, 0},
        {A1, B3, 0, 0},
        {H2, A3, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getSquaresBetween(c.a, c.b), c.between) << c.a << " " << c.b;
        // Only between is symmetric, so only it is checked with the squares swapped.
        EXPECT_EQ(getSquaresBetween(c.b, c.a), c.between) << c.a << " " << c.b;
        EXPECT_EQ(getSquaresBeyond(c.a, c.b), c.beyond) << c.a << " " << c.b;
    }
    // The given squares stay in the result. A4 adds a2 and a3, D4 adds b2 and c3, and C2 adds
    // nothing because it shares no line with a1.
    EXPECT_EQ(addSquaresBetween(A1, squares({A4, D4, C2})), squares({A4, D4, C2, A2, A3, B2, C3}));
}

TEST_F(BitboardTest, AttacksBeyond) {
    Position position = {};
    // Only the overall occupancy is filled in. A function that also reads the piece codes or the
    // sets by colour would find no men in this position.
    position.allPieces = squares({D1, D4, D7, A4, G7});
    // A rook on d4 seen from d1: what it attacks behind d4 up the file.
    EXPECT_EQ(getRookAttacksBeyond(&position, D4, D1), squares({D5, D6, D7}));
    EXPECT_EQ(getRookAttacksBeyond(&position, D4, A4), squares({E4, F4, G4, H4}));
    // The viewing square need not be occupied: a1 is empty here. The ray behind d4 ends with the
    // blocker on g7, which is included.
    EXPECT_EQ(getBishopAttacksBeyond(&position, D4, A1), squares({E5, F6, G7}));
    // d1 and d4 share a file but no diagonal, so there is no bishop ray to continue.
    EXPECT_EQ(getBishopAttacksBeyond(&position, D4, D1), 0u);
}

TEST_F(BitboardTest, CastlingTargets) {
    // The second argument is a set of rights bits: 1 gives White only g1, 3 gives c1 as well, and
    // 12 holds Black's pair. Rights of the other colour yield no target.
    const Bitboard whiteHome = squares({A1, E1, H1});
    EXPECT_EQ(getCastlingTargets(WHITE, 3, whiteHome), squares({C1, G1}));
    // A man on b1 rules out castling to c1 although the king never crosses that square, because
    // the rook has to pass it.
    EXPECT_EQ(getCastlingTargets(WHITE, 3, whiteHome | squareBit[B1]), squares({G1}));
    EXPECT_EQ(getCastlingTargets(WHITE, 1, whiteHome), squares({G1}));
    EXPECT_EQ(getCastlingTargets(WHITE, 12, whiteHome), 0u);
    EXPECT_EQ(getCastlingTargets(BLACK, 12, squares({A8, E8, H8, F8})), squares({C8}));
    EXPECT_EQ(getCastlingTargets(BLACK, 3, squares({A8, E8, H8})), 0u);
    // Without rights no value of the occupancy index may produce a target.
    for (int32_t o = 0; o < 256; o++) {
        EXPECT_EQ(castlingTargets[WHITE][0][o], 0u);
        EXPECT_EQ(castlingTargets[BLACK][0][o], 0u);
    }
}

TEST_F(BitboardTest, PawnOperations) {
    EXPECT_EQ(getPawnPushes(WHITE, E2, 0), squares({E3, E4}));
    EXPECT_EQ(getPawnPushes(WHITE, E2, squares({E4})), squares({E3}));
    // A man directly ahead blocks the double step too, even though e4 itself is empty.
    EXPECT_EQ(getPawnPushes(WHITE, E2, squares({E3})), 0u);
    EXPECT_EQ(getPawnPushes(WHITE, E3, 0), squares({E4}));
    EXPECT_EQ(getPawnPushes(WHITE, E8, 0), 0u);
    EXPECT_EQ(getPawnPushes(BLACK, D7, 0), squares({D6, D5}));
    EXPECT_EQ(getPawnPushes(BLACK, D1, 0), 0u);

    // The result is one square, not a set, and it does not prove that a pawn stands there: the
    // occupancy here is empty. With e3 free a white pawn reaching e4 must come from e2; with e3
    // occupied it is e3.
    EXPECT_EQ(getPawnPushOrigins(WHITE, E4, 0), E2);
    EXPECT_EQ(getPawnPushOrigins(WHITE, E4, squares({E3})), E3);
    EXPECT_EQ(getPawnPushOrigins(WHITE, E3, 0), E2);
    EXPECT_EQ(getPawnPushOrigins(BLACK, E5, 0), E7);
    EXPECT_EQ(getPawnPushOrigins(BLACK, E5, squares({E6})), E6);

    // The edge pawns yield one square each: a2 gives b3 and h2 gives g3, with nothing wrapped to
    // the opposite file.
    EXPECT_EQ(getWhitePawnAttacks(squares({A2, H2, E4})), squares({B3, G3, D5, F5}));
    EXPECT_EQ(getBlackPawnAttacks(squares({A7, H7})), squares({B6, G6}));

    // Capture squares count only where occupied; pieceAttacks adds pushes.
    const Bitboard occupancy = squares({D3, F3, E3});
    EXPECT_EQ(getAttacksByPieceCode(E2, WHITE_PAWN, occupancy), squares({D3, F3}));
    // d3 is occupied and counts as a capture, f3 is empty and drops out, and the free squares e3
    // and e4 come in as pushes.
    EXPECT_EQ(getPieceAttacks(E2, WHITE_PAWN, squares({D3})), squares({D3, E3, E4}));
    EXPECT_EQ(getPieceAttacks(E7, BLACK_PAWN, squares({F6})), squares({F6, E6, E5}));
}

TEST_F(BitboardTest, AttacksByPieceCode) {
    const Bitboard occupancy = squares({E6, C4, E2});
    // Codes 0 to 3 are all expected to give queen attacks, so a caller cannot tell from the result
    // that it passed one of them.
    for (int32_t code = 0; code < 4; code++) {
        EXPECT_EQ(getAttacksByPieceCode(E4, code, occupancy), getQueenAttacks(E4, occupancy));
    }
    EXPECT_EQ(getAttacksByPieceCode(E4, BLACK_ROOK, occupancy), getRookAttacks(E4, occupancy));
    EXPECT_EQ(getAttacksByPieceCode(E4, WHITE_BISHOP, occupancy), getBishopAttacks(E4, occupancy));
    EXPECT_EQ(getAttacksByPieceCode(E4, BLACK_KNIGHT, occupancy), getKnightAttacks(E4));
    EXPECT_EQ(getAttacksByPieceCode(E4, WHITE_KING, occupancy), getKingAttacks(E4));
    EXPECT_EQ(getPieceAttacks(E4, BLACK_QUEEN, occupancy), getQueenAttacks(E4, occupancy));
    // The last argument restricts the result: c3 is in it but is no knight target from a1, and c2
    // is a target but not in it.
    EXPECT_EQ(getNonSlidingAttacks(KNIGHT, A1, squares({B3, C3})), squares({B3}));
}

TEST_F(BitboardTest, SetOperations) {
    // h1 falls off the board. A bare shift by one would move it from 7 to 8, which is a2.
    EXPECT_EQ(shiftEast(squares({A1, H1})), squares({B1}));
    EXPECT_EQ(shiftWest(squares({A1, H1})), squares({G1}));
    EXPECT_EQ(getSideNeighbours(squares({A4})), squares({B4}));
    EXPECT_EQ(getSideNeighbours(squares({E4})), squares({D4, F4}));

    Bitboard set = squares({A1});
    // The set is replaced by its neighbours, so a lone a1 disappears from the result. In the next
    // case e4 and e5 remain, but only because each is a neighbour of the other.
    spreadToNeighbours(&set);
    EXPECT_EQ(set, squares({B1, A2, B2}));
    set = squares({E4, E5});
    spreadToNeighbours(&set);
    EXPECT_EQ(set, getKingAttacks(E4) | getKingAttacks(E5));
    set = squares({H8, A8});
    spreadToNeighbours(&set);
    EXPECT_EQ(set, squares({G8, G7, H7, B8, B7, A7}));

    // The span is the highest file minus the lowest, so b2 and g7 give 6 - 1 = 5. An empty set and
    // a set on a single file both give 0 and cannot be told apart by it.
    EXPECT_EQ(getFileSpan(0), 0);
    EXPECT_EQ(getFileSpan(squares({B2, G7})), 5);
    EXPECT_EQ(getFileSpan(squares({C1, C8})), 0);
    EXPECT_EQ(getFileSpan(squares({A8, H1})), 7);

    // A flag of 1 flips the rank and keeps the file, so h8 becomes h1; a flag of 0 returns the
    // square unchanged.
    EXPECT_EQ(getMirroredSquare(E2, 1), E7);
    EXPECT_EQ(getMirroredSquare(E2, 0), E2);
    EXPECT_EQ(getMirroredSquare(H8, 1), H1);
}

TEST_F(BitboardTest, InitialiserRunsOnce) {
    // Called again after the suite's set-up, the initialiser must return 0, and the rook lookup
    // that follows must still find intact tables.
    EXPECT_EQ(initBitboardModule(), 0);
    EXPECT_EQ(getRookAttacks(A1, 0), (rankMask[0] | fileMask[0]) & ~squareBit[A1]);
}

} // namespace
