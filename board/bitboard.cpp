// Bitboard: precomputed square and attack tables and bit operations.
#include "board/bitboard.h"

#include <cstring>

// Fills, once at start-up, lookup tables indexed by square, line or occupancy, and offers a few
// set operations that read them. Bit n of a set is square n, with a1 as 0, h1 as 7 and a8 as 56.
// Single-bit tables come first, then empty-board attacks stepped out with the king distances, and
// from those the line geometry and the magic masks. Slider attacks are first worked out slowly,
// one line at a time, and then copied into the table form chosen at compile time. The king
// distance table must therefore be filled before initBitboardModule runs, and no table here may be
// read before it returns.
Bitboard squareBit[64];
Bitboard clearMask[64];
int8_t lowestBit16[65536];
int8_t highestBit16[65536];
int8_t bitCount16[65536];
// Indexed by quarter of the board and by that quarter's 16 bits; the squares are stored from
// highest to lowest. Quarter 1 with value 5 (bits 2 and 0) gives count 2 and squares 18, 16.
SquareList16 squareList16[4][65536];

const Bitboard fileMask[8] = {
    0x0101010101010101ULL, 0x0202020202020202ULL, 0x0404040404040404ULL, 0x0808080808080808ULL,
    0x1010101010101010ULL, 0x2020202020202020ULL, 0x4040404040404040ULL, 0x8080808080808080ULL};
const Bitboard rankMask[8] = {
    0x00000000000000ffULL, 0x000000000000ff00ULL, 0x0000000000ff0000ULL, 0x00000000ff000000ULL,
    0x000000ff00000000ULL, 0x0000ff0000000000ULL, 0x00ff000000000000ULL, 0xff00000000000000ULL};
// Both end files are included and the order of the indices does not matter: [2][4] and [4][2] both
// hold files c, d and e, and [a][a] is file a alone.
Bitboard filesBetween[8][8];

Bitboard notFileA, notFileH;
Bitboard darkSquares, lightSquares;
Bitboard boardEdge;
// The rank a pawn stands on before its last step, not the rank it promotes on: rank 7 for White,
// rank 2 for Black.
Bitboard promotionRank[2];

Bitboard emptyBoardAttacks[16][64];
Bitboard squaresEastOf[64], squaresWestOf[64];
Bitboard squaresAbove[64], squaresBelow[64];
Bitboard pawnAttackSpan[2][64];
Bitboard pawnFrontSpan[2][64];
// Both ends are excluded. The entry is empty for neighbouring squares and for two squares that
// share no rank, file or diagonal, so an empty entry alone does not prove that the squares are
// aligned.
Bitboard squaresBetween[64][64];
// The first index is the square looked past and the second the viewpoint: [c1][a1] holds d1 to h1,
// while [a1][c1] is empty.
Bitboard squaresBeyond[64][64];
RookMagic rookMagic[64];
BishopMagic bishopMagic[64];
#if defined(CORVANE_SLIDER_SLICES)
SliderSlice rookSlice[64];
SliderSlice bishopSlice[64];
// One pool shared by all slices, the 64 rook slices first and the bishop slices right behind them.
// It needs 2 to the power of the mask's bit count entries for each square and slider.
alignas(64) static Bitboard sliceAttacks[ROOK_SLICE_ENTRIES + BISHOP_SLICE_ENTRIES];
#endif
// Indexed by colour, castling rights and the occupancy byte of that colour's own back rank, with
// file a as bit 0.
Bitboard castlingTargets[2][16][256];

