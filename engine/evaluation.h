// Evaluation: tunable parameters, evaluation tables and the static evaluation.
#ifndef CORVANE_ENGINE_EVALUATION_H
#define CORVANE_ENGINE_EVALUATION_H

#include "corvane.h"

// Built-in defaults of the tunable values (the "uci" answer shows these).
constexpr int32_t DEFAULT_VALUE_PAWN_OPENING = 88;
constexpr int32_t DEFAULT_VALUE_PAWN_ENDGAME = 112;
constexpr int32_t DEFAULT_VALUE_KNIGHT_OPENING = 338;
constexpr int32_t DEFAULT_VALUE_KNIGHT_ENDGAME = 352;
constexpr int32_t DEFAULT_VALUE_BISHOP_OPENING = 352;
constexpr int32_t DEFAULT_VALUE_BISHOP_ENDGAME = 352;
constexpr int32_t DEFAULT_VALUE_ROOK_OPENING = 528;
constexpr int32_t DEFAULT_VALUE_ROOK_ENDGAME = 560;
constexpr int32_t DEFAULT_VALUE_QUEEN_OPENING = 1078;
constexpr int32_t DEFAULT_VALUE_QUEEN_ENDGAME = 1108;
constexpr int32_t DEFAULT_VALUE_BISHOP_PAIR_OPENING = 52;
constexpr int32_t DEFAULT_VALUE_BISHOP_PAIR_ENDGAME = 67;
constexpr int32_t DEFAULT_THREAT_LIMIT = 20;

// Tunable piece values and the threat limit; "setoption" writes them.
extern int32_t valuePawnOpening, valuePawnEndgame;
extern int32_t valueKnightOpening, valueKnightEndgame;
extern int32_t valueBishopOpening, valueBishopEndgame;
extern int32_t valueRookOpening, valueRookEndgame;
extern int32_t valueQueenOpening, valueQueenEndgame;
extern int32_t valueBishopPairOpening, valueBishopPairEndgame;
extern int32_t threatLimit;

// ---------------------------------------------------------------- packed scores

// A packed score holds opening + endgame * 65536 in one int32. The arithmetic
// runs in uint32_t so that negative halves wrap as two's complement.
inline int32_t packScore(int32_t opening, int32_t endgame) {
    return (int32_t)((uint32_t)opening + ((uint32_t)endgame << 16));
}

// The low 16 bits as a signed number.
inline int32_t getOpeningScore(int32_t score) {
    return (int16_t)(uint16_t)(uint32_t)score;
}

// Adding 32768 undoes the borrow that a negative opening half leaves in the
// high half; the shift is arithmetic.
inline int32_t getEndgameScore(int32_t score) {
    return (int32_t)((uint32_t)score + 32768u) >> 16;
}

// ---------------------------------------------------------------- tables

// [piece code][square], packed: material plus position; kings hold no
// material; codes 0..3 are 0.
extern int32_t pieceSquareValue[16][64];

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
extern Bitboard pawnAttackSpan[2][64];  // adjacent files, strictly ahead
extern Bitboard pawnFrontSpan[2][64];   // own file, strictly ahead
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
    int32_t score;                // packed, white's point of view
    int32_t kingDanger[2];        // largest single threat charged against each colour
};

// The static value of the position for the side to move, through the
// thread's pawn and king-shelter caches.
int32_t evaluatePosition(Position* position, EvaluationState* state,
                         PawnStructureEntry* pawnCache, KingShelterEntry* kingShelterCache);

// ---------------------------------------------------------------- functions

int32_t initEvaluationModule();
void initPieceSquareTables();
void initKingPawnSources();
void initKingDangerTable();

// Copies eight rows of eight values, source row i into target rank 8 - i.
void copyTableRows(const int32_t* source, int32_t* target);

// The set with every square s moved to s ^ 56.
Bitboard mirrorBitboard(Bitboard set);

#endif
