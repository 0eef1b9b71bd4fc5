// Evaluation: king shelter, pawn storm, king danger and the per-thread
// king-shelter cache.
//
// Rank indices count from the king's own side (a black king reads the board
// mirrored rank-wise); "nearest" is the pawn closest to that side among the
// squares of a file on the king's rank and in front of it.
#include "engine/kingsafety.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "engine/evaluation.h"

// Scores how exposed a king is; a higher value means a weaker position. The pawn part sums table
// weights for pawns on and in front of the king's rank, averages them with the best castled
// shelter, and is cached under a key made of everything it depends on. getKingDanger takes two
// thirds of that part and adds a table value chosen by an attack index. The index reads attack
// sets and counters of both sides from EvaluationState, so these have to be filled before the
// call.
const int32_t shelterDiagonal[4][8] = {
    {10, 0, 2, 4, 6, 8, 10, 10},
    {8, 0, 2, 4, 6, 7, 8, 8},
    {6, 0, 2, 3, 4, 5, 6, 6},
    {4, 0, 1, 2, 3, 4, 4, 4},
};
const int32_t shelterPawn[3][8] = {
    {30, 0, 5, 15, 20, 25, 25, 25},
    {55, 0, 15, 40, 50, 55, 55, 55},
    {30, 0, 10, 20, 25, 30, 30, 30},
};
const int32_t shelterStorm[3][8] = {
    {5, 0, 35, 15, 5, 0, 0, 0},
    {10, 0, 50, 20, 10, 0, 0, 0},
    {10, 0, 50, 20, 10, 0, 0, 0},
};

constexpr int32_t EDGE_SIDE_ROW = 0, KING_FILE_ROW = 1, CENTRE_SIDE_ROW = 2;

void resetKingShelterCache(KingShelterEntry* cache) {
    for (int32_t i = 0; i < KING_SHELTER_CACHE_SIZE; i++) {
        // Clearing the key is enough: a lookup never accepts key 0, so a stale value is not read.
        cache[i].key = 0;
    }
}

// ---------------------------------------------------------------- shelter

namespace {

inline int32_t minimum(int32_t a, int32_t b) { return a < b ? a : b; }

// Rank index of the nearest of the pawns, 0 when there is none.
template <int32_t C> int32_t getNearestPawnRank(Bitboard pawns) {
    // 0 is free to mean "none" because no pawn can stand on a back rank.
    return pawns ? relativeRank<C>(getLowestRelativeSquare<C>(pawns)) : 0;
}

// Storm and shelter of one file; the storm is halved when the enemy pawn
// stands just in front of the own pawn.
template <int32_t C> inline int32_t getFileShelter(const Position* position, Bitboard zone, int32_t file,
                                                   int32_t row) {
    // The zone includes the king's own rank, so a pawn beside the king counts and one behind it
    // does not.
    const Bitboard squares = zone & fileMask[file];
    const int32_t ownRank = getNearestPawnRank<C>(position->piecesOfCode[PAWN + C] & squares);
    const int32_t enemyRank = getNearestPawnRank<C>(position->piecesOfCode[PAWN + 1 - C] & squares);
    int32_t storm = shelterStorm[row][enemyRank];
    // On the king's file, an own pawn on rank index 1 facing an enemy pawn on 2 gives 50 / 2 = 25
    // for the storm and 0 for the shelter. The test for 0 keeps a missing pawn from counting as a
    // blocker.
    if (ownRank != 0 && enemyRank == ownRank + 1) storm /= 2;
    return storm + shelterPawn[row][ownRank];
}

template <int32_t C> int32_t getKingShelterValueOf(const Position* position, int32_t square) {
    const int32_t file = fileOf(square);
    const Bitboard zone = rankMask[rankOf(square)] | squaresAhead<C>(square);
    // The diagonal from the king forwards, towards the centre files.
    const Bitboard diagonal = emptyBoardAttacks[BISHOP][square] & squaresAhead<C>(square) &
                              (file <= 3 ? squaresEastOf[square] : squaresWestOf[square]);
    // Mirrors the files so that a and h share row 0, and d and e share row 3.
    const int32_t folded = file <= 3 ? file : 7 - file;
    int32_t value = shelterDiagonal[folded][getNearestPawnRank<C>(position->piecesOfCode[PAWN + C] & diagonal)];
    value += getFileShelter<C>(position, zone, file, KING_FILE_ROW);
    // From file 4 on, the lower neighbour lies towards the centre; below that it lies towards the
    // edge. The next line mirrors this, and a king on the a or h file has one neighbour only.
    if (file > 0) value += getFileShelter<C>(position, zone, file - 1, file >= 4 ? CENTRE_SIDE_ROW : EDGE_SIDE_ROW);
    if (file < 7) value += getFileShelter<C>(position, zone, file + 1, file <= 3 ? CENTRE_SIDE_ROW : EDGE_SIDE_ROW);
    // A king on g1 behind f2, g2 and h2, facing pawns on f7, g7 and h7, sums to 0 and gets 10.
    return value == 0 ? 10 : value;
}

} // namespace

