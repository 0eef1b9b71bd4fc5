// Evaluation: pawn structure, passed pawns and the per-thread pawn cache.
//
// Each rule is written once for a colour C (its opponent O); black reads the
// board mirrored rank-wise, so "in front", "behind" and rank numbers follow
// the colour's direction of travel.
#include "engine/pawnstructure.h"

#include <cstring>

#include "board/bitboard.h"
#include "board/position.h"
#include "engine/evaluation.h"

const int32_t isolatedOpenPenalty[8] = {
    packScore(15, 18), packScore(21, 21), packScore(24, 21), packScore(24, 21),
    packScore(24, 21), packScore(24, 21), packScore(21, 21), packScore(15, 18),
};
const int32_t isolatedPenalty[8] = {
    packScore(10, 12), packScore(14, 14), packScore(16, 14), packScore(16, 14),
    packScore(16, 14), packScore(16, 14), packScore(14, 14), packScore(10, 12),
};
const int32_t backwardOpenPenalty[8] = {
    packScore(12, 16), packScore(16, 18), packScore(19, 18), packScore(19, 18),
    packScore(19, 18), packScore(19, 18), packScore(16, 18), packScore(12, 16),
};
const int32_t backwardPenalty[8] = {
    packScore(8, 11), packScore(11, 12), packScore(13, 12), packScore(13, 12),
    packScore(13, 12), packScore(13, 12), packScore(11, 12), packScore(8, 11),
};
const int32_t connectedBonus[8] = {4, 5, 5, 6, 6, 5, 5, 4};
const int32_t doubledPenalty[8] = {
    packScore(5, 17), packScore(8, 19), packScore(9, 19), packScore(9, 19),
    packScore(9, 19), packScore(9, 19), packScore(8, 19), packScore(5, 17),
};
// By relative rank 1..8 (index 0..7).
const int32_t candidateBonus[8] = {
    packScore(0, 0),   packScore(2, 5),   packScore(2, 5), packScore(5, 11),
    packScore(13, 26), packScore(32, 64), packScore(0, 0), packScore(0, 0),
};
// (800 * t + 128) / 256 with t = 0, 0, 0, 26, 77, 154, 256.
const int32_t unstoppableValue[7] = {0, 0, 0, 81, 241, 481, 800};

// A weak pawn in the shadow of an enemy pawn chain loses this much more.
static constexpr int32_t CHAIN_SHADOW_EXTRA = packScore(2, 3);

void resetPawnCache(PawnStructureEntry* cache) {
    for (int32_t i = 0; i < PAWN_CACHE_SIZE; i++) {
        cache[i].key = 0;
    }
}

// ---------------------------------------------------------------- pawn sets