// Each multiplier maps the occupancy subsets of its square's mask to distinct
// indices wherever their attack sets differ, under the fixed shift.
static const Bitboard rookMultipliers[64] = {
    0x2080001040002480ULL, 0x5200400020820100ULL, 0x000a000810601442ULL, 0x4200081014320002ULL,
    0x410005000a080004ULL, 0x0900020602810400ULL, 0x0402008008100104ULL, 0x0080098000a24100ULL,
    0x1f00401020004000ULL, 0x0500081020412400ULL, 0x0000221440044080ULL, 0x0008092008001000ULL,
    0x0109040020011440ULL, 0x4004120400020100ULL, 0x003e24110200042aULL, 0x0020080044100020ULL,
    0x0248001001900800ULL, 0x0011005200c02400ULL, 0x2420002a00100062ULL, 0x0010012800024c83ULL,
    0x010411000a020101ULL, 0x240000800c002240ULL, 0x0802204212004200ULL, 0x000000a000490010ULL,
    0x0080004040002000ULL, 0x4200100208400184ULL, 0x20000a4008000425ULL, 0x4098209010040203ULL,
    0x1300010200100820ULL, 0x0000018050040080ULL, 0x0000200140010160ULL, 0x0000100410024820ULL,
    0x0000104014800480ULL, 0x1224004410900049ULL, 0x4881300049200805ULL, 0x006c001002060008ULL,
    0x0984010800080888ULL, 0x0010010210400c00ULL, 0x0801202600080880ULL, 0x2000002042001401ULL,
    0x0080104020416001ULL, 0x200012000c001800ULL, 0x0000200408002000ULL, 0x0110028024201010ULL,
    0x430100020400180eULL, 0x0000552808820004ULL, 0x200012001401500cULL, 0x44410018010400e2ULL,
    0x0004419028800080ULL, 0x4040000833201010ULL, 0x0200600042002201ULL, 0x1000064204041a00ULL,
    0x0000248001041008ULL, 0x0000088208090020ULL, 0x0906024100810018ULL, 0x0080008211000048ULL,
    0x3028348200410222ULL, 0x0000086010400101ULL, 0x0824402000081205ULL, 0x0192082420081002ULL,
    0x0044040108020012ULL, 0x0841004208040041ULL, 0x000200020081004aULL, 0x1000009040210402ULL};

static const Bitboard bishopMultipliers[64] = {
    0x0008200801504244ULL, 0x004a040304000802ULL, 0x1010641050200002ULL, 0x2085004240090052ULL,
    0x0288194242030166ULL, 0x0144060201004002ULL, 0x0000480018080010ULL, 0x004008c803104481ULL,
    0x4204004200524200ULL, 0x2100431002c01811ULL, 0x0000016405000201ULL, 0x0040024011400120ULL,
    0x1001010140842080ULL, 0x0c20002c04206221ULL, 0x0004000a00a24000ULL, 0x0000180821012000ULL,
    0x0406120d01026400ULL, 0x0026108400480e40ULL, 0x2002000042000a18ULL, 0x00c0408400404802ULL,
    0x0184000022080046ULL, 0x2004020030811200ULL, 0x0400080414010900ULL, 0x025009221104401cULL,
    0x3004040403082800ULL, 0x000020020d001280ULL, 0x0800100002002200ULL, 0x00040800042201c0ULL,
    0x0424040000410040ULL, 0x28010a040b101003ULL, 0x0600540100040600ULL, 0x0102009040881702ULL,
    0x0680144100840060ULL, 0x0801404101884800ULL, 0x3010040404020010ULL, 0x2440202020080080ULL,
    0x2d01010200440204ULL, 0x3008002a20044012ULL, 0x0010210010022230ULL, 0x5201400c08000c28ULL,
    0x4102188420204404ULL, 0x0440208824000040ULL, 0x0000022214002800ULL, 0x041100a100c01020ULL,
    0x0012061004010044ULL, 0x0000481420400020ULL, 0x0002240014112200ULL, 0x0048281110080014ULL,
    0x0000041032220002ULL, 0x0900328101502000ULL, 0x0400020120082600ULL, 0x108021000b110002ULL,
    0x0021105052022408ULL, 0x0000050020993000ULL, 0x403008450480201cULL, 0x1000422c12411108ULL,
    0x01c0105010002000ULL, 0x20000810748a0504ULL, 0x0001400004802209ULL, 0x0090004021054060ULL,
    0x0020020001004439ULL, 0x4000020954110010ULL, 0x1000081009240900ULL, 0x200412b000112010ULL};