int32_t getKingShelterValue(const Position* position, int32_t square, int32_t color) {
    return color == WHITE ? getKingShelterValueOf<WHITE>(position, square)
                          : getKingShelterValueOf<BLACK>(position, square);
}

namespace {

template <int32_t C> uint64_t getKingShelterKeyOf(const Position* position) {
    constexpr uint32_t rightsMask = C == WHITE ? 0x13u : 0x2cu;
    // The forced bits 0x10 and 0x20 mark the colour, so white's index is 16 to 19 and black's is
    // 32 plus its own rights bits. The other side's rights are masked out, as they do not affect
    // this shelter.
    const uint32_t rights = ((uint32_t)position->castlingRights | 0x30u) & rightsMask;
    return position->pawnHashValue ^ zobristKeys[C * 64 + position->kingSquare[C]] ^ zobristKeys[128 + rights];
}

// The value of a missing entry: the shelter where the king stands averaged
// with the best of it and the shelters on the squares it may castle to.
// Kept out of line (with the store), so that the common hit does not pay for
// the registers it needs.
template <int32_t C> __attribute__((noinline)) int32_t storeKingShelterEntry(const Position* position,
                                                                           KingShelterEntry* entry,
                                                                           uint64_t key) {
    const int32_t shelter = getKingShelterValueOf<C>(position, position->kingSquare[C]);
    int32_t best = shelter;
    constexpr uint8_t shortRight = C == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
    constexpr uint8_t longRight = C == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
    if (position->castlingRights & shortRight) {
        best = minimum(best, getKingShelterValueOf<C>(position, C == WHITE ? G1 : G8));
    }
    if (position->castlingRights & longRight) {
        best = minimum(best, getKingShelterValueOf<C>(position, C == WHITE ? B1 : B8));
    }
    const int32_t value = (shelter + best) / 2;
    entry->key = key;
    entry->value = value;
    return value;
}

template <int32_t C> int32_t getKingShelterEntryOf(const Position* position, KingShelterEntry* cache,
                                                  uint64_t key) {
    KingShelterEntry* entry = &cache[key & (KING_SHELTER_CACHE_SIZE - 1)];
    if (key != 0 && entry->key == key) return entry->value;
    return storeKingShelterEntry<C>(position, entry, key);
}

} // namespace

uint64_t getKingShelterKey(const Position* position, int32_t color) {
    return color == WHITE ? getKingShelterKeyOf<WHITE>(position) : getKingShelterKeyOf<BLACK>(position);
}

void prefetchKingShelterEntries(const Position* position, EvaluationState* state) {
    for (int32_t c = WHITE; c <= BLACK; c++) {
        state->kingShelterKeys[c] = getKingShelterKey(position, c);
        __builtin_prefetch(&state->kingShelterCache[state->kingShelterKeys[c] & (KING_SHELTER_CACHE_SIZE - 1)]);
    }
}

