// Evaluation: tunable parameters, evaluation tables and the static evaluation.
#ifndef CORVANE_ENGINE_EVALUATION_H
#define CORVANE_ENGINE_EVALUATION_H

#include "corvane.h"
#include "engine/material.h"

#include "board/bitboard.h"
#include "board/piecesquare.h"

// Built-in defaults of the tunable values besides the piece values
// (board/piecesquare.h); the "uci" answer shows these.
constexpr int32_t DEFAULT_VALUE_BISHOP_PAIR_OPENING = 52;
constexpr int32_t DEFAULT_VALUE_BISHOP_PAIR_ENDGAME = 67;
constexpr int32_t DEFAULT_THREAT_LIMIT = 20;

// Tunable bishop-pair values and the threat limit; "setoption" writes them.
extern int32_t valueBishopPairOpening, valueBishopPairEndgame;
extern int32_t threatLimit;

// ---------------------------------------------------------------- tables

extern int32_t kingDangerTable[100];
extern int32_t kingDangerBase[64];   // white king reads s, black king s ^ 56
extern int32_t centreProfile[64];
extern const int32_t outsideMenBonus[16];

// [king square][colour]: squares from which a pawn of the colour attacks a
// neighbour of the king square.
extern Bitboard kingPawnSources[64][2];

// [colour][square]; "ahead" is towards rank 8 for white, rank 1 for black.
extern Bitboard pawnSpan[2][64];        // own and adjacent files, own rank and ahead
extern Bitboard pawnSupportSpan[2][64]; // adjacent files, own rank and behind
// pawnAttackSpan and pawnFrontSpan: board/bitboard.h.
extern Bitboard pawnSquare[2][64];      // the square of the pawn
extern Bitboard adjacentFiles[64];
extern Bitboard kingNeighboursOnRank[64];
extern Bitboard rookTrapSquares[64];

extern Bitboard whiteHalf, blackHalf;
extern Bitboard centreFiles;
extern Bitboard castledKingSquares[2];
extern Bitboard spaceArea[2];
extern Bitboard centreRanks34, centreRanks56;
extern Bitboard knightPairWinZone[2];
extern Bitboard rookFilesABGH;
// Sets of files written as squares of rank 1 (bit f stands for file f).
extern Bitboard pawnFilesAC, pawnFilesFH, pawnFilesAB, pawnFilesGH;

// Mating drive of a bare king towards a dark corner, a light corner, or any
// corner.
extern int32_t cornerDriveDark[64];
extern int32_t cornerDriveLight[64];
extern int32_t cornerDriveAny[64];

// [piece code][piece code], packed.
extern int32_t lineTargetBonus[16][16];
extern int32_t threatBonus[16][16];

// The bonus for menCount men in the other half of the board; counts beyond
// the table (sixteen men, or positions from outside) read its last entry.
inline int32_t getOutsideMenBonus(int32_t menCount) {
    return outsideMenBonus[menCount < 15 ? menCount : 15];
}

// ---------------------------------------------------------------- evaluation record

struct PawnStructureEntry;
struct KingShelterEntry;

// The scratch record of one evaluation, owned by the caller and filled from
// scratch by each call. Pair fields are indexed by colour.
struct EvaluationState {
    Bitboard pawnFrontFill[2];
    Bitboard pawnRearFill[2];
    Bitboard pawnAttackReach[2];
    Bitboard pawnAttacks[2];
    Bitboard doubledPawns[2];
    Bitboard passedPawns[2];
    Bitboard candidatePawns[2];
    Bitboard blockedChainPawns[2];
    uint8_t pawnPlay[2];
    Bitboard weakPawns[2];
    Bitboard chainShadow[2];
    Bitboard mobilityArea[2];
    Bitboard undefendedMen[2];
    Bitboard holes[2];
    Bitboard kingZone[2];
    Bitboard attacks[2];
    Bitboard lineSources[2];
    Bitboard knightAttacks[2];
    Bitboard bishopAttacks[2];
    Bitboard rookAttacks[2];
    Bitboard queenAttacks[2];
    Bitboard connectedPawns[2];
    int32_t kingAttack[2];        // packed: count in the high half, weights in the low
    int32_t kingZoneHits[2];
    int32_t threats[2];
    int32_t menInEnemyHalf[2];
    int32_t pawnWeightLight[2];
    int32_t pawnWeightDark[2];
    uint8_t kingSafetyActive[2];
    KingShelterEntry* kingShelterCache;
    uint64_t kingShelterKeys[2];  // the kings' cache keys, worked out with the cache pointer
    int32_t score;                // packed, white's point of view
    int32_t kingDanger[2];        // largest single threat charged against each colour
};