// ---------------------------------------------------------------- rotated lines

// The four lines through a square, each seen as one byte of a 46-byte
// rotated occupancy: the rank (byte 0..7), the file (8..15), the diagonal
// (16..30) and the anti-diagonal (31..45). Only the set-up of the slider
// attack tables reads them.
enum { LINE_RANK, LINE_FILE, LINE_DIAGONAL, LINE_ANTI_DIAGONAL, LINE_COUNT };
constexpr int32_t LINE_BYTES = 46;

// Where a square sits on one of its lines: the byte of the rotated occupancy, and a mask with a
// single bit set, not a bit number.
struct LineInfo {
    uint8_t byteIndex;
    uint8_t bit;
};

static LineInfo squareLineInfo[64][LINE_COUNT];
static Bitboard lineAttacks[64][LINE_COUNT][256];

static void initSquareLineInfo() {
    for (int32_t s = 0; s < 64; s++) {
        int32_t f = fileOf(s), r = rankOf(s);
        // For e4 (file 4, rank index 3) the four entries are byte 3 bit value 8, byte 12 value 16,
        // byte 24 value 16 and byte 38 value 8. The byte ranges of the four line kinds do not
        // overlap, so one array can hold them all.
        squareLineInfo[s][LINE_RANK] = {(uint8_t)r, (uint8_t)(1u << (7 - f))};
        squareLineInfo[s][LINE_FILE] = {(uint8_t)(8 + f), (uint8_t)(1u << (7 - r))};
        squareLineInfo[s][LINE_DIAGONAL] = {(uint8_t)(f - r + 23), (uint8_t)(1u << (7 - r))};
        squareLineInfo[s][LINE_ANTI_DIAGONAL] = {(uint8_t)(f + r + 31), (uint8_t)(1u << r)};
    }
}

static void lineOccupancy(Bitboard occupancy, uint8_t bytes[LINE_BYTES]) {
    memset(bytes, 0, LINE_BYTES);
    int32_t s;
    while ((s = popHighestSquare(&occupancy)) != NO_SQUARE) {
        for (int32_t line = 0; line < LINE_COUNT; line++) {
            bytes[squareLineInfo[s][line].byteIndex] |= squareLineInfo[s][line].bit;
        }
    }
}

// Along one line the squares occupy consecutive bit positions of the line's
// byte; a slider walks from its own bit towards both ends up to the first
// occupied bit.
static void initLineAttacks() {
    for (int32_t s = 0; s < 64; s++) {
        for (int32_t line = 0; line < LINE_COUNT; line++) {
            const LineInfo* own = &squareLineInfo[s][line];
            int32_t squareAtBit[8];
            // Short diagonals fill only part of their byte. Bits without a square keep NO_SQUARE,
            // which ends the walk below at the board's edge.
            for (int32_t b = 0; b < 8; b++) squareAtBit[b] = NO_SQUARE;
            int32_t ownBit = 0;
            for (int32_t t = 0; t < 64; t++) {
                const LineInfo* other = &squareLineInfo[t][line];
                if (other->byteIndex != own->byteIndex) continue;
                // Turns the one-bit mask back into a bit number, so initBitTables must have run.
                int32_t b = highestBit16[other->bit];
                squareAtBit[b] = t;
                if (t == s) ownBit = b;
            }
            // All 256 values are filled, including those where the slider's own bit is clear; that
            // bit has no effect because the walk starts one step beyond it.
            for (int32_t byte = 0; byte < 256; byte++) {
                Bitboard attacks = 0;
                for (int32_t step = -1; step <= 1; step += 2) {
                    for (int32_t b = ownBit + step; b >= 0 && b < 8 && squareAtBit[b] != NO_SQUARE;
                         b += step) {
                        attacks |= squareBit[squareAtBit[b]];
                        // The blocker is added before the walk stops, so attack sets include the
                        // first occupied square whatever its colour. For a1 on its rank (own bit
                        // 7) and byte 0x10, the walk takes b1, c1 and d1 and stops there.
                        if (byte & (1 << b)) break;
                    }
                }
                lineAttacks[s][line][byte] = attacks;
            }
        }
    }
}