int32_t getKingShelterEntry(const Position* position, int32_t color, KingShelterEntry* cache) {
    return color == WHITE ? getKingShelterEntryOf<WHITE>(position, cache, getKingShelterKeyOf<WHITE>(position))
                          : getKingShelterEntryOf<BLACK>(position, cache, getKingShelterKeyOf<BLACK>(position));
}

// ---------------------------------------------------------------- danger

namespace {

// Out of line: most kings are not attacked enough to need it.
template <int32_t C> __attribute__((noinline)) int32_t getAttackIndex(const Position* position,
                                                                    const EvaluationState* state, int32_t base,
                                                                    int32_t attackers) {
    constexpr int32_t O = 1 - C;
    const int32_t king = position->kingSquare[C];
    const Bitboard own = state->attacks[C] | state->queenAttacks[C];
    const Bitboard neighbours = getKingAttacks(king);
    const Bitboard enemyKing = getKingAttacks(position->kingSquare[O]);
    const int32_t weight = getOpeningScore(state->kingAttack[O]);
    const int32_t undefended =
        countBits(neighbours & (state->attacks[O] | enemyKing | state->queenAttacks[O]) & ~own);
    int32_t index = base / 9 + kingDangerBase[C == WHITE ? king : king ^ 56] +
                    minimum(attackers * weight / 2, 25) + (state->kingZoneHits[O] + undefended) * 3;
    const Bitboard safe = ~position->piecesOfColor[O] & ~own;
    const bool enemyToMove = position->activeColor == O;
    index += countBits(safe & state->lineSources[O]) * (enemyToMove ? 2 : 1);
    // Queen contact squares that another enemy man supports.
    const Bitboard contact = neighbours & state->queenAttacks[O] & (state->attacks[O] | enemyKing) & ~own;
    index += countBits(contact) * (enemyToMove ? 6 : 3);
    // Safe checking squares. The rook lines, the bishop lines and the knight
    // squares of one square are disjoint, so the queen's two counts are one
    // count of their union, and the other three counts one count too.
    const Bitboard rookLines = getRookAttacks(king, position->allPieces) & safe;
    const Bitboard bishopLines = getBishopAttacks(king, position->allPieces) & safe;
    const Bitboard knightSquares = getKnightAttacks(king) & safe;
    index += countBits((rookLines | bishopLines) & state->queenAttacks[O]) +
             countBits((rookLines & state->rookAttacks[O]) | (bishopLines & state->bishopAttacks[O]) |
                       (knightSquares & state->knightAttacks[O]));
    return minimum(index, 99);
}

template <int32_t C> int32_t getKingDangerOf(const Position* position, EvaluationState* state) {
    constexpr int32_t O = 1 - C;
    const int32_t king = position->kingSquare[C];
    const int32_t base =
        2 * getKingShelterEntryOf<C>(position, state->kingShelterCache, state->kingShelterKeys[C]) / 3;
    int32_t index = 0;
    // The attackers are counted only where they can matter.
    if (state->kingSafetyActive[C] && state->kingZoneHits[O] > 0) {
        const Bitboard pawnSources =
            position->piecesOfCode[PAWN + O] & kingPawnSources[king][O] & ~shiftForward<C>(squareBit[king]);
        const int32_t attackers = getEndgameScore(state->kingAttack[O]) + countBits(pawnSources) / 2;
        if (attackers >= 2) index = getAttackIndex<C>(position, state, base, attackers);
    }
    return kingDangerTable[index] + base;
}

} // namespace

int32_t getKingDanger(const Position* position, EvaluationState* state, int32_t color) {
    return color == WHITE ? getKingDangerOf<WHITE>(position, state) : getKingDangerOf<BLACK>(position, state);
}
