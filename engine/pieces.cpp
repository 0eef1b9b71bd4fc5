// Evaluation: knights, bishops, rooks and queens.
//
// Each rule is written once for the colour C of the piece (opponent O);
// white pieces add their terms to the score and black pieces subtract them,
// and black reads "above", "rank 7" and "lowest square" on the board mirrored
// rank-wise, so a position and its colour-mirrored twin score alike.
#include "engine/pieces.h"

#include <cstddef>

#include "board/bitboard.h"
#include "board/position.h"
#include "engine/evaluation.h"

namespace {

// Piece codes as a set of bits, for the line targets a queen counts.
constexpr uint32_t ANY_CODE = 0xffffu;
constexpr uint32_t codeBits(int32_t type) {
    return (1u << type) | (1u << (type + 1));
}

template <int32_t C> constexpr int32_t relativeSquare(int32_t square) {
    return C == WHITE ? square : square ^ 56;
}

template <int32_t C> inline Bitboard own(const Position* position, int32_t type) {
    return position->piecesOfCode[type + C];
}

template <int32_t C> inline Bitboard enemy(const Position* position, int32_t type) {
    return position->piecesOfCode[type + 1 - C];
}

// Ranks 4 to 6 (the colour's view), not on the edge files.
template <int32_t C> constexpr Bitboard getOutpostArea() {
    Bitboard set = 0;
    for (int32_t square = 0; square < 64; square++) {
        const int32_t rank = C == WHITE ? rankOf(square) : 7 - rankOf(square), file = fileOf(square);
        if (rank >= 3 && rank <= 5 && file >= 1 && file <= 6) set |= 1ULL << square;
    }
    return set;
}

// What the pieces of the colour read of the enemy; the same for all of them,
// so it is worked out once per colour.
struct EnemySets {
    Bitboard outposts;        // the outpost area out of reach of the enemy pawns
    Bitboard holes;           // the enemy's holes
    Bitboard pieces;          // enemy men other than pawns
    Bitboard majors;          // enemy rooks and queens
    Bitboard kingZone;        // the enemy king zone while its attackers count, else empty
    Bitboard kingNeighbours;  // the enemy king's neighbours, likewise
};

template <int32_t C> EnemySets getEnemySets(const Position* position, const EvaluationState* state) {
    constexpr int32_t O = 1 - C;
    const bool counted = state->kingSafetyActive[O];
    EnemySets sets;
    sets.outposts = getOutpostArea<C>() & ~state->pawnAttackReach[O];
    sets.holes = state->holes[O];
    sets.pieces = position->piecesOfColor[O] & ~enemy<C>(position, PAWN);
    sets.majors = enemy<C>(position, ROOK) | enemy<C>(position, QUEEN);
    sets.kingZone = counted ? state->kingZone[O] : 0;
    sets.kingNeighbours = counted ? getKingAttacks(position->kingSquare[O]) : 0;
    return sets;
}

template <int32_t C> void addMobility(EvaluationState* state, Bitboard squares, int32_t weight) {
    addBonus(state, C, multiplyPacked(weight, countBits(squares)));
}

// The enemy holes that the piece attacks, and the one it stands on.
template <int32_t C> void addHoleBonus(EvaluationState* state, const EnemySets& sets, Bitboard attacks,
                                       int32_t square, int32_t perSquare, bool onSquare) {
    const Bitboard attacked = attacks & sets.holes;
    if (attacked) addBonus(state, C, multiplyPacked(perSquare, countBits(attacked)));
    if (onSquare && testSquare(sets.holes, square)) addBonus(state, C, packScore(2, 2));
}

// threatBonus once for each enemy piece code among the targets; Types are
// the piece types the target set can hold (kings are no target: their
// entries are 0).
template <int32_t C, int32_t... Types> void addTargetBonus(const Position* position, EvaluationState* state,
                                                           int32_t code, Bitboard targets) {
    if (targets == 0) return;
    ((targets & enemy<C>(position, Types) ? addBonus(state, C, threatBonus[code][Types + 1 - C]) : void()), ...);
}

// Pieces (of one code) on squares that enemy pawns attack lose value and
// count as threats of the enemy.
template <int32_t C> void addPawnAttackPenalty(EvaluationState* state, int32_t code, Bitboard men) {
    const Bitboard attacked = men & state->pawnAttacks[1 - C];
    if (attacked == 0) return;
    const int32_t count = countBits(attacked);
    addBonus(state, C, multiplyPacked(threatBonus[PAWN + 1 - C][code], count));
    state->threats[1 - C] += count;
}

template <int32_t C> void addKingAttack(EvaluationState* state, const EnemySets& sets, Bitboard attacks,
                                        int32_t weight) {
    if (attacks & sets.kingZone) {
        state->kingAttack[C] = addPacked(state->kingAttack[C], packScore(weight, 1));
        state->kingZoneHits[C] += countBits(attacks & sets.kingNeighbours);
    }
}

inline Bitboard getSliderAttacks(int32_t kind, int32_t square, Bitboard occupancy) {
    return kind == ROOK ? getRookAttacks(square, occupancy) : getBishopAttacks(square, occupancy);
}

// The man standing first on the slider's line towards the enemy king: the
// squares that both the piece's attacks along lines of the kind and the
// same slider on the king's square reach; the one highest up (the colour's
// view) holds the target, possibly no man (code 0).
template <int32_t C> inline void addLineTarget(const Position* position, EvaluationState* state, int32_t code,
                                               int32_t square, Bitboard attacks, int32_t kind,
                                               uint32_t countedCodes) {
    const int32_t king = position->kingSquare[1 - C];
    if (!testSquare(emptyBoardAttacks[kind][king], square)) return;
    Bitboard line = attacks & getSliderAttacks(kind, king, position->allPieces);
    if (line == 0) return;
    int32_t target = position->piece[getHighestRelativeSquare<C>(line)];
    if (!(countedCodes & (1u << target))) return;
    addBonus(state, C, lineTargetBonus[code][target]);
    if (target != NO_PIECE && pieceColor(target) == C && pieceType(target) != PAWN) {
        state->lineSources[C] |= squareBit[square];
    }
}

// On rank 7 with an enemy pawn there or the enemy king on rank 7 or 8; more
// with the king on rank 8 and a supporting major piece on rank 7.
template <int32_t C> void addSeventhRankBonus(const Position* position, EvaluationState* state,
                                              int32_t square, Bitboard supporters, int32_t bonus,
                                              int32_t supportedBonus) {
    const Bitboard seventh = relativeRankMask<C>(6);
    const int32_t kingRank = relativeRank<C>(position->kingSquare[1 - C]);
    if (relativeRank<C>(square) != 6 || !((enemy<C>(position, PAWN) & seventh) || kingRank >= 6)) return;
    addBonus(state, C, kingRank == 7 && (supporters & seventh) ? supportedBonus : bonus);
}

// Rooks and queens in the other half of the board.
template <int32_t C> void countEnemyHalf(EvaluationState* state, Bitboard men) {
    state->menInEnemyHalf[C] += countBits(men & (C == WHITE ? blackHalf : whiteHalf));
}

// ---------------------------------------------------------------- knights and bishops

// The attacked squares above the piece (the colour's view) in its mobility
// area, and the attacked enemy men other than pawns.
template <int32_t C> Bitboard getMinorMobility(const EvaluationState* state, const EnemySets& sets,
                                               int32_t square, Bitboard attacks) {
    return attacks & ((squaresAhead<C>(square) & state->mobilityArea[C]) | sets.pieces);
}

// Targets (enemy rooks and queens, and undefended pawns and men of the other
// minor type), threats on rooks and queens, and the king attack of a knight
// or bishop.
template <int32_t C, int32_t OtherMinor> void addMinorThreats(const Position* position, EvaluationState* state,
                                                             const EnemySets& sets, int32_t code, Bitboard attacks) {
    const Bitboard weak = (enemy<C>(position, PAWN) | enemy<C>(position, OtherMinor)) & state->undefendedMen[1 - C];
    addTargetBonus<C, ROOK, QUEEN, PAWN, OtherMinor>(position, state, code, attacks & (sets.majors | weak));
    if (attacks & sets.majors) state->threats[C] += 1;
    addKingAttack<C>(state, sets, attacks, 2);
}


template <int32_t C> inline void evaluateKnight(const Position* position, EvaluationState* state,
                                                const EnemySets& sets, int32_t square) {
    constexpr int32_t O = 1 - C;
    constexpr int32_t code = KNIGHT + C;
    const Bitboard attacks = getKnightAttacks(square);
    state->knightAttacks[C] |= attacks;
    addMobility<C>(state, getMinorMobility<C>(state, sets, square, attacks), packScore(6, 8));
    if (testSquare(sets.outposts, square)) {
        if (!testSquare(state->pawnAttacks[C], square)) {
            addBonus(state, C, packScore(2, 3));
        } else if (attacks & (state->undefendedMen[O] | state->kingZone[O])) {
            addBonus(state, C, relativeRank<C>(square) == 4 ? packScore(11, 13) : packScore(9, 11));
            if (fileOf(square) == 3 || fileOf(square) == 4) addBonus(state, C, packScore(3, 3));
        } else {
            addBonus(state, C, packScore(4, 6));
        }
    }
    addHoleBonus<C>(state, sets, attacks, square, packScore(2, 2), true);
    addMinorThreats<C, BISHOP>(position, state, sets, code, attacks);
}

// Knights against enemy bishops (and no enemy knights) that can never reach
// the knights' square colour.
template <int32_t C> void addBishopColourBonus(const Position* position, EvaluationState* state, Bitboard knights) {
    const Bitboard bishops = enemy<C>(position, BISHOP);
    if (knights == 0 || enemy<C>(position, KNIGHT) != 0 || bishops == 0) return;
    const Bitboard unreachable =
        (bishops & lightSquares ? 0 : lightSquares) | (bishops & darkSquares ? 0 : darkSquares);
    const Bitboard favoured = knights & unreachable;
    if (favoured) addBonus(state, C, multiplyPacked(packScore(2, 2), countBits(favoured)));
}

template <int32_t C> inline void evaluateBishop(const Position* position, EvaluationState* state,
                                                const EnemySets& sets, int32_t square) {
    constexpr int32_t O = 1 - C;
    constexpr int32_t code = BISHOP + C;
    // Through own queens on the same line.
    const Bitboard attacks = getBishopAttacks(square, position->allPieces & ~own<C>(position, QUEEN));
    state->bishopAttacks[C] |= attacks;
    addMobility<C>(state, getMinorMobility<C>(state, sets, square, attacks), packScore(5, 7));
    if (testSquare(sets.outposts & state->pawnAttacks[C], square)) {
        addBonus(state, C, attacks & (state->undefendedMen[O] | state->kingZone[O]) ? packScore(4, 6)
                                                                                   : packScore(1, 2));
    }
    addHoleBonus<C>(state, sets, attacks, square, packScore(2, 2), true);
    addMinorThreats<C, KNIGHT>(position, state, sets, code, attacks);
    addLineTarget<C>(position, state, code, square, attacks, BISHOP, ANY_CODE);

    // Own pawns on the bishop's square colour, weighed by the centre, against
    // half of the enemy's; and undefended enemy pawns of that colour behind.
    const bool light = testSquare(lightSquares, square);
    const int32_t ownWeight = light ? state->pawnWeightLight[C] : state->pawnWeightDark[C];
    const int32_t enemyWeight = light ? state->pawnWeightLight[O] : state->pawnWeightDark[O];
    const int32_t v = enemyWeight / 2 - ownWeight;
    addBonus(state, C, packScore(v, v));
    const Bitboard targets = enemy<C>(position, PAWN) & (light ? lightSquares : darkSquares) &
                             squaresBehind<C>(square) & state->undefendedMen[O];
    if (targets != 0) addBonus(state, C, multiplyPacked(packScore(0, 2), countBits(targets)));
}

// The patterns of trapped bishops (white's view): a bishop, a pawn next to
// it, and a square that any man blocks (or NO_SQUARE).
struct TrapPattern {
    int32_t bishop, pawn, blocker;
};
// A bishop shut in by an enemy pawn near the enemy corner.
constexpr TrapPattern corneredBishops[4] = {{A7, B6, NO_SQUARE}, {B8, C7, NO_SQUARE}, {H7, G6, NO_SQUARE},
                                            {G8, F7, NO_SQUARE}};
constexpr TrapPattern edgedBishops[2] = {{A6, B5, NO_SQUARE}, {H6, G5, NO_SQUARE}};
// A bishop at home behind an own pawn that a man blocks.
constexpr TrapPattern blockedBishops[2] = {{C1, D2, D3}, {F1, E2, E3}};

template <int32_t C, size_t N> constexpr Bitboard getTrapBishopSquares(const TrapPattern (&patterns)[N]) {
    Bitboard set = 0;
    for (const TrapPattern& p : patterns) set |= 1ULL << relativeSquare<C>(p.bishop);
    return set;
}

// One of the bishops stands as one of the patterns has it, the pawn being of
// pawnColor.
template <int32_t C, const auto& Patterns> bool isBishopTrapped(const Position* position, Bitboard bishops,
                                                               int32_t pawnColor) {
    constexpr Bitboard bishopSquares = getTrapBishopSquares<C>(Patterns);
    if ((bishops & bishopSquares) == 0) return false;
    for (const TrapPattern& p : Patterns) {
        if (testSquare(bishops, relativeSquare<C>(p.bishop)) &&
            position->piece[relativeSquare<C>(p.pawn)] == PAWN + pawnColor &&
            (p.blocker == NO_SQUARE || position->piece[relativeSquare<C>(p.blocker)] != NO_PIECE)) {
            return true;
        }
    }
    return false;
}

// Each group of patterns counts once.
template <int32_t C> void evaluateBishopTraps(const Position* position, EvaluationState* state) {
    const Bitboard bishops = own<C>(position, BISHOP);
    // Most positions have no bishop on any of the pattern squares.
    constexpr Bitboard patternSquares = getTrapBishopSquares<C>(corneredBishops) |
                                        getTrapBishopSquares<C>(edgedBishops) |
                                        getTrapBishopSquares<C>(blockedBishops);
    if ((bishops & patternSquares) == 0) return;
    if (isBishopTrapped<C, corneredBishops>(position, bishops, 1 - C)) addPenalty(state, C, packScore(125, 125));
    if (isBishopTrapped<C, edgedBishops>(position, bishops, 1 - C)) addPenalty(state, C, packScore(62, 62));
    if (isBishopTrapped<C, blockedBishops>(position, bishops, C)) addPenalty(state, C, packScore(50, 50));
}

// ---------------------------------------------------------------- rooks

template <int32_t C> void addOpenFileBonus(const Position* position, EvaluationState* state, int32_t square) {
    constexpr int32_t O = 1 - C;
    if (fileMask[fileOf(square)] & own<C>(position, PAWN)) return;
    const Bitboard file = pawnFrontSpan[C][square];
    const Bitboard pawns = enemy<C>(position, PAWN);
    const Bitboard defended = file & state->pawnAttacks[O] &
                              (pawns | enemy<C>(position, KNIGHT) | enemy<C>(position, BISHOP));
    int32_t bonus;
    if (defended == 0) {
        bonus = file & pawns ? packScore(10, 10) : packScore(20, 20);
    } else if (defended & pawns) {
        bonus = packScore(8, 0);
    } else {
        int32_t minor = getLowestRelativeSquare<C>(defended);
        bonus = testSquare(state->pawnAttackReach[C], minor) ? packScore(15, 5) : packScore(10, 0);
    }
    addBonus(state, C, bonus);
}

// A rook in a castled king's corner that cannot leave along its rank.
template <int32_t C> void addTrappedRookPenalty(const Position* position, EvaluationState* state,
                                                int32_t square, Bitboard attacks) {
    if (!testSquare(castledKingSquares[C], square) || (attacks & centreFiles)) return;
    if (countBits(attacks & rankMask[rankOf(square)] & ~position->piecesOfColor[C]) > 1) return;
    const Bitboard blockers = own<C>(position, KING) | own<C>(position, PAWN);
    addPenalty(state, C, rookTrapSquares[square] & blockers ? packScore(48, 48) : packScore(12, 12));
}

// King, rook and pawns only, the rook on the last rank just in front of its
// passed pawn, an enemy rook behind the pawn, and no pawns on the adjacent
// files.
template <int32_t C> void addRookInFrontOfPasser(const Position* position, EvaluationState* state,
                                                 int32_t square) {
    if (relativeRank<C>(square) != 7 || getNonPawnCount(position, C) != 2) return;
    const Bitboard allPawns = position->piecesOfCode[WHITE_PAWN] | position->piecesOfCode[BLACK_PAWN];
    if (testSquare(state->passedPawns[C], square - forwardStep<C>()) &&
        (pawnFrontSpan[1 - C][square] & enemy<C>(position, ROOK)) && !(adjacentFiles[square] & allPawns)) {
        addBonus(state, C, packScore(0, -90));
    }
}

template <int32_t C> void evaluateRook(const Position* position, EvaluationState* state, const EnemySets& sets,
                                       int32_t square) {
    constexpr int32_t O = 1 - C;
    constexpr int32_t code = ROOK + C;
    const Bitboard majors = own<C>(position, ROOK) | own<C>(position, QUEEN);
    const Bitboard plain = getRookAttacks(square, position->allPieces);
    // Through own rooks and queens on the same line; the same squares when
    // the rook sees none of them.
    const Bitboard attacks = plain & majors ? getRookAttacks(square, position->allPieces & ~majors) : plain;
    state->rookAttacks[C] |= plain;
    addMobility<C>(state, attacks & state->mobilityArea[C], packScore(2, 4));
    if (testSquare(sets.outposts & state->pawnAttacks[C], square)) {
        const Bitboard aims = (state->undefendedMen[O] & rankMask[rankOf(square)]) | state->kingZone[O];
        addBonus(state, C, plain & aims ? packScore(4, 6) : packScore(1, 2));
    }
    addHoleBonus<C>(state, sets, attacks, square, packScore(2, 2), true);
    const Bitboard queens = enemy<C>(position, QUEEN);
    const Bitboard minors = enemy<C>(position, PAWN) | enemy<C>(position, KNIGHT) | enemy<C>(position, BISHOP);
    addTargetBonus<C, QUEEN, PAWN, KNIGHT, BISHOP>(position, state, code,
                                                   plain & (queens | (minors & state->undefendedMen[O])));
    if (plain & queens) state->threats[C] += 1;
    addKingAttack<C>(state, sets, attacks, 3);
    addLineTarget<C>(position, state, code, square, plain, ROOK, ANY_CODE);
    addOpenFileBonus<C>(position, state, square);
    addTrappedRookPenalty<C>(position, state, square, plain);
    addSeventhRankBonus<C>(position, state, square, plain & majors, packScore(10, 30), packScore(20, 50));
    addRookInFrontOfPasser<C>(position, state, square);
}

// ---------------------------------------------------------------- queens

template <int32_t C> inline void evaluateQueen(const Position* position, EvaluationState* state,
                                               const EnemySets& sets, int32_t square) {
    constexpr int32_t O = 1 - C;
    constexpr int32_t code = QUEEN + C;
    const Bitboard rookLines = getRookAttacks(square, position->allPieces);
    const Bitboard bishopLines = getBishopAttacks(square, position->allPieces);
    const Bitboard attacks = rookLines | bishopLines;
    state->queenAttacks[C] |= attacks;
    addMobility<C>(state, attacks & state->mobilityArea[C], packScore(1, 2));
    addHoleBonus<C>(state, sets, attacks, square, packScore(2, 1), false);
    addTargetBonus<C, ROOK, KNIGHT, BISHOP, PAWN, QUEEN>(position, state, code, attacks & state->undefendedMen[O]);
    addKingAttack<C>(state, sets, attacks, 5);
    addLineTarget<C>(position, state, code, square, rookLines, ROOK, codeBits(KNIGHT) | codeBits(BISHOP));
    addLineTarget<C>(position, state, code, square, bishopLines, BISHOP, codeBits(KING) | codeBits(ROOK));
    addSeventhRankBonus<C>(position, state, square, attacks & own<C>(position, ROOK), packScore(5, 25),
                           packScore(15, 40));
}

// ---------------------------------------------------------------- all pieces

// The men of one type (Type) in the set: first the terms that count them all
// at once, then each man, highest square first. Always inline: the calls for
// one man would otherwise keep it out of line in the whole evaluation too.
template <int32_t C, int32_t Type>
[[gnu::always_inline]] inline void evaluateMen(const Position* position, EvaluationState* state, const EnemySets& sets,
                                               Bitboard men) {
    addPawnAttackPenalty<C>(state, Type + C, men);
    if constexpr (Type == KNIGHT) addBishopColourBonus<C>(position, state, men);
    int32_t s;
    while ((s = popHighestSquare(&men)) != NO_SQUARE) {
        if constexpr (Type == KNIGHT) evaluateKnight<C>(position, state, sets, s);
        if constexpr (Type == BISHOP) evaluateBishop<C>(position, state, sets, s);
        if constexpr (Type == ROOK) evaluateRook<C>(position, state, sets, s);
        if constexpr (Type == QUEEN) evaluateQueen<C>(position, state, sets, s);
    }
}

template <int32_t C> void evaluatePiecesOf(const Position* position, EvaluationState* state) {
    const EnemySets sets = getEnemySets<C>(position, state);
    evaluateMen<C, KNIGHT>(position, state, sets, own<C>(position, KNIGHT));
    evaluateMen<C, BISHOP>(position, state, sets, own<C>(position, BISHOP));
    evaluateMen<C, ROOK>(position, state, sets, own<C>(position, ROOK));
    evaluateMen<C, QUEEN>(position, state, sets, own<C>(position, QUEEN));
    countEnemyHalf<C>(state, own<C>(position, ROOK) | own<C>(position, QUEEN));
    if (own<C>(position, BISHOP)) evaluateBishopTraps<C>(position, state);
}

} // namespace