static Bitboard lineAttacksUnder(int32_t square, const uint8_t bytes[LINE_BYTES], int32_t line) {
    return lineAttacks[square][line][bytes[squareLineInfo[square][line].byteIndex]];
}

// The attack sets that every slider table stores.
static Bitboard rookAttacksUnder(int32_t square, Bitboard occupancy) {
    uint8_t bytes[LINE_BYTES];
    lineOccupancy(occupancy, bytes);
    return lineAttacksUnder(square, bytes, LINE_RANK) | lineAttacksUnder(square, bytes, LINE_FILE);
}

static Bitboard bishopAttacksUnder(int32_t square, Bitboard occupancy) {
    uint8_t bytes[LINE_BYTES];
    lineOccupancy(occupancy, bytes);
    return lineAttacksUnder(square, bytes, LINE_DIAGONAL) |
           lineAttacksUnder(square, bytes, LINE_ANTI_DIAGONAL);
}

// ---------------------------------------------------------------- initialiser parts

static void initBitTables() {
    for (int32_t s = 0; s < 64; s++) {
        squareBit[s] = 1ULL << s;
        clearMask[s] = ~squareBit[s];
    }
    // Zero has no lowest or highest bit and gets -1. The loop starts at 1 because its two scans
    // end only when some bit is set.
    lowestBit16[0] = -1;
    highestBit16[0] = -1;
    bitCount16[0] = 0;
    for (int32_t v = 1; v < 65536; v++) {
        int32_t low = 0;
        while (!(v & (1 << low))) low++;
        int32_t high = 15;
        while (!(v & (1 << high))) high--;
        lowestBit16[v] = (int8_t)low;
        highestBit16[v] = (int8_t)high;
        // The entry for v >> 1 is smaller than v and so already filled: for 13 (binary 1101) it is
        // the count of 6, which is 2, plus the low bit, giving 3.
        bitCount16[v] = (int8_t)(bitCount16[v >> 1] + (v & 1));
    }
}

static void initConstantMasks() {
    darkSquares = 0;
    for (int32_t s = 0; s < 64; s++) {
        if ((fileOf(s) + rankOf(s)) % 2 == 0) darkSquares |= squareBit[s];
    }
    lightSquares = ~darkSquares;
    for (int32_t a = 0; a < 8; a++) {
        for (int32_t b = 0; b < 8; b++) {
            Bitboard files = 0;
            for (int32_t f = a < b ? a : b; f <= (a < b ? b : a); f++) files |= fileMask[f];
            filesBetween[a][b] = files;
        }
    }
    notFileA = 0xfefefefefefefefeULL;
    notFileH = 0x7f7f7f7f7f7f7f7fULL;
    boardEdge = 0xff818181818181ffULL;
    promotionRank[WHITE] = 0x00ff000000000000ULL;
    promotionRank[BLACK] = 0x000000000000ff00ULL;
}

// Slider lines on the empty board: up to seven steps while the target stays
// on the board and on the line (the king distance grows by one per step).
static Bitboard slidingLines(int32_t square, const int32_t* steps, int32_t stepCount) {
    Bitboard lines = 0;
    for (int32_t i = 0; i < stepCount; i++) {
        int32_t previous = square;
        for (int32_t n = 1; n <= 7; n++) {
            int32_t target = square + n * steps[i];
            // The distance test catches steps that wrap round the board: from h1 (7) a step of 1
            // gives 8, which is a2, seven king steps away, so the line ends.
            if (target < 0 || target > 63 || distance[previous][target] != 1) break;
            if (distance[square][target] != n) break;
            lines |= squareBit[target];
            previous = target;
        }
    }
    return lines;
}