namespace {

// The squares a pawn of the colour on one of the squares of its front fill
// could ever attack.
template <int32_t C> Bitboard getAttackSpan(const EvaluationState* state) {
    return getPawnAttacksOf<C>(state->pawnFrontFill[C]);
}

// The sets of colour C; the fills and pawn attacks of both colours exist.
template <int32_t C> void computePawnSets(const Position* position, EvaluationState* state) {
    constexpr int32_t O = 1 - C;
    const Bitboard own = position->piecesOfCode[PAWN + C];
    const Bitboard opp = position->piecesOfCode[PAWN + O];
    const Bitboard allPawns = own | opp;
    const Bitboard ownSpan = getAttackSpan<C>(state);
    const Bitboard oppSpan = getAttackSpan<O>(state);
    const Bitboard beside = getSideNeighbours(own);
    // Squares with an enemy pawn in front on the file / an own pawn in front.
    const Bitboard oppInFront = state->pawnFrontFill[O];
    const Bitboard ownInFront = state->pawnRearFill[C];

    state->doubledPawns[C] = own & shiftForward<C>(state->pawnFrontFill[C]);
    const Bitboard passed = own & ~oppInFront & ~oppSpan & ~ownInFront;
    state->passedPawns[C] = passed;
    state->candidatePawns[C] = own & ~passed & ~oppInFront & ~ownInFront & (beside | ownSpan);
    state->blockedChainPawns[C] = own & (relativeRankMask<C>(4) | relativeRankMask<C>(5)) &
                                  shiftBackward<C>(opp) & ~oppSpan & ~getSideNeighbours(opp) &
                                  state->pawnAttacks[C];
    state->pawnPlay[C] = (state->passedPawns[C] | state->candidatePawns[C] | state->blockedChainPawns[C]) != 0;

    // A safe step lands on a square without a pawn that enemy pawns do not
    // attack; the step squares lie beside an own pawn, or on rank 3 below
    // such a square of rank 4 (a double step from rank 2).
    const Bitboard safe = ~allPawns & ~state->pawnAttacks[O];
    Bitboard steps = safe & beside;
    steps |= safe & relativeRankMask<C>(2) & shiftBackward<C>(steps & relativeRankMask<C>(3));
    state->weakPawns[C] = own & ~beside & ~ownSpan & ~shiftBackward<C>(steps);

    // Squares attacked by two enemy pawns that are both defended by pawns.
    const Bitboard defendedOpp = opp & state->pawnAttacks[O];
    const Bitboard doublyAttacked =
        O == BLACK ? ((defendedOpp & notFileH) >> 7) & ((defendedOpp & notFileA) >> 9)
                   : ((defendedOpp & notFileA) << 7) & ((defendedOpp & notFileH) << 9);
    state->chainShadow[C] = fillBackward<C>(doublyAttacked & ~ownSpan);

    const Bitboard centre = C == WHITE ? centreRanks34 : centreRanks56;
    state->holes[C] = state->pawnFrontFill[C] & centre & ~allPawns & ~state->pawnRearFill[O] & ~ownSpan;
    state->connectedPawns[C] = own & (beside | state->pawnAttacks[C]);

    // Steps onto a square without a pawn that enemy pawns do not attack or
    // own pawns defend; double steps cross a rank-3 square without a pawn
    // that enemy pawns do not attack.
    const Bitboard landing = ~allPawns & (~state->pawnAttacks[O] | state->pawnAttacks[C]);
    const Bitboard single = shiftForward<C>(own) & landing;
    const Bitboard crossing = shiftForward<C>(own & relativeRankMask<C>(1)) & ~allPawns & ~state->pawnAttacks[O];
    const Bitboard doubled = shiftForward<C>(crossing) & landing;
    state->pawnAttackReach[C] = getPawnAttacksOf<C>(own | single | doubled);

    // Centre weights by square colour; a pawn rammed by an enemy pawn counts
    // twice.
    int32_t light = 0, dark = 0;
    const Bitboard rammed = own & shiftBackward<C>(opp);
    Bitboard pawns = own;
    int32_t s;
    while ((s = popHighestSquare(&pawns)) != NO_SQUARE) {
        int32_t weight = centreProfile[s] * (testSquare(rammed, s) ? 2 : 1);
        if (testSquare(lightSquares, s)) {
            light += weight;
        } else {
            dark += weight;
        }
    }
    state->pawnWeightLight[C] = light;
    state->pawnWeightDark[C] = dark;
}

} // namespace

namespace {

template <int32_t C> void computePawnFills(const Position* position, EvaluationState* state) {
    const Bitboard pawns = position->piecesOfCode[PAWN + C];
    state->pawnFrontFill[C] = fillForward<C>(pawns);
    state->pawnRearFill[C] = fillBackward<C>(shiftBackward<C>(pawns));
    state->pawnAttacks[C] = getPawnAttacksOf<C>(pawns);
}

} // namespace

void evaluatePawnStructure(const Position* position, EvaluationState* state) {
    computePawnFills<WHITE>(position, state);
    computePawnFills<BLACK>(position, state);
    computePawnSets<WHITE>(position, state);
    computePawnSets<BLACK>(position, state);
}

// ---------------------------------------------------------------- structure score

namespace {

template <int32_t C> void evaluateWeakPawnsOf(const Position* position, EvaluationState* state) {
    constexpr int32_t O = 1 - C;
    const Bitboard own = position->piecesOfCode[PAWN + C];
    const Bitboard opp = position->piecesOfCode[PAWN + O];
    Bitboard set = state->weakPawns[C];
    int32_t s;
    while ((s = popHighestSquare(&set)) != NO_SQUARE) {
        int32_t file = fileOf(s);
        bool exposed = (pawnFrontSpan[C][s] & opp) == 0 && !testSquare(state->doubledPawns[C], s);
        bool isolated = (adjacentFiles[s] & own) == 0;
        int32_t penalty = isolated ? (exposed ? isolatedOpenPenalty[file] : isolatedPenalty[file])
                                   : (exposed ? backwardOpenPenalty[file] : backwardPenalty[file]);
        if (testSquare(state->chainShadow[C], s)) penalty = addPacked(penalty, CHAIN_SHADOW_EXTRA);
        addPenalty(state, C, penalty);
    }
    set = state->candidatePawns[C];
    while ((s = popHighestSquare(&set)) != NO_SQUARE) {
        bool supported = countBits(opp & pawnAttackSpan[C][s]) <= countBits(own & pawnSupportSpan[C][s]);
        bool defended = countBits(opp & emptyBoardAttacks[PAWN + C][s]) <=
                        countBits(own & emptyBoardAttacks[PAWN + O][s]);
        if (supported && defended) addBonus(state, C, candidateBonus[relativeRank<C>(s)]);
    }
    set = state->connectedPawns[C];
    while ((s = popHighestSquare(&set)) != NO_SQUARE) addBonus(state, C, connectedBonus[fileOf(s)]);
    set = state->doubledPawns[C];
    while ((s = popHighestSquare(&set)) != NO_SQUARE) addPenalty(state, C, doubledPenalty[fileOf(s)]);
}

} // namespace