void evaluatePieces(const Position* position, EvaluationState* state) {
    evaluatePiecesOf<WHITE>(position, state);
    evaluatePiecesOf<BLACK>(position, state);
}

void evaluateWhiteBishop(const Position* position, EvaluationState* state, int32_t square) {
    evaluateMen<WHITE, BISHOP>(position, state, getEnemySets<WHITE>(position, state), squareBit[square]);
}

void evaluateWhiteKnight(const Position* position, EvaluationState* state, int32_t square) {
    evaluateMen<WHITE, KNIGHT>(position, state, getEnemySets<WHITE>(position, state), squareBit[square]);
}

void evaluateBlackKnight(const Position* position, EvaluationState* state, int32_t square) {
    evaluateMen<BLACK, KNIGHT>(position, state, getEnemySets<BLACK>(position, state), squareBit[square]);
}

void evaluateWhiteQueen(const Position* position, EvaluationState* state, int32_t square) {
    evaluateMen<WHITE, QUEEN>(position, state, getEnemySets<WHITE>(position, state), squareBit[square]);
    countEnemyHalf<WHITE>(state, squareBit[square]);
}

void evaluateBlackQueen(const Position* position, EvaluationState* state, int32_t square) {
    evaluateMen<BLACK, QUEEN>(position, state, getEnemySets<BLACK>(position, state), squareBit[square]);
    countEnemyHalf<BLACK>(state, squareBit[square]);
}

void evaluateWhiteBishopTraps(const Position* position, EvaluationState* state) {
    evaluateBishopTraps<WHITE>(position, state);
}

void evaluateBlackBishopTraps(const Position* position, EvaluationState* state) {
    evaluateBishopTraps<BLACK>(position, state);
}