static void initEmptyBoardAttacks() {
    static const int32_t rookSteps[4] = {1, -1, 8, -8};
    static const int32_t bishopSteps[4] = {7, -7, 9, -9};
    static const int32_t knightSteps[8] = {6, -6, 10, -10, 15, -15, 17, -17};
    for (int32_t s = 0; s < 64; s++) {
        for (int32_t t = 0; t < 64; t++) {
            if (distance[s][t] == 1) emptyBoardAttacks[KING][s] |= squareBit[t];
        }
        emptyBoardAttacks[ROOK][s] = slidingLines(s, rookSteps, 4);
        emptyBoardAttacks[BISHOP][s] = slidingLines(s, bishopSteps, 4);
        emptyBoardAttacks[QUEEN][s] = emptyBoardAttacks[ROOK][s] | emptyBoardAttacks[BISHOP][s];
        for (int32_t i = 0; i < 8; i++) {
            int32_t t = s + knightSteps[i];
            // A knight's target is two king steps away, which rejects wrapped targets: from a1,
            // adding 6 gives g1 at distance 6, while adding 10 gives c2 at distance 2.
            if (t >= 0 && t < 64 && distance[s][t] == 2) emptyBoardAttacks[KNIGHT][s] |= squareBit[t];
        }
        // Pawn rows hold capture squares only; pushes depend on the occupancy and are added by
        // getPieceAttacks.
        emptyBoardAttacks[WHITE_PAWN][s] = getWhitePawnAttacks(squareBit[s]);
        emptyBoardAttacks[BLACK_PAWN][s] = getBlackPawnAttacks(squareBit[s]);
    }
}

// The unit step from a towards b, for b on one of a's queen lines.
static int32_t lineStep(int32_t a, int32_t b) {
    // On a queen line the difference is an exact multiple of the distance: a1 to d4 is 27 / 3 = 9.
    // Equal squares would divide by zero; the callers take b from a's queen attacks, which never
    // contain a.
    return (b - a) / distance[a][b];
}

static void initLineGeometry() {
    for (int32_t a = 0; a < 64; a++) {
        Bitboard lines = emptyBoardAttacks[QUEEN][a];
        int32_t b;
        while ((b = popHighestSquare(&lines)) != NO_SQUARE) {
            int32_t step = lineStep(a, b);
            Bitboard beyond = 0;
            int32_t previous = b;
            for (int32_t t = b + step; t >= 0 && t < 64 && distance[previous][t] == 1; t += step) {
                beyond |= squareBit[t];
                previous = t;
            }
            // The square looked past comes first here, the reverse of the order in which the loops
            // visit the pair.
            squaresBeyond[b][a] = beyond;
        }
    }
    for (int32_t a = 0; a < 64; a++) {
        Bitboard lines = emptyBoardAttacks[QUEEN][a];
        int32_t b;
        while ((b = popHighestSquare(&lines)) != NO_SQUARE) {
            int32_t step = lineStep(a, b);
            Bitboard between = 0;
            // No board test is needed: the step divides the way from a to b exactly, so the walk
            // must meet b.
            for (int32_t t = a + step; t != b; t += step) between |= squareBit[t];
            squaresBetween[a][b] = between;
        }
    }
}