void evaluateWeakPawns(const Position* position, EvaluationState* state) {
    evaluateWeakPawnsOf<WHITE>(position, state);
    evaluateWeakPawnsOf<BLACK>(position, state);
}

// ---------------------------------------------------------------- pawn cache

namespace {

// Both colours' values of a pair field at once.
template <typename T> void copyPair(T (&to)[2], const T (&from)[2]) {
    std::memcpy(to, from, sizeof to);
}

// The fields a cache entry keeps, from an entry into the record or back.
template <typename To, typename From> void copyCachedFields(To* to, const From* from) {
    copyPair(to->pawnAttacks, from->pawnAttacks);
    copyPair(to->passedPawns, from->passedPawns);
    copyPair(to->holes, from->holes);
    copyPair(to->pawnAttackReach, from->pawnAttackReach);
    copyPair(to->pawnPlay, from->pawnPlay);
    copyPair(to->pawnWeightLight, from->pawnWeightLight);
    copyPair(to->pawnWeightDark, from->pawnWeightDark);
    to->score = from->score;
}

// A missing entry: the structure is computed and stored. Kept out of line,
// so that the common hit does not pay for the registers it needs.
__attribute__((noinline)) void storePawnStructure(const Position* position, EvaluationState* state,
                                                  PawnStructureEntry* entry) {
    evaluatePawnStructure(position, state);
    state->score = 0;
    evaluateWeakPawns(position, state);
    entry->key = position->pawnHashValue;
    copyCachedFields(entry, state);
}

} // namespace

void loadPawnStructure(const Position* position, EvaluationState* state, PawnStructureEntry* cache) {
    const uint64_t key = position->pawnHashValue;
    PawnStructureEntry* entry = &cache[key & (PAWN_CACHE_SIZE - 1)];
    if (key != 0 && entry->key == key) {
        copyCachedFields(state, entry);
    } else {
        storePawnStructure(position, state, entry);
    }
}

// ---------------------------------------------------------------- passed pawns