// ---------------------------------------------------------------- packed arithmetic

// Sums and multiples of packed scores wrap as two's complement; they run in
// uint32_t so that no signed overflow occurs.
inline int32_t addPacked(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

inline int32_t multiplyPacked(int32_t value, int32_t count) {
    return (int32_t)((uint32_t)value * (uint32_t)count);
}

// score += value for white, -= value for black / the opposite.
inline void addBonus(EvaluationState* state, int32_t color, int32_t value) {
    state->score = color == WHITE ? addPacked(state->score, value)
                                  : (int32_t)((uint32_t)state->score - (uint32_t)value);
}

inline void addPenalty(EvaluationState* state, int32_t color, int32_t value) {
    addBonus(state, 1 - color, value);
}

// ---------------------------------------------------------------- colour helpers

// Every rule is written once for a colour C; "forward" is towards rank 8 for
// white and towards rank 1 for black, and rank numbers, "above", "highest"
// and the like are read on the board as the colour sees it.
template <int32_t C> inline Bitboard shiftForward(Bitboard set) {
    return C == WHITE ? set << 8 : set >> 8;
}

template <int32_t C> inline Bitboard shiftBackward(Bitboard set) {
    return C == WHITE ? set >> 8 : set << 8;
}

// The set and every square in front of its squares on their files.
template <int32_t C> inline Bitboard fillForward(Bitboard set) {
    if (C == WHITE) {
        set |= set << 8;
        set |= set << 16;
        set |= set << 32;
    } else {
        set |= set >> 8;
        set |= set >> 16;
        set |= set >> 32;
    }
    return set;
}

template <int32_t C> inline Bitboard fillBackward(Bitboard set) {
    return fillForward<1 - C>(set);
}

template <int32_t C> inline Bitboard getPawnAttacksOf(Bitboard pawns) {
    return C == WHITE ? getWhitePawnAttacks(pawns) : getBlackPawnAttacks(pawns);
}

// Rank index 0..7 counted from the colour's own side.
template <int32_t C> inline int32_t relativeRank(int32_t square) {
    return C == WHITE ? rankOf(square) : 7 - rankOf(square);
}

template <int32_t C> inline Bitboard relativeRankMask(int32_t rank) {
    return rankMask[C == WHITE ? rank : 7 - rank];
}

// The ranks strictly in front of / behind the square's rank.
template <int32_t C> inline Bitboard squaresAhead(int32_t square) {
    return C == WHITE ? squaresAbove[square] : squaresBelow[square];
}

template <int32_t C> inline Bitboard squaresBehind(int32_t square) {
    return C == WHITE ? squaresBelow[square] : squaresAbove[square];
}

template <int32_t C> inline int32_t forwardStep() {
    return C == WHITE ? 8 : -8;
}

// The highest square of a non-empty set as the colour sees the board
// (white: the highest square, black: the lowest), and the lowest likewise.
template <int32_t C> inline int32_t getHighestRelativeSquare(Bitboard set) {
    return C == WHITE ? popHighestSquare(&set) : popLowestSquare(&set);
}

template <int32_t C> inline int32_t getLowestRelativeSquare(Bitboard set) {
    return C == WHITE ? popLowestSquare(&set) : popHighestSquare(&set);
}

// ---------------------------------------------------------------- the evaluation

// The static value of the position for the side to move, through the
// thread's pawn and king-shelter caches.
int32_t evaluatePosition(Position* position, EvaluationState* state,
                         PawnStructureEntry* pawnCache, KingShelterEntry* kingShelterCache);

// The steps of evaluatePosition, in their order; each adds its terms to
// state->score (white's point of view), so a caller can stop after any step.
// 1: score and kingDanger cleared, the cache pointer and the kings' cache
// keys stored, the pawn structure from the pawn cache (or computed and
// stored).
void startEvaluation(const Position* position, EvaluationState* state,
                     PawnStructureEntry* pawnCache, KingShelterEntry* kingShelterCache);
// 2: a king-and-pawn ending that the bitbase reports drawn.
bool isBitbaseDraw(const Position* position);
// 3: mobility areas, undefended men, king zones, cleared maps and counters.
void setUpEvaluation(const Position* position, EvaluationState* state);
// 4: evaluatePieces (pieces.h).
// 5: attacks |= knight, bishop and rook attacks.
void mergePieceAttacks(EvaluationState* state);
// 6: king safety of both kings.
void evaluateKingSafety(const Position* position, EvaluationState* state);
// 7: attacks |= queen attacks.
void mergeQueenAttacks(EvaluationState* state);
// 8: pawns whose square in front is occupied.
void evaluateBlockedPawns(const Position* position, EvaluationState* state);
// 9: evaluatePassedPawns (pawnstructure.h).
// 10: the bare-king drive, only when neither side has a pawn.
void evaluateBareKingDrive(const Position* position, EvaluationState* state);
// 11: men in the other half of the board.
void evaluateOutsideMen(const Position* position, EvaluationState* state);
// 12: kings on their back rank without a free square in front.
void evaluateBackRank(const Position* position, EvaluationState* state);
// 13: space behind the own pawns.
void evaluateSpace(const Position* position, EvaluationState* state);
// 14: more than one threat.
void evaluateThreats(EvaluationState* state);
void addWhiteThreatBonus(EvaluationState* state);
void addBlackThreatBonus(EvaluationState* state);
// Steps 3 to 14 in order.
void evaluatePositionBody(const Position* position, EvaluationState* state);
// 15: the total with piece-square balance, tempo and material imbalance,
// blended by phase and material scale, for the side to move.
int32_t getFinalScore(const Position* position, EvaluationState* state);
// The phase 0 (all material) .. 256 (bare kings) recomputed from the men.
int32_t getGamePhase(const Position* position);

// ---------------------------------------------------------------- small helpers

// File distance when a is not ahead of b in c's direction, else distance.
int32_t getRaceDistance(int32_t a, int32_t color, int32_t b);
// The square in front of s holds an enemy pawn and s is out of the enemy
// pawns' attack reach.
bool isPawnRammedAndSafe(const Position* position, const EvaluationState* state, int32_t square,
                         int32_t color);
// The colour's bishop or rook (or queen unless noQueens) seen from s on the
// line from `from` through s and beyond; its code when anyCode is set, or
// when it is a bishop (rook) and a queen stands on from; otherwise 0.
int32_t getBishopXrayAttacker(const Position* position, int32_t color, int32_t square, int32_t from,
                              bool anyCode, bool noQueens);
int32_t getRookXrayAttacker(const Position* position, int32_t color, int32_t square, int32_t from,
                            bool anyCode, bool noQueens);
// Highest minus lowest file of the colour's passed pawns (its pawns) with
// the other king's square.
int32_t getPasserKingFileSpan(const Position* position, const EvaluationState* state, int32_t color);
int32_t getPawnKingFileSpan(const Position* position, int32_t color);
// Both sides have as many queens, rooks, bishops and knights.
bool hasSymmetricOfficers(const Position* position);
// The final value without the positional score.
int32_t evaluateMaterialOnly(const Position* position);
// 300 per piece besides the king, plus 200 per rook and 650 per queen.
int32_t getPieceMaterial(const Position* position, int32_t color);
// The score (white's point of view) is against the side to move.
bool isScoreAgainstSideToMove(const Position* position, int32_t score);
// The colour's pawns without pawn defence that cannot advance safely.
Bitboard getStuckPawns(const Position* position, const EvaluationState* state, int32_t color);

// The six counts of a 9-bit material code.
MaterialCodeFields unpackMaterialCode(int32_t code);

// ---------------------------------------------------------------- functions

int32_t initEvaluationModule();
void initKingPawnSources();
void initKingDangerTable();

// Copies eight rows of eight values, source row i into target rank 8 - i.
void copyTableRows(const int32_t* source, int32_t* target);

// The set with every square s moved to s ^ 56.
Bitboard mirrorBitboard(Bitboard set);

#endif