static void initCastlingTargets() {
    // Back-rank files f, g (short) and b, c, d (long) must be empty.
    const uint32_t shortFiles = 0x60, longFiles = 0x0e;
    for (int32_t rights = 0; rights < 16; rights++) {
        // Only emptiness and rights are decided here, not attacks on the king's path. With all
        // rights, 0x91 (a, e and h occupied) allows both sides, while 0x93 (b as well) leaves only
        // the short one.
        for (uint32_t o = 0; o < 256; o++) {
            Bitboard white = 0, black = 0;
            if ((o & shortFiles) == 0) {
                if (rights & CASTLE_WHITE_SHORT) white |= squareBit[G1];
                if (rights & CASTLE_BLACK_SHORT) black |= squareBit[G8];
            }
            if ((o & longFiles) == 0) {
                if (rights & CASTLE_WHITE_LONG) white |= squareBit[C1];
                if (rights & CASTLE_BLACK_LONG) black |= squareBit[C8];
            }
            castlingTargets[WHITE][rights][o] = white;
            castlingTargets[BLACK][rights][o] = black;
        }
    }
}

static void initHalfBoards() {
    for (int32_t s = 0; s < 64; s++) {
        Bitboard east = 0, west = 0, above = 0, below = 0;
        for (int32_t f = 0; f < 8; f++) {
            if (f > fileOf(s)) east |= fileMask[f];
            if (f < fileOf(s)) west |= fileMask[f];
        }
        for (int32_t r = 0; r < 8; r++) {
            if (r > rankOf(s)) above |= rankMask[r];
            if (r < rankOf(s)) below |= rankMask[r];
        }
        squaresEastOf[s] = east;
        squaresWestOf[s] = west;
        squaresAbove[s] = above;
        squaresBelow[s] = below;
    }
}

// After initHalfBoards.
static void initPawnSpans() {
    for (int32_t s = 0; s < 64; s++) {
        Bitboard own = fileMask[fileOf(s)];
        // Both spans start on the rank in front of the pawn. For a white pawn on e4 the front span
        // is e5 to e8, and the attack span is the same ranks on files d and f.
        for (int32_t color = WHITE; color <= BLACK; color++) {
            Bitboard ahead = color == WHITE ? squaresAbove[s] : squaresBelow[s];
            pawnAttackSpan[color][s] = getSideNeighbours(own) & ahead;
            pawnFrontSpan[color][s] = own & ahead;
        }
    }
}

static void initSquareLists() {
    for (int32_t q = 0; q < 4; q++) {
        for (int32_t v = 0; v < 65536; v++) {
            SquareList16* list = &squareList16[q][v];
            list->count = 0;
            for (int32_t bit = 15; bit >= 0; bit--) {
                if (v & (1 << bit)) list->square[list->count++] = (uint8_t)(16 * q + bit);
            }
        }
    }
}

static void initMagicMasks() {
    for (int32_t s = 0; s < 64; s++) {
        // A piece on the last square of a ray hides nothing behind it, so edges are left out of
        // the mask to keep the tables small. An edge the rook itself stands on must stay, since
        // the rook moves along it: from a1 the mask is b1 to g1 and a2 to a7, 12 squares or 4096
        // subsets.
        Bitboard outer = 0;
        if (rankOf(s) != 0) outer |= rankMask[0];
        if (rankOf(s) != 7) outer |= rankMask[7];
        if (fileOf(s) != 0) outer |= fileMask[0];
        if (fileOf(s) != 7) outer |= fileMask[7];
        rookMagic[s].mask = emptyBoardAttacks[ROOK][s] & ~outer;
        rookMagic[s].multiplier = rookMultipliers[s];
        // Every bishop ray ends on the edge without running along it, so the whole edge can go,
        // wherever the bishop stands.
        bishopMagic[s].mask = emptyBoardAttacks[BISHOP][s] & ~boardEdge;
        bishopMagic[s].multiplier = bishopMultipliers[s];
    }
}