namespace {

inline int32_t maximum(int32_t a, int32_t b) { return a > b ? a : b; }

bool isRookFile(int32_t square) {
    return fileOf(square) == 0 || fileOf(square) == 7;
}

template <int32_t C> bool isKingEscortingPawnOf(const Position* position, int32_t square) {
    constexpr int32_t O = 1 - C;
    const int32_t king = position->kingSquare[C];
    const int32_t kingRank = relativeRank<C>(king);
    const int32_t files = fileDistance[king][square];
    bool placed = isRookFile(square) ? (kingRank == 6 || kingRank == 7) && files == 1
                                     : (kingRank == 5 || kingRank == 6) &&
                                           kingRank > relativeRank<C>(square) && files <= 1;
    if (!placed) return false;
    const int32_t d = distance[king][square];
    if (d > 2) return false;
    return !(position->activeColor == O && d != 1 && distance[position->kingSquare[O]][square] <= 1);
}

// The square test (i), the king beside the pawn near promotion (ii) and the
// escorting king (iii), against a bare king.
template <int32_t C> bool isUnstoppablePasser(const Position* position, const EvaluationState* state,
                                              int32_t square) {
    constexpr int32_t O = 1 - C;
    const int32_t ownKing = position->kingSquare[C];
    const int32_t squareOfPawn = position->activeColor == C ? square : square - forwardStep<C>();
    if (!testSquare(pawnSquare[C][squareOfPawn], position->kingSquare[O]) &&
        (pawnFrontSpan[C][square] & position->piecesOfColor[C]) == 0) {
        return true;
    }
    const int32_t promotion = makeSquare(fileOf(square), C == WHITE ? 7 : 0);
    if (distance[ownKing][square] == 1 && distance[ownKing][promotion] <= 1 &&
        !(isRookFile(square) && fileOf(ownKing) == fileOf(square))) {
        return true;
    }
    return state->pawnPlay[O] == 0 && isKingEscortingPawnOf<C>(position, square);
}

// The bonus for the path of the pawn to promotion (the square in front is
// empty), scaled by a.
template <int32_t C> int32_t getPathBonus(const Position* position, const EvaluationState* state,
                                          int32_t square, int32_t a) {
    constexpr int32_t O = 1 - C;
    const Bitboard path = pawnFrontSpan[C][square];
    const Bitboard defended = state->attacks[C] | getKingAttacks(position->kingSquare[C]);
    Bitboard attacked = (getKingAttacks(position->kingSquare[O]) | state->attacks[O]) & path;
    // An enemy rook or queen behind the pawn attacks the whole path.
    if (testSquare(state->attacks[O], square) &&
        (getRookAttacks(square, position->allPieces) & pawnFrontSpan[O][square] &
         getRooksAndQueens(position, O)) != 0) {
        attacked = path;
    }
    attacked |= position->piecesOfColor[O] & path;
    int32_t bonus;
    if (attacked == 0) {
        bonus = (path & ~defended) == 0 ? 20 * a : 16 * a;
    } else {
        bonus = (attacked & ~defended) == 0 ? 12 * a : 8 * a;
    }
    if ((path & position->piecesOfColor[C]) == 0) bonus += a;
    return bonus;
}

template <int32_t C> void evaluatePassedPawnOf(const Position* position, EvaluationState* state, int32_t square) {
    constexpr int32_t O = 1 - C;
    const int32_t r = relativeRank<C>(square);
    const int32_t rooks = getMaterialCount(position, ROOK + O);
    const int32_t queens = getMaterialCount(position, QUEEN + O);
    const int32_t men = getNonPawnCount(position, O);
    const int32_t a = maximum((r - 2) * (r - 1), 0);
    const int32_t f = 124 - 3 * (rooks + 3 * queens - 1 + men);
    int32_t e = 10 * (r - 1) * (r - 1) + 10;

    bool unstoppable = men == 1 && isUnstoppablePasser<C>(position, state, square);
    if (unstoppable) addBonus(state, C, packScore(0, unstoppableValue[r]));
    if (a > 0 && !unstoppable) {
        const int32_t stop = square + forwardStep<C>();
        e += 6 * a * distance[position->kingSquare[O]][stop] - 4 * a * distance[position->kingSquare[C]][stop];
        if (position->piece[stop] == NO_PIECE) e += getPathBonus<C>(position, state, square, a);
    }
    const Bitboard ownPawns = position->piecesOfCode[PAWN + C];
    if (kingNeighboursOnRank[square] & ownPawns) {
        e += 20 * (r - 1);
    } else if (testSquare(state->pawnAttacks[C], square)) {
        e += 12 * (r - 1);
    }
    if (isRookFile(square)) {
        if (men == 2 && getMaterialCount(position, KNIGHT + O) == 1) {
            e += e / 4;
        } else if (rooks + queens > 0) {
            e -= e / 4;
        }
    }
    const int32_t opening = 20 * a * f / 256;
    const int32_t endgame = e * f / 256;
    addBonus(state, C, packScore(opening, endgame));
    state->kingDanger[O] = maximum(state->kingDanger[O], maximum(opening, endgame));
}

} // namespace

void evaluateWhitePassedPawn(const Position* position, EvaluationState* state, int32_t square) {
    evaluatePassedPawnOf<WHITE>(position, state, square);
}

void evaluateBlackPassedPawn(const Position* position, EvaluationState* state, int32_t square) {
    evaluatePassedPawnOf<BLACK>(position, state, square);
}

void evaluatePassedPawns(const Position* position, EvaluationState* state) {
    Bitboard set = state->passedPawns[WHITE];
    int32_t s;
    while ((s = popHighestSquare(&set)) != NO_SQUARE) evaluatePassedPawnOf<WHITE>(position, state, s);
    set = state->passedPawns[BLACK];
    while ((s = popHighestSquare(&set)) != NO_SQUARE) evaluatePassedPawnOf<BLACK>(position, state, s);
}

bool isKingEscortingPawn(const Position* position, int32_t square, int32_t color) {
    return color == WHITE ? isKingEscortingPawnOf<WHITE>(position, square)
                          : isKingEscortingPawnOf<BLACK>(position, square);
}