// The subset of the mask selected by the bits of counter: counter bit 0 picks
// the mask's highest square, bit 1 the next lower one, and so on.
static Bitboard maskSubset(Bitboard mask, int32_t counter) {
    Bitboard subset = 0;
    int32_t s;
    // Counters from 0 to 2^n - 1 give each subset of an n-square mask exactly once. For a mask of
    // squares 9 and 18, counter 1 picks 18 and counter 2 picks 9.
    for (int32_t bit = 0; (s = popHighestSquare(&mask)) != NO_SQUARE; bit++) {
        if (counter & (1 << bit)) subset |= squareBit[s];
    }
    return subset;
}

void initMagicAttacks() {
    for (int32_t s = 0; s < 64; s++) {
        RookMagic* rook = &rookMagic[s];
        int32_t subsets = 1 << countBits(rook->mask);
        for (int32_t counter = 0; counter < subsets; counter++) {
            Bitboard occupancy = maskSubset(rook->mask, counter);
            // The product wraps at 64 bits and its top bits form the index. Two subsets may share
            // an entry only when their attack sets are equal, so a changed mask, multiplier or
            // shift needs the others to match. A lookup must mask the occupancy the same way
            // first.
            rook->attacks[(occupancy * rook->multiplier) >> ROOK_MAGIC_SHIFT] =
                rookAttacksUnder(s, occupancy);
        }
        BishopMagic* bishop = &bishopMagic[s];
        subsets = 1 << countBits(bishop->mask);
        for (int32_t counter = 0; counter < subsets; counter++) {
            Bitboard occupancy = maskSubset(bishop->mask, counter);
            bishop->attacks[(occupancy * bishop->multiplier) >> BISHOP_MAGIC_SHIFT] =
                bishopAttacksUnder(s, occupancy);
        }
    }
}

#if defined(CORVANE_SLIDER_SLICES)
// Lays the square's slice out at next, over every subset of the mask (the
// carry-rippler walk); returns the first entry after it.
static Bitboard* fillSlice(SliderSlice* slice, Bitboard mask, Bitboard* next, int32_t square,
                           Bitboard (*attacksUnder)(int32_t, Bitboard)) {
    // Set before the loop, because getSliceIndex works from the slice being filled.
    slice->mask = mask;
    slice->attacks = next;
    Bitboard subset = 0;
    do {
        next[getSliceIndex(slice, subset)] = attacksUnder(square, subset);
        // Subtracting the mask carries through the bits outside it and so steps to the next
        // subset. Mask 1010 gives 0000, 0010, 1000, 1010 and then 0000 again, which ends the loop;
        // the test comes last so that the empty subset is stored too.
        subset = (subset - mask) & mask;
    } while (subset);
    // Slices lie back to back, so indices must stay below this count or they would land in the
    // next square's slice.
    return next + ((size_t)1 << countBits(mask));
}

// After initMagicMasks: the slices use the magic masks.
static void initSliderSlices() {
    Bitboard* next = sliceAttacks;
    for (int32_t s = 0; s < 64; s++) {
        next = fillSlice(&rookSlice[s], rookMagic[s].mask, next, s, rookAttacksUnder);
    }
    for (int32_t s = 0; s < 64; s++) {
        next = fillSlice(&bishopSlice[s], bishopMagic[s].mask, next, s, bishopAttacksUnder);
    }
}
#endif

// The order of the calls matters: the line geometry and the magic masks read the empty-board
// attacks, the pawn spans read the half boards, and the final slider step needs both the line
// attacks and the masks.
int32_t initBitboardModule() {
    static uint8_t initialized = 0;
    // Repeated calls do nothing. The flag is set before the tables are filled, so it does not tell
    // another thread that they are ready.
    if (initialized) return 0;
    initialized = 1;
    initBitTables();
    initConstantMasks();
    initEmptyBoardAttacks();
    initLineGeometry();
    initSquareLineInfo();
    initLineAttacks();
    initCastlingTargets();
    initHalfBoards();
    initPawnSpans();
    initSquareLists();
    initMagicMasks();
#if defined(CORVANE_SLIDER_SLICES)
    initSliderSlices();
#else
    initMagicAttacks();
#endif
    return 0;
}

// ---------------------------------------------------------------- operations

// The same order as the quarter lists of squareList16, found by bit scans
// within each quarter instead of by reading (and copying) the lists.
int32_t getSquareList(Bitboard set, uint8_t* list) {
    // Quarters go upwards but squares within a quarter go downwards: squares 3, 10 and 20 come out
    // as 10, 3, 20. No end mark is written, so the caller relies on the returned count and
    // provides room for up to 64 entries.
    int32_t n = 0;
    for (int32_t q = 0; q < 4; q++) {
        Bitboard quarter = set & (0xffffULL << (16 * q));
        int32_t square;
        while ((square = popHighestSquare(&quarter)) != NO_SQUARE) list[n++] = (uint8_t)square;
    }
    return n;
}

Bitboard getPieceAttacks(int32_t square, int32_t pieceCode, Bitboard occupancy) {
    Bitboard attacks = getAttacksByPieceCode(square, pieceCode, occupancy);
    // For a pawn the result therefore also holds squares it can move to but does not attack.
    if (pieceType(pieceCode) == PAWN) attacks |= getPawnPushes(pieceColor(pieceCode), square, occupancy);
    return attacks;
}

// Shifting the square's bit (rather than indexing square + 8) keeps a pawn on
// the last rank from reading past the tables.
Bitboard getPawnPushes(int32_t color, int32_t square, Bitboard occupancy) {
    Bitboard empty = ~occupancy;
    if (color == WHITE) {
        Bitboard one = (squareBit[square] << 8) & empty;
        // The second step starts from the first step's result, so a blocked first square leaves
        // nothing to shift and the pawn cannot jump.
        if (rankOf(square) == 1) one |= (one << 8) & empty;
        return one;
    }
    Bitboard one = (squareBit[square] >> 8) & empty;
    if (rankOf(square) == 6) one |= (one >> 8) & empty;
    return one;
}

int32_t getPawnPushOrigins(int32_t color, int32_t square, Bitboard occupancy) {
    if (color == WHITE) {
        // Works backwards from a push's target. For e4 it returns e2 when e3 is empty and e3
        // otherwise. It does not look for a pawn on the returned square, so the caller must check
        // that, and for targets on the first rank the result is negative.
        if (rankOf(square) == 3 && !testSquare(occupancy, square - 8)) return square - 16;
        return square - 8;
    }
    if (rankOf(square) == 4 && !testSquare(occupancy, square + 8)) return square + 16;
    return square + 8;
}

// Replaces the set by all squares one king step away from it. A member stays only if it neighbours
// another member: e4 alone becomes its eight neighbours without e4.
void spreadToNeighbours(Bitboard* set) {
    Bitboard s = *set;
    Bitboard sides = getSideNeighbours(s);
    Bitboard row = s | sides;
    *set = sides | (row << 8) | (row >> 8);
}

int32_t getFileSpan(Bitboard set) {
    if (!set) return 0;
    // Folds all eight ranks onto the lowest byte, leaving one bit for each occupied file.
    Bitboard folded = set | (set >> 32);
    folded |= folded >> 16;
    folded |= folded >> 8;
    uint32_t files = (uint32_t)(folded & 0xff);
    // The span is a difference, not a count: files b and f give 5 - 1 = 4, and a single file gives
    // 0, the same as an empty set.
    return highestBit16[files] - lowestBit16[files];
}

Bitboard addSquaresBetween(int32_t a, Bitboard set) {
    // Starts from the full set, so members that share no line with a are kept and merely add
    // nothing; a itself is not added. The loop then uses up its own copy of the set.
    Bitboard result = set;
    int32_t s;
    while ((s = popHighestSquare(&set)) != NO_SQUARE) result |= squaresBetween[a][s];
    return result;
}
